/*
 * Turns the clip format into a byte rate and compares the free space, less the reserve, with what
 * 300 s and 30 s at that rate need. setClipFormat computes both thresholds once; the start check
 * and the timer only compare against them. Until a format is set both are 0, so a successful query
 * passes. A failed query refuses a start but makes the periodic check stay silent.
 */
#include "CaptureDiskSpaceMonitor.h"

#include "VynTimeCodeFormat.h"

#include <QDir>
#include <QFileInfo>

#include <cmath>
#include <sys/statvfs.h>

using MediaLib::ImageFormat;

CaptureDiskSpaceMonitor::CaptureDiskSpaceMonitor(QObject* parent) : QObject(parent)
{
    m_timer.setInterval(kCheckIntervalMs);
    m_timer.setSingleShot(false);
    connect(&m_timer, &QTimer::timeout, this, &CaptureDiskSpaceMonitor::checkDiskSpace);
}

bool CaptureDiskSpaceMonitor::statvfsFreeSpace(const QString& folder, unsigned long long& bytes)
{
    struct statvfs s {};
    if (folder.isEmpty() || statvfs(folder.toUtf8().constData(), &s) != 0)
        return false;
    // f_bavail counts the blocks open to unprivileged users, in units of f_frsize. Both are
    // widened first so the product is not cut to a narrower type.
    bytes = static_cast<unsigned long long>(s.f_frsize) * static_cast<unsigned long long>(s.f_bavail);
    return true;
}

void CaptureDiskSpaceMonitor::setCaptureFolder(const QString& folder)
{
    // The added slash makes path() return the folder itself, not its parent: "/a/b" stays "/a/b".
    m_folder = QDir::cleanPath(QFileInfo(folder + QLatin1Char('/')).path());
}

void CaptureDiskSpaceMonitor::setClipFormat(const MediaLib::ClipFormat& format)
{
    // Stored first, since both calculations read m_format.
    m_format = format;
    m_lowPoint = calcDiskSpaceLowPoint();
    m_criticalPoint = calcDiskSpaceCriticallyLowPoint();
}

bool CaptureDiskSpaceMonitor::freeDiskSpace(unsigned long long& bytes) { return m_query && m_query(m_folder, bytes); }

bool CaptureDiskSpaceMonitor::usableSpace(unsigned long long& bytes)
{
    unsigned long long free = 0;
    if (!freeDiskSpace(free))
        return false;
    // The values are unsigned, so less free space than the reserve must give 0 instead of wrapping
    // to a huge number.
    bytes = free > kReserveBytes ? free - kReserveBytes : 0;
    return true;
}

bool CaptureDiskSpaceMonitor::hasSpaceToStartRecord()
{
    unsigned long long usable = 0;
    return usableSpace(usable) && usable >= m_criticalPoint;
}

// On false, low and critical are left as the caller set them.
bool CaptureDiskSpaceMonitor::calcDiskTimeFree(bool& low, bool& critical)
{
    unsigned long long usable = 0;
    if (!usableSpace(usable))
        return false;
    low = usable < m_lowPoint;
    critical = usable < m_criticalPoint;
    return true;
}

unsigned CaptureDiskSpaceMonitor::framesPerSecond(const MediaLib::ClipFormat& format)
{
    if (format.frameDuration == 0)
        return 0;
    const double rate = double(format.frameDurationScale) / double(format.frameDuration);
    const unsigned tps = Vyn::Util::tcfToTps(Vyn::Util::tcfFromFps(rate, false));
    // The small subtraction keeps rounding noise just above a whole rate from adding a frame; a
    // rate of 12.5 that gets here becomes 13.
    if (tps != 0)
        return tps;
    // Outside the timecode table: the rate rounded up, so the checks still run.
    return rate > 0 && rate < 100000 ? unsigned(std::ceil(rate - 1e-9)) : 0;
}

