// The "Record" palette over the switcher's recorder: file name, the two working-set disks (with a
// placeholder while no drive is connected), record in all cameras, ISO recording of all inputs
// (only where the switcher has it), REC, STOP and SWITCH, the recording duration, the time left
// on each disk and the warnings, which flash with the record status monitor. Actions only send a
// command; everything shown comes back from the switcher's reports. Main thread only.
#pragma once

#include "APIRecordAV.h"
#include "SidebarModelTimecode.h"
#include "SidebarTimecodeWidgets.h"
#include "SidebarWidgetBase.h"
#include "SwitcherPixmap.h"

#include <QColor>
#include <QString>

#include <cstdint>
#include <map>

class QLabel;
class SidebarWidgetBorder;
class SidebarWidgetCheckBox;
class SidebarWidgetComboBox;
class SidebarWidgetLabel;
class SidebarWidgetLineEdit;
class SidebarWidgetPixmapButtonWithText;

class SidebarWidgetRecordingDuration : public SidebarWidgetDuration {
    Q_OBJECT
public:
    static constexpr uint32_t kLowTimeSeconds = 300;

    SidebarWidgetRecordingDuration(IVynSwitcher* switcher, IVynSwitcherRecordAV* recorder, QWidget* parent = nullptr);
    ~SidebarWidgetRecordingDuration() override;

    void setRecording(bool on);
    bool isRecording() const { return m_recording; }
    bool isLowTime() const { return m_lowTime; }
    SidebarModelRecordingDuration& model() { return m_model; }

public slots:
    void onTotalRecordingTimeAvailableChanged(uint32_t seconds);
    void onTimecodeChanged(int hours, int minutes, int seconds, int frames);
    void onDropFrameChanged(bool dropFrame);
    void warningChanged();

private:
    SidebarModelRecordingDuration m_model;
    bool m_recording = false;
    bool m_lowTime = false;
    QColor m_normalColour;
    QColor m_warningColour;
};

class SidebarWidgetRecordAV : public SidebarWidgetBase {
    Q_OBJECT
public:
    static constexpr uint32_t kNoDisk = 0xFFFFFFFF;
    static constexpr uint32_t kLowTimeSeconds = 300;

    SidebarWidgetRecordAV(IVynSwitcher* switcher, IVynSwitcherRecordAV* recorder, QWidget* parent = nullptr);
    ~SidebarWidgetRecordAV() override;

    SidebarWidgetLineEdit* filenameField() const { return m_filename; }
    SidebarWidgetComboBox* driveBox(int slot) const { return slot == 0 ? m_drive1 : m_drive2; }
    SidebarWidgetLabel* driveLabel(int slot) const { return slot == 0 ? m_drive1Label : m_drive2Label; }
    QLabel* timeLabel(int slot) const { return slot == 0 ? m_time1 : m_time2; }
    SidebarWidgetCheckBox* displayStatusBox() const { return m_displayStatus; }
    SidebarWidgetCheckBox* recordInAllCamerasBox() const { return m_allCameras; }
    SidebarWidgetCheckBox* isoBox() const { return m_iso; }
    SidebarWidgetPixmapButtonWithText* switchButton() const { return m_switch; }
    SidebarWidgetPixmapButtonWithText* stopButton() const { return m_stop; }
    SidebarWidgetPixmapButtonWithText* recordButton() const { return m_record; }
    SidebarWidgetRecordingDuration* durationDisplay() const { return m_duration; }
    int activeSlot() const { return m_activeSlot; }
    uint32_t workingSetDisk(int slot) const { return m_workingSet[slot == 0 ? 0 : 1]; }
    bool isRecording() const { return m_recording; }
    int diskCount() const { return int(m_disks.size()); }
    // Which status image shows: 0 off, 1 active; +2 for the ISO pair.
    int statusImage() const { return m_statusImage; }

public slots:
    void onRecordButtonClicked();
    void onStopButtonClicked();
    void onSwitchButtonClicked();
    void onRecordingStatusChanged(VynSwitcherRecordAVState status, VynSwitcherRecordAVError error);
    void onRecordAllISOInputsChanged(bool on);
    void onRecordDisplayStatusChanged(bool on);
    void onBasenameTextChanged(const QString& text);
    void onUserSetBasename();
    void onUserSetRecordInAllCameras();
    void onUserSetRecordAllISOInputs();
    void flashDuration(bool on);
    void flashDrive(bool on);

public:
    void setWorkingSetDisk(uint32_t slot, uint32_t diskId);
    void onDiskArrived(uint32_t diskId);
    void onDiskRemoved(uint32_t diskId);
    void onFilenameChanged(const QString& filename);
    void onDiskStatusChanged(uint32_t diskId, uint32_t status);
    void onDiskNameChanged(uint32_t diskId, const QString& name);
    void onDiskTimeAvailableChanged(uint32_t diskId, uint32_t seconds);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildWidgets(bool iso);
    void createRecordDiskCallbacks();
    void connectDisk(APIRecordDisk* disk);
    void fillComboBoxes();
    void addPlaceholder(SidebarWidgetComboBox* box);
    void removePlaceholder(SidebarWidgetComboBox* box);
    void updateStatus();
    void updateComboBoxesStatus();
    void updateSlotLook(int slot);
    void updateTimeText(int slot, uint32_t seconds);
    void updateColours();
    void showSwitcherFilename();
    bool diskStatus(uint32_t diskId, uint32_t& status) const;
    QString volumeName(uint32_t diskId) const;
    int slotOfDisk(uint32_t diskId) const;
    // The active slot after a report: a slot whose disk records keeps the marker over one whose
    // disk is only available.
    void takeActiveSlot(int slot, uint32_t status);

    APIRecordAV m_recorder;
    std::map<uint32_t, APIRecordDisk*> m_disks; // owned
    bool m_recording = false;
    bool m_hasMedia = true; // the recorder's error is neither no media nor media unformatted
    bool m_durationFlash = false;
    bool m_lowTime = false;
    bool m_driveFlash = false;
    int m_activeSlot = -1;
    uint32_t m_workingSet[2] = {kNoDisk, kNoDisk};
    SidebarWidgetBorder* m_border = nullptr;
    QLabel* m_statusLabel = nullptr;
    SwitcherPixmap m_recActive;
    SwitcherPixmap m_recOff;
    SwitcherPixmap m_isoActive;
    SwitcherPixmap m_isoOff;
    int m_statusImage = 0;
    SidebarWidgetRecordingDuration* m_duration = nullptr;
    SidebarWidgetLabel* m_filenameLabel = nullptr;
    SidebarWidgetLineEdit* m_filename = nullptr;
    SidebarWidgetLabel* m_drive1Label = nullptr;
    SidebarWidgetComboBox* m_drive1 = nullptr;
    QLabel* m_time1 = nullptr;
    SidebarWidgetLabel* m_drive2Label = nullptr;
    SidebarWidgetComboBox* m_drive2 = nullptr;
    QLabel* m_time2 = nullptr;
    SidebarWidgetCheckBox* m_displayStatus = nullptr;
    SidebarWidgetCheckBox* m_allCameras = nullptr;
    SidebarWidgetCheckBox* m_iso = nullptr;
    SidebarWidgetPixmapButtonWithText* m_switch = nullptr;
    SidebarWidgetPixmapButtonWithText* m_stop = nullptr;
    SidebarWidgetPixmapButtonWithText* m_record = nullptr;
};
