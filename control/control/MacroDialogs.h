// The two small dialogs of the macros window and the recording overlay: a macro's name and notes
// ("Create Macro" before a recording, "Edit Macro" to rename), limited to the switcher's byte
// sizes; and a pause of seconds and frames, or a wait for the operator, while a macro records.
// Neither talks to the switcher.
#pragma once

#include "StyledWidgets.h"
#include "SwitcherDialog.h"

#include <functional>

class MacroEditDialogTextEdit : public StyledTextEdit {
    Q_OBJECT
public:
    explicit MacroEditDialogTextEdit(QWidget* parent = nullptr) : StyledTextEdit(parent) {}

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
};

class MacroEditDialog : public SwitcherDialog {
    Q_OBJECT
public:
    static constexpr int kMaxNameBytes = 20;
    static constexpr int kMaxNotesBytes = 126;

    explicit MacroEditDialog(QWidget* parent = nullptr);

    void setRecording(bool recording);
    QString getName() const;
    void setName(const QString& name);
    QString getDescription() const;
    void setDescription(const QString& notes);
    void showOverwriteMessage(bool show);

    StyledLineEdit* nameField() const { return m_name; }
    MacroEditDialogTextEdit* notesField() const { return m_notes; }
    StyledPushButton* acceptButton() const { return m_accept; }
    QWidget* noteContainer() const { return m_noteContainer; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* m_noteContainer;
    StyledLabel* m_noteLabel;
    StyledLineEdit* m_name;
    MacroEditDialogTextEdit* m_notes;
    StyledPushButton* m_accept;
};

class MacroPauseDialog : public SwitcherDialog {
    Q_OBJECT
public:
    explicit MacroPauseDialog(QWidget* parent = nullptr);

    // Where the current frame rate comes from (the switcher's base rate); 25 without one.
    void setFrameRateSource(std::function<int()> source) { m_frameRate = std::move(source); }
    int frameRate() const;

    StyledIntegerSpinBox* secondsBox() const { return m_seconds; }
    StyledIntegerSpinBox* framesBox() const { return m_frames; }
    StyledCheckBox* userWaitBox() const { return m_userWait; }
    StyledPushButton* addPauseButton() const { return m_addPause; }

signals:
    void pauseConfirmed(int frames);
    void userWaitConfirmed();

public slots:
    void userWaitToggled(bool checked);
    void accept() override;
    void updateAddPauseButtonState();

protected:
    void showEvent(QShowEvent* event) override;

private:
    StyledLabel* m_durationLabel;
    StyledLabel* m_colonLabel;
    StyledIntegerSpinBox* m_seconds;
    StyledIntegerSpinBox* m_frames;
    StyledCheckBox* m_userWait;
    StyledPushButton* m_addPause;
    std::function<int()> m_frameRate;
};
