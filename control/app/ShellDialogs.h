// The small windows around the main window: the splash screen, the about box, the body shown
// while no switcher is connected and the dialog for a switcher too old for this software.
#pragma once

#include "PopupDialog.h"
#include "SwitcherPixmap.h"

#include <QDialog>
#include <QTimer>
#include <QWidget>

class QLabel;

class SwitcherSplashScreen : public QDialog {
    Q_OBJECT
public:
    static constexpr int kMinimumMs = 1500;
    static const char* const kNotice; // one placeholder: the year

    SwitcherSplashScreen(const SwitcherImage& image, QWidget* parent = nullptr);
    void setYear(const QString& year);
    void setVersion(const QString& version);

    QTimer* timer() { return &m_timer; }
    bool closeRequested() const { return m_closeRequested; }

public slots:
    void onTimeout();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    SwitcherImage m_image;
    QString m_version;
    QString m_year;
    QTimer m_timer;
    bool m_closeRequested = false;
};

class SwitcherAboutBox : public QDialog {
    Q_OBJECT
public:
    static const char* const kNotice; // two lines, one placeholder: the year

    explicit SwitcherAboutBox(QWidget* parent = nullptr);
    void setIcon(const SwitcherPixmap& icon) { m_icon = icon; }
    void setTitle(const QString& title) { m_title = title; }
    void setYear(const QString& year) { m_year = year; }
    void setVersion(const QString& version) { m_version = version; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    SwitcherPixmap m_icon;
    QString m_title;
    QString m_version;
    QString m_year;
};

// The body while no switcher is connected; it also shows the footer's note (hidden with the
// footer meanwhile), as plain text under its own.
class DisconnectedBody : public QWidget {
    Q_OBJECT
public:
    explicit DisconnectedBody(QWidget* parent = nullptr);
    // An empty title hides the note.
    void setNote(const QString& title, const QString& text);
    QString noteTitle() const;

private:
    QLabel* m_noteTitle;
    QLabel* m_noteText;
};

class DeprecatedSwitcherDialog : public PopupDialog {
    Q_OBJECT
public:
    static const char* const kSupportAddress; // one placeholder: the language's path fragment
    static const char* const kSupportShortText;

    explicit DeprecatedSwitcherDialog(QWidget* parent = nullptr);
    void setMaxRevision(const QString& maxRevision);
};
