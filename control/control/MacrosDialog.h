// The macros window: the switcher's macro slots as pages of buttons, the selected macro's notes
// or a help text, and the commands to record, name, edit, delete, run, loop, stop and resume. It
// changes only from the switcher's reports, never from its own requests. While a macro records
// it can fold to a strip with the record button and the recorded macro's name. Modeless; main
// thread only.
#pragma once

#include "APIMacro.h"
#include "COMPtr.h"
#include "SwitcherDialog.h"

#include <QButtonGroup>
#include <QPointer>
#include <QSharedPointer>

class IVynSwitcher;
class MacroButtonStack;
class MacroCommandPanel;
class MacroEditDialog;
class MessageLabel;
class QStackedWidget;
class SidebarCarouselPageIndicator;
class SidebarWidgetPixmapButton;
class SidebarWidgetPixmapButtonWithText;
class StyledRadioButton;
class StyledTextEdit;
class TimerFlipFlop;

class MacrosDialog : public SwitcherFramelessDialog {
    Q_OBJECT
public:
    static constexpr int kButtonsPerPage = 20;
    static constexpr int kWidth = 330;
    static constexpr int kHeight = 620;
    static constexpr int kFoldedHeight = 85;
    static constexpr int kFlashInterval = 333;

    explicit MacrosDialog(QWidget* parent);
    ~MacrosDialog() override;

    void setSwitcher(IVynSwitcher* switcher);
    void setDescription(const QString& text);
    void setDialogStateForSelectedMacro(int index);
    int execEditDialog(uint32_t index, bool recording);
    void runMacro(uint32_t index);
    void setMacroNameAndDescription(uint32_t index, const QString& name, const QString& notes);
    // The recording controls of the main window (the overlay's tab with "ADD PAUSE"): when a
    // recording starts, or the window is shown during one, the window moves aside when it covers
    // them, so that they stay reachable while it is open.
    void keepClearOf(QWidget* recordingControls);

    // For tests and the window's own checks.
    static QString messageText(int index);
    int currentMessage() const;
    int runningIndex() const { return m_runningIndex; }
    bool isWaiting() const { return m_waiting; }
    int recordingIndex() const { return m_recordingIndex; }
    uint32_t slotCount() const { return m_slotCount; }
    MacroButtonStack* buttonStack() const { return m_buttons; }
    MacroEditDialog* editDialog() const { return m_editDialog; }
    QAbstractButton* tabButton(int id) const { return m_tabs.button(id); }
    QStackedWidget* modeStack() const { return m_modeStack; }
    SidebarWidgetPixmapButton* recordButton() const { return m_record; }
    SidebarWidgetPixmapButton* editButton() const { return m_edit; }
    SidebarWidgetPixmapButton* deleteButton() const { return m_delete; }
    SidebarWidgetPixmapButton* loopButton() const { return m_loop; }
    SidebarWidgetPixmapButton* playButton() const { return m_play; }
    SidebarWidgetPixmapButton* stopButton() const { return m_stop; }
    SidebarWidgetPixmapButton* minimiseButton() const { return m_minimise; }
    StyledRadioButton* recallAndRunButton() const { return m_recallAndRun; }
    MacroCommandPanel* createRow() const { return m_createRow; }
    StyledTextEdit* notesBox() const { return m_notes; }
    SidebarCarouselPageIndicator* pageIndicator() const { return m_pageIndicator; }
    QWidget* content() const { return m_content; }
    // Shows a popup of the catalogue and answers its result; tests replace it.
    void setPopupRunner(std::function<int(int id)> runner) { m_popupRunner = std::move(runner); }

public slots:
    void setVisible(bool visible) override;
    void runStatusChanged(VynSwitcherMacroRunStatus status, bool loop, uint32_t index);
    void recordStatusChanged(VynSwitcherMacroRecordStatus status, uint32_t index);
    void macroDescriptionChanged(uint index, QString description);
    void updateDescription();
    void runClicked();
    void loopClicked(bool checked);
    void stopClicked();
    void recordClicked();
    void editMacro();
    void deleteClicked();
    void macroButtonClicked(int index);
    void tabChanged(int tab);
    void flipFlopTimeout(bool on);
    void minimiseDialog(bool fold);
    void animationFinished();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void moveClearOfRecordingControls();
    bool slotHoldsMacro(int index) const;
    QString slotName(uint32_t index) const;
    QString slotNotes(uint32_t index) const;
    int runPopup(int id);

    COMPtr<IVynSwitcherMacroPool> m_pool;
    QSharedPointer<APIMacroPoolCallback> m_poolWrapper;
    COMPtr<IVynSwitcherMacroControl> m_control;
    QSharedPointer<APIMacroControlCallback> m_controlWrapper;
    uint32_t m_slotCount = 0;
    SidebarWidgetPixmapButton* m_minimise = nullptr;
    QWidget* m_inputBlocker = nullptr;
    QButtonGroup m_tabs;
    QWidget* m_content = nullptr;
    TimerFlipFlop* m_flash = nullptr;
    QStackedWidget* m_modeStack = nullptr;
    MacroCommandPanel* m_createRow = nullptr;
    MacroCommandPanel* m_runRow = nullptr;
    SidebarWidgetPixmapButton* m_loop = nullptr;
    SidebarWidgetPixmapButton* m_play = nullptr;
    SidebarWidgetPixmapButton* m_stop = nullptr;
    StyledRadioButton* m_recallAndRun = nullptr;
    SidebarWidgetPixmapButton* m_record = nullptr;
    SidebarWidgetPixmapButton* m_edit = nullptr;
    SidebarWidgetPixmapButton* m_delete = nullptr;
    MacroButtonStack* m_buttons = nullptr;
    StyledTextEdit* m_notes = nullptr;
    QStackedWidget* m_messages = nullptr;
    SidebarCarouselPageIndicator* m_pageIndicator = nullptr;
    MacroEditDialog* m_editDialog = nullptr;
    int m_runningIndex = -1;
    bool m_waiting = false;
    int m_recordingIndex = -1;
    QPointer<QWidget> m_recordingControls;
    std::function<int(int id)> m_popupRunner;
};
