// Durations as seconds and frames ("s:ff") at the connected switcher's base rate, and the
// display names of the video modes.
#pragma once

#include "APISwitcher.h"

#include <QObject>
#include <QString>

#include <cstdint>

class IVynSwitcher;

class SwitcherFrameRate : public QObject {
    Q_OBJECT
public:
    explicit SwitcherFrameRate(QObject* parent = nullptr);

    // Binds the switcher and takes its current mode at once.
    void setSwitcher(IVynSwitcher* switcher);
    // 25 or 30 once a switcher is bound; -1 before.
    int getFrameRate() const { return m_frameRate; }

    // 62 frames at 25 give "2:12".
    void rateToString(int frames, QString& text) const;
    // "1:05", "1.05" and "105" are one second and five frames; limited to 0..250 frames.
    int stringToRate(const QString& text) const;
    // What a rate field takes as typed: a sign and seconds or frames, then optionally ':' or '.'
    // and up to two digits of frames. stringToRate clamps it into the range, so "-5" is 0 and
    // "999" the longest rate, never 5 or 99 through a dropped keystroke.
    static const QString& typedRatePattern();

signals:
    void frameRateChanged(int frameRate);

public slots:
    void switcherVideoModeChanged(VynSwitcherVideoMode mode);

private:
    APISwitcher m_switcher;
    int m_frameRate = -1;
};

// A video mode's display name: prefix, rate in the interface language's digits, suffix.
struct VideoModeName {
    QString prefix;
    double rate; // frames or fields per second
    QString suffix;

    QString modeName() const;
};

struct VideoModeNameRow {
    uint32_t mode; // four-character video-mode code
    VideoModeName name;
};

extern const VideoModeNameRow kNameList[30];

// True and the display name when the code is in the list; false, `name` untouched, otherwise.
bool VideoModeNameLookup(uint32_t mode, QString& name);
// The display name, or "UNKNOWN".
QString VideoModeNameLookup(uint32_t mode);
