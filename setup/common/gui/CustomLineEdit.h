// Settings line edits that remember a committed text: Escape, or leaving with unacceptable text,
// returns to it; finishing with a different text is reported for the owner to commit or discard.
// The address and port kinds share validators created at start (port range 1024 to 49151).
#pragma once

#include "SettingsWidgets.h"

class CustomLineEdit : public SettingsLineEdit {
    Q_OBJECT
public:
    explicit CustomLineEdit(QWidget* parent);
    ~CustomLineEdit() override;

    void setDefaultText(QString const& text);
    void clearText();
    void discardEdits();
    QString committedText() const { return m_committed; }

signals:
    void editingFinishedWithNewText();

public slots:
    void onEdit();
    void onEditFinished();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    QString m_committed;
    bool m_reported = false; // this edit's new text was reported (Return, then the focus moving on)
};

class IpAddressEdit : public CustomLineEdit {
public:
    explicit IpAddressEdit(QWidget* parent);
};

class IpPortEdit : public CustomLineEdit {
public:
    explicit IpPortEdit(QWidget* parent);
};
