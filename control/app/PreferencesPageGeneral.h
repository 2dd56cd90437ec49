// The preferences dialog's General tab: bus mode and MIDI held until OK, and the language, whose
// change restarts the program.
#pragma once

#include "SwitcherDialog.h"

class QAbstractButton;
class QButtonGroup;
class StyledCheckBox;
class StyledRadioButton;
class SwitcherComboBox;
class SwitcherWindow;

class PreferencesPageGeneral : public TabbedDialogPage {
    Q_OBJECT
public:
    // The exit code that makes the start-up loop build the program again.
    static constexpr int kRestartCode = 1337;

    PreferencesPageGeneral(SwitcherWindow* window, QWidget* parent);
    void setSwitcher(IVynSwitcher* switcher) override;
    void applyChanges() override;
    void resetChanges() override;

    SwitcherComboBox* languageCombo() const { return m_language; }
    QAbstractButton* programPreviewButton() const;
    QAbstractButton* abDirectButton() const;
    StyledCheckBox* midiCheckBox() const { return m_midi; }

public slots:
    void onBusModeChanged(QAbstractButton* button);
    void onLanguageChanged(int index);
    void onMidiControlEnabledChanged(bool enabled);

protected:
    // Whether the main window records locally, which the language popup warns about.
    virtual bool isRecordActive() const;

private:
    void selectCurrentLanguage();

    SwitcherWindow* m_window;
    bool m_pendingABMode = false;
    bool m_pendingMidi = true;
    QButtonGroup* m_busGroup;
    StyledRadioButton* m_programPreview;
    StyledRadioButton* m_abDirect;
    SwitcherComboBox* m_language;
    StyledCheckBox* m_midi;
};