unsigned long CaptureDiskSpaceMonitor::calcUncompressedBytesPerSecond() const
{
    const uint32_t w = m_format.image.width;
    uint32_t row = m_format.image.rowSize;
    // A row size given by the format wins; otherwise it is derived from the width and pixel type.
    if (row == 0) {
        switch (m_format.image.type) {
        case ImageFormat::RGB8Bit:
        case ImageFormat::BGR8Bit:
            row = 3 * w;
            break;
        case ImageFormat::RGBA8Bit:
        case ImageFormat::ARGB8Bit:
        case ImageFormat::ABGR8Bit:
        case ImageFormat::BGRA8Bit:
            row = 4 * w;
            break;
        case ImageFormat::YUV8Bit:
        case ImageFormat::NV12:
        case ImageFormat::YV12:
        case ImageFormat::YUV420:
            row = 2 * w;
            break;
        case ImageFormat::YUV10Bit:
            // Each started group of 48 pixels takes 128 bytes: width 1280 needs 27 groups, 3456
            // bytes.
            row = 128 * ((w + 47) / 48);
            break;
        case ImageFormat::RGB10Bit:
        case ImageFormat::R10l:
        case ImageFormat::R10L:
        case ImageFormat::R10b:
        case ImageFormat::R10B:
            // Four bytes a pixel, rounded up to a multiple of 256: width 1000 gives 4000, then
            // 4096.
            row = (4 * w + 255) / 256 * 256;
            break;
        default:
            row = 0;
            break;
        }
    }
    uint32_t frame = row * m_format.image.height;
    if (m_format.image.fieldOrder == 2 || m_format.image.fieldOrder == 3)
        frame >>= 1;
    // An unknown type without a row size is counted as two bytes a pixel, so the estimate does not
    // drop to 0.
    if (frame == 0)
        frame = w * m_format.image.height * 2;
    return (unsigned long)frame * framesPerSecond(m_format);
}

unsigned CaptureDiskSpaceMonitor::bitRateOf(const std::string& parameters)
{
    unsigned separators = 0;
    uint32_t number = 0;
    // Digits count only after the second separator, and another character or a digit after the
    // third ends the scan: "1;0;45000;7" gives 45000.
    for (char c : parameters) {
        if (c == ';') {
            ++separators;
            continue;
        }
        if (c < '0' || c > '9' || separators >= 3)
            break;
        if (separators == 2)
            number = number * 10 + uint32_t(c - '0');
    }
    return number;
}

unsigned long CaptureDiskSpaceMonitor::estimateDiskSpaceRequired(unsigned long long seconds) const
{
    const uint32_t type = m_format.image.type;
    unsigned long rate;
    // Types outside 100 to 112 count as uncompressed. H264 goes by its own bit rate, 45000 kbit/s
    // being 5625000 bytes per second; the others take a fixed fraction of the uncompressed rate.
    if (type < 100 || type > 112)
        rate = calcUncompressedBytesPerSecond();
    else if (type == ImageFormat::H264)
        rate = uint32_t(bitRateOf(m_format.image.encodingParameters) * 1000u / 8u);
    else if (type == ImageFormat::MJPEG)
        rate = calcUncompressedBytesPerSecond() / 20;
    else
        rate = calcUncompressedBytesPerSecond() / 10;
    return (unsigned long)(seconds * rate);
}

void CaptureDiskSpaceMonitor::checkDiskSpace()
{
    unsigned long long usable = 0;
    if (!usableSpace(usable))
        return;
    if (usable >= m_lowPoint) {
        emit diskSpaceOk();
        return;
    }
    // Critically low space emits both signals, low first, so a receiver of the second has already
    // had the first.
    emit diskSpaceLow();
    if (usable < m_criticalPoint)
        emit diskSpaceCriticallyLow();
}

void CaptureDiskSpaceMonitor::setEnabled(bool value)
{
    // Enabling twice neither checks again nor restarts the running interval.
    if (value == enabled())
        return;
    if (!value) {
        m_timer.stop();
        return;
    }
    // Checked at once, because the timer's first tick comes only after a full interval.
    checkDiskSpace();
    m_timer.start();
}
