// Palette model of one external disk recorder: connection, disks, the clip list, transport state,
// times and the attached switcher input, and the palette's transport requests as recorder calls.
#pragma once

#include "APIDiskRecorder.h"
#include "APIInput.h"
#include "COMPtr.h"
#include "SidebarTimeSource.h"
#include "Timecode.h"

#include <QList>
#include <QObject>
#include <QSharedPointer>
#include <QString>

// Caches the clip list and the record time; status, disk state and video format are read from the
// recorder on each call. The palette reads through the getters, sends requests through the public
// slots and learns of results through the signals.
class SidebarModelQuadrel : public QObject {
    Q_OBJECT
public:
    // The flags build on each other: name and duration are filled in only when infoAvailable is
    // true, which in turn requires isValid.
    struct ClipInfo {
        bool isValid = false;
        bool infoAvailable = false;
        VynSwitcherQuadrelClipId clipId = -1;
        QString name;
        Timecode duration;
    };

    // Either interface may be null (the model is then unbound). Nothing is replayed until flush().
    SidebarModelQuadrel(IVynSwitcherQuadrel* recorder, IVynSwitcher* switcher, QObject* parent = nullptr,
                        SidebarTimeSource* timeSource = nullptr);
    ~SidebarModelQuadrel() override;

    bool isBound() const { return bool(m_recorder); }
    VynSwitcherQuadrelConnectionStatus getConnectionStatus() const;
    // Counts the cached valid clips, so it stays 0 until the first clip count report has been
    // handled.
    int getClipCount() const { return m_clips.size(); }
    VynSwitcherQuadrelStorageMediaState getActiveDiskState() const;
    // Frame rate, time scale and flags of the recorder's video (zero when unbound).
    Timecode getVideoConfig() const;
    ClipInfo getClipInfo(IVynSwitcherQuadrelClip* clip) const;
    // Refers to the live cache, which a clip count report clears and refills; don't hold element
    // references across one.
    const QList<ClipInfo>& clipList() const { return m_clips; }
    const Timecode& recordTime() const { return m_recordTime; }
    // The record tick's interval in ms while recording, 0 when no tick runs.
    int recordTimerInterval() const;

    static void registerMetaTypes();

signals:
    // True only with a connected recorder, remote access enabled and an active disk index that
    // isn't negative.
    void playerControllableChanged(bool controllable);
    void connectionStatusChanged(VynSwitcherQuadrelConnectionStatus status);
    void remoteAccessEnabledChanged(bool enabled);
    // The parameter type is written fully qualified to match the name given in
    // registerMetaTypes().
    void clipListChanged(const QList<SidebarModelQuadrel::ClipInfo>& clipList);
    void playerStateChanged(VynSwitcherQuadrelPlayerState state);
    void activeStorageMediaChanged(int32_t index);
    // Carries a default ClipInfo when the current clip isn't in the list, so check isValid before
    // using it.
    void currentClipChanged(const SidebarModelQuadrel::ClipInfo& info);
    // Both times are zero when there is no current clip with known info.
    void currentClipTimeChanged(Timecode elapsedTimeCode, Timecode remainingTimeCode);
    void recordTimeChanged(Timecode elapsedTimeCode, Timecode remainingTimeCode);
    void shuttleSpeedChanged(int speed);
    void loopedPlaybackChanged(bool looped);
    void singleClipPlaybackChanged(bool single);
    void clipInfoChanged(const SidebarModelQuadrel::ClipInfo& info);
    void nameChanged(const QString& name);
    void programTalliedChanged(bool isTallied);
    void previewTalliedChanged(bool isTallied);

public slots:
    void flush();
    void setCurrentClip(VynSwitcherQuadrelClipId clipId);
    void play();
    void record();
    void stop();
    void previousClip();
    void nextClip();
    void setShuttleSpeed(int speed);
    void jog(int frameDelta);
    void setLoopedPlayback(bool looped);
    void setSingleClipPlayback(bool single);

private slots:
    void onPlayerControllableChanged();
    void onSwitcherInputChanged(VynSwitcherInputId inputId);
    void onClipCountChanged(uint32_t count);
    void onCurrentClipChanged(VynSwitcherQuadrelClipId clipId);
    void onCurrentClipTimeChanged(int hours, int minutes, int seconds, int frames);
    void onCurrentTimelineTimeChanged(int hours, int minutes, int seconds, int frames);
    void onPlayerStateChanged(VynSwitcherQuadrelPlayerState state);
    void onClipIsInfoAvailableChanged(VynSwitcherQuadrelClipId clipId, bool infoAvailable);
    void onRecordTick();

private:
    int indexOfClip(VynSwitcherQuadrelClipId clipId) const;
    Timecode estimatedRemaining() const;

    COMPtr<IVynSwitcher> m_switcher;
    COMPtr<IVynSwitcherQuadrel> m_recorder;
    QSharedPointer<APIQuadrelCallback> m_wrapper;
    QSharedPointer<APIInputCallback> m_input;
    // One wrapper for each entry of m_clips, in the same order. The pointers are deleted
    // explicitly on each rebuild, so don't keep copies of them.
    QList<APIQuadrelClipCallback*> m_clipWrappers;
    QList<ClipInfo> m_clips;
    // Has two writers: state changes set the rate and flags, timeline reports set the time. Ticks
    // then advance it a frame at a time.
    Timecode m_recordTime;
    // Created with this model as parent, so the destructor doesn't delete it explicitly.
    SidebarTimer* m_recordTimer;
};
// Must stand at namespace scope after the complete class; it makes ClipInfo usable in QVariant and
// in qRegisterMetaType().
Q_DECLARE_METATYPE(SidebarModelQuadrel::ClipInfo)
Q_DECLARE_METATYPE(QList<SidebarModelQuadrel::ClipInfo>)
