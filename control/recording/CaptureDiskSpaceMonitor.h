// Estimates the bytes per second a capture format writes and watches the free space of the
// capture folder's file system: the start check (30 s must fit), and while enabled a check every
// 10 s that signals ok, low (under 5 min) or critically low (under 30 s). 100 MiB of the free
// space are always kept back. Free space comes from statvfs (f_frsize x f_bavail) unless a test
// installs its own query. Main thread.
#pragma once

#include "MediaFormats.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

class CaptureDiskSpaceMonitor : public QObject {
    Q_OBJECT
public:
    static constexpr uint64_t kReserveBytes = 104857600; // 100 MiB
    static constexpr int kCheckIntervalMs = 10000;

    // (folder, bytes available) -> the folder's file system could be queried.
    using FreeSpaceQuery = std::function<bool(const QString& folder, unsigned long long& bytes)>;
    static bool statvfsFreeSpace(const QString& folder, unsigned long long& bytes);

    explicit CaptureDiskSpaceMonitor(QObject* parent);

    void setFreeSpaceQuery(FreeSpaceQuery query) { m_query = query ? std::move(query) : FreeSpaceQuery(statvfsFreeSpace); }
    void setCaptureFolder(const QString& folder);
    QString captureFolder() const { return m_folder; }
    void setClipFormat(const MediaLib::ClipFormat& format);

    bool enabled() const { return m_timer.isActive(); }
    bool hasSpaceToStartRecord();
    bool calcDiskTimeFree(bool& low, bool& critical);
    bool freeDiskSpace(unsigned long long& bytes);

    unsigned long calcUncompressedBytesPerSecond() const;
    unsigned long estimateDiskSpaceRequired(unsigned long long seconds) const;
    unsigned long long calcDiskSpaceLowPoint() const { return estimateDiskSpaceRequired(300); }
    unsigned long long calcDiskSpaceCriticallyLowPoint() const { return estimateDiskSpaceRequired(30); }
    unsigned long long lowPoint() const { return m_lowPoint; }
    unsigned long long criticallyLowPoint() const { return m_criticalPoint; }

    // The whole frames per second the estimates use: the timecode rate, else the rate rounded up.
    static unsigned framesPerSecond(const MediaLib::ClipFormat& format);
    // The bit rate field of "1;<mode>;<bit rate>" in kbit/s, 0 when there is none.
    static unsigned bitRateOf(const std::string& parameters);

signals:
    void diskSpaceOk();
    void diskSpaceLow();
    void diskSpaceCriticallyLow();

public slots:
    void setEnabled(bool value);

protected slots:
    void checkDiskSpace();

private:
    bool usableSpace(unsigned long long& bytes);

    QTimer m_timer;
    QString m_folder;
    MediaLib::ClipFormat m_format;
    unsigned long long m_lowPoint = 0;
    unsigned long long m_criticalPoint = 0;
    FreeSpaceQuery m_query = statvfsFreeSpace;
};
