// The footer's two status strips. RecordAVIndicator shows the record light, which recording disk
// is active (or that none is usable, or that frames are dropped) and the recording time left,
// red below 300 s; StreamRTMPIndicator shows the on-air sign, the encoder bitrate and the cache
// level. Both take their flash phase from the status monitors, never from timers of their own.
// Each shows only while a switcher with its feature is bound and its Display Status setting is on.
#pragma once

#include "APIRecordAV.h"
#include "APIStreamRTMP.h"

#include <QMetaObject>
#include <QSharedPointer>
#include <QWidget>

#include <vector>

class IVynSwitcher;
class QLabel;
class StyledLabelWithFont;

class RecordAVIndicator : public QWidget {
    Q_OBJECT
public:
    explicit RecordAVIndicator(QWidget* parent = nullptr);
    ~RecordAVIndicator() override;

    void setSwitcher(IVynSwitcher* switcher);

    QLabel* stateLabel() const { return m_stateImage; }
    QLabel* diskLabel() const { return m_diskImage; }
    StyledLabelWithFont* timeLabel() const { return m_timeLabel; }
    // The resource name shown by each image label.
    QString stateImageName() const { return m_stateImageName; }
    QString diskImageName() const { return m_diskImageName; }

public slots:
    void onRecordingStatusChanged(VynSwitcherRecordAVState state, VynSwitcherRecordAVError error);
    void onActiveDiskIndexChanged(uint32_t index);
    void onWorkingSetChanged(uint32_t workingSetIndex, VynSwitcherRecordDiskId diskId);
    void onTotalRecordingTimeAvailableChanged(uint32_t seconds);
    void flashDuration(bool on);
    void flashDrive(bool on);

private:
    void unbind();
    void updateStateLabel();
    void updateActiveDiskIcon();
    void updateRemainingTimeLabel();
    void setRemainingTimeLabelColour();
    bool validDiskAvailable() const;

    QSharedPointer<APIRecordAV> m_recorder;
    QLabel* m_stateImage;
    QLabel* m_diskImage;
    StyledLabelWithFont* m_timeLabel;
    bool m_recording = false;
    uint32_t m_error;
    uint32_t m_activeDiskIndex = 0;
    bool m_lowTime = false;
    bool m_durationFlashOn = false;
    bool m_driveFlashOn = false;
    QString m_stateImageName;
    QString m_diskImageName;
    std::vector<QMetaObject::Connection> m_connections; // to the monitor and the settings store
};

class StreamRTMPIndicator : public QWidget {
    Q_OBJECT
public:
    explicit StreamRTMPIndicator(QWidget* parent = nullptr);
    ~StreamRTMPIndicator() override;

    void setSwitcher(IVynSwitcher* switcher);

    QLabel* stateLabel() const { return m_stateImage; }
    StyledLabelWithFont* bitrateLabel() const { return m_bitrateLabel; }
    StyledLabelWithFont* cacheLabel() const { return m_cacheLabel; }
    QString stateImageName() const { return m_stateImageName; }

    // The label texts and colour for a cache fraction, and the bitrate text.
    static QString cacheText(double fraction, QColor* colour);
    static QString bitrateText(uint32_t bitsPerSecond);

public slots:
    void onStreamingStatusChanged(VynSwitcherStreamRTMPState state, VynSwitcherStreamRTMPError error);
    void onEncodingBitrateChanged(uint32_t bitsPerSecond);
    void onCachedUsedChanged(double fraction);
    void flash(bool on);

private:
    void unbind();
    void updateStateLabel();

    QSharedPointer<APIStreamRTMP> m_stream;
    QLabel* m_stateImage;
    StyledLabelWithFont* m_bitrateLabel;
    StyledLabelWithFont* m_cacheLabel;
    bool m_flashOn = false;
    bool m_streaming = false;
    QString m_stateImageName;
    std::vector<QMetaObject::Connection> m_connections;
};
