// The timecode generator palette: the switcher's running time code, its run mode, a preset entry
// for free run, and a lock symbol while the time code cannot be changed.
#pragma once

#include "SidebarModelTimecode.h"
#include "SidebarWidgetBase.h"
#include "SwitcherPixmap.h"

class QLabel;
class SidebarWidgetBorder;
class SidebarWidgetComboBox;
class SidebarWidgetLabel;
class SidebarWidgetTimecode;
class SidebarWidgetTimecodeEdit;
class StyledPushButton;

class SidebarWidgetSwitcherTimecode : public SidebarWidgetBase {
    Q_OBJECT
public:
    explicit SidebarWidgetSwitcherTimecode(QWidget* parent = nullptr);

    void connectToModel(SidebarModelSwitcherTimecode* model);

    // The widgets handed out by these getters belong to the palette through Qt parenting, so
    // callers must not delete them.
    SidebarWidgetTimecode* display() const { return m_display; }
    QLabel* lockLabel() const { return m_lock; }
    bool showsLock() const;
    SidebarWidgetLabel* runModeLabel() const { return m_runModeLabel; }
    SidebarWidgetComboBox* runMode() const { return m_runMode; }
    SidebarWidgetLabel* presetLabel() const { return m_presetLabel; }
    SidebarWidgetTimecodeEdit* entry() const { return m_entry; }
    StyledPushButton* setButton() const { return m_set; }

public slots:
    void userChangedTimecodeMode(int index);
    void onSaveTimecode();
    void onTimecodeLockedChanged(bool locked);
    void onTimecodeModeChanged(VynSwitcherTimeCodeMode mode);
    // Reads the run mode box and the model and sends nothing, so it can be called at any time
    // after construction, as often as needed.
    void updateState();

private:
    // Null until connectToModel() is given a model, so the slots test it before use. The palette
    // does not own it.
    SidebarModelSwitcherTimecode* m_model = nullptr;
    // Kept for the widget's lifetime because updateState() puts it on the label again at each
    // lock; it also sets the label's size.
    SwitcherPixmap m_lockImage;
    SidebarWidgetBorder* m_border;
    SidebarWidgetTimecode* m_display;
    QLabel* m_lock;
    SidebarWidgetLabel* m_runModeLabel;
    SidebarWidgetComboBox* m_runMode;
    SidebarWidgetLabel* m_presetLabel;
    SidebarWidgetTimecodeEdit* m_entry;
    StyledPushButton* m_set;
};
