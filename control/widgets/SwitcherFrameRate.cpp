/*
 * Converts between frame counts and "seconds:frames" text at the bound switcher's base rate, and
 * turns video-mode codes into display names. The rate arrives through switcherVideoModeChanged,
 * which stores it in m_frameRate; rateToString and stringToRate both calculate with that value, so
 * a mode should have arrived before they are used. The name lookup is separate: it depends on
 * kNameList and the default locale, not on a switcher.
 */
#include "SwitcherFrameRate.h"

#include "VideoModes.h"

#include <QLocale>

#include <cmath>

SwitcherFrameRate::SwitcherFrameRate(QObject* parent) : QObject(parent)
{
    connect(&m_switcher, &APISwitcherCallback::videoModeChanged, this, &SwitcherFrameRate::switcherVideoModeChanged);
}

void SwitcherFrameRate::setSwitcher(IVynSwitcher* switcher)
{
    m_switcher.setInterface(switcher);
    m_switcher.flush();
}

void SwitcherFrameRate::switcherVideoModeChanged(VynSwitcherVideoMode mode)
{
    // Modes of one rate family share a base rate, so a change between two of them stops at the
    // test below and emits nothing.
    const int rate = static_cast<int>(VideoMode(mode)->rateFamily);
    if (rate == m_frameRate)
        return;
    m_frameRate = rate;
    emit frameRateChanged(rate);
}

void SwitcherFrameRate::rateToString(int frames, QString& text) const
{
    // The frames are padded to two digits because stringToRate reads them as hundredths: 30 frames
    // at 25 give "1:05", which reads back as 30.
    text = QStringLiteral("%L1:%L2").arg(frames / m_frameRate).arg(frames % m_frameRate, 2, 10, QLatin1Char('0'));
}

int SwitcherFrameRate::stringToRate(const QString& text) const
{
    // Reads the text as the number seconds * 100 + frames, whichever separator was typed, and
    // splits it at the end. The C locale keeps the result independent of the interface language's
    // decimal sign.
    QString t = text;
    t.replace(QLatin1Char(':'), QLatin1Char('.'));
    const QLocale c = QLocale::c();
    bool ok = false;
    long long n = 0;
    if (t.contains(QLatin1Char('.'))) {
        double d = c.toDouble(t, &ok);
        if (!ok || !std::isfinite(d))
            d = 0;
        // Far beyond the limit either way: keep the product inside a 64-bit integer.
        d = std::max(-1e12, std::min(1e12, d));
        // Adding 0.5 rounds to the nearest frame. 0.29 * 100 is slightly below 29 in binary and
        // would otherwise be cut to 28.
        n = static_cast<long long>(d * 100 + 0.5);
    } else {
        n = c.toLongLong(t, &ok);
        if (!ok)
            n = 0;
        // The same bound as in the branch above: 1e12 seconds, times 100.
        n = std::max(-100000000000000LL, std::min(100000000000000LL, n));
    }
    // Swaps the 100 units per second for the real rate. At 25, "1:05" gives n = 105 and 105 + 1 *
    // (25 - 100) = 30 frames; "999" gives 999 - 9 * 75 = 324, which is then limited to 250.
    const long long frames = n + (n / 100) * (m_frameRate - 100);
    return static_cast<int>(std::max(0LL, std::min(250LL, frames)));
}

const QString& SwitcherFrameRate::typedRatePattern()
{
    static const QString pattern(QStringLiteral("-?([0-9]{1,6})?([:.][0-9]{0,2})?"));
    return pattern;
}

// Searched from the top by code, so the order of rows carries no meaning. For interlaced rows the
// rate counts fields. A suffix brings its own leading space, because modeName joins the parts
// without one.
const VideoModeNameRow kNameList[30] = {
    {VynFourCC("ntsc"), {QStringLiteral("525i"), 59.94, QStringLiteral(" NTSC 4:3")}},
    {VynFourCC("ntsA"), {QStringLiteral("525i"), 59.94, QStringLiteral(" NTSC 16:9")}},
    {VynFourCC("pall"), {QStringLiteral("625i"), 50, QStringLiteral(" PAL 4:3")}},
    {VynFourCC("palA"), {QStringLiteral("625i"), 50, QStringLiteral(" PAL 16:9")}},
    {VynFourCC("72p0"), {QStringLiteral("720p"), 50, QString()}},
    {VynFourCC("72p9"), {QStringLiteral("720p"), 59.94, QString()}},
    {VynFourCC("72p6"), {QStringLiteral("720p"), 60, QString()}},
    {VynFourCC("10i0"), {QStringLiteral("1080i"), 50, QString()}},
    {VynFourCC("10i9"), {QStringLiteral("1080i"), 59.94, QString()}},
    {VynFourCC("10i6"), {QStringLiteral("1080i"), 60, QString()}},
    {VynFourCC("10p3"), {QStringLiteral("1080p"), 23.98, QString()}},
    {VynFourCC("10p4"), {QStringLiteral("1080p"), 24, QString()}},
    {VynFourCC("10p5"), {QStringLiteral("1080p"), 25, QString()}},
    {VynFourCC("10p7"), {QStringLiteral("1080p"), 29.97, QString()}},
    {VynFourCC("10pt"), {QStringLiteral("1080p"), 30, QString()}},
    {VynFourCC("10p0"), {QStringLiteral("1080p"), 50, QString()}},
    {VynFourCC("10p9"), {QStringLiteral("1080p"), 59.94, QString()}},
    {VynFourCC("10ps"), {QStringLiteral("1080p"), 60, QString()}},
    {VynFourCC("4H23"), {QStringLiteral("2160p"), 23.98, QString()}},
    {VynFourCC("4H24"), {QStringLiteral("2160p"), 24, QString()}},
    {VynFourCC("4H25"), {QStringLiteral("2160p"), 25, QString()}},
    {VynFourCC("4H29"), {QStringLiteral("2160p"), 29.97, QString()}},
    {VynFourCC("4H50"), {QStringLiteral("2160p"), 50, QString()}},
    {VynFourCC("4H59"), {QStringLiteral("2160p"), 59.94, QString()}},
    {VynFourCC("8H23"), {QStringLiteral("4320p"), 23.98, QString()}},
    {VynFourCC("8H24"), {QStringLiteral("4320p"), 24, QString()}},
    {VynFourCC("8H25"), {QStringLiteral("4320p"), 25, QString()}},
    {VynFourCC("8H29"), {QStringLiteral("4320p"), 29.97, QString()}},
    {VynFourCC("8H50"), {QStringLiteral("4320p"), 50, QString()}},
    {VynFourCC("8H59"), {QStringLiteral("4320p"), 59.94, QString()}},
};

QString VideoModeName::modeName() const
{
    const QLocale locale;
    const QLocale::Language language = locale.language();
    QLocale numbers = locale;
    // These four languages get the rate in US form, "1080p59.94", with a decimal point instead of
    // their own comma.
    if (language == QLocale::French || language == QLocale::Italian || language == QLocale::Portuguese ||
        language == QLocale::Turkish) {
        numbers = QLocale(QLocale::English, QLocale::UnitedStates);
        numbers.setNumberOptions(QLocale::OmitGroupSeparator);
    }
    // German and Russian put a slash between format and rate, and keep their own decimal comma:
    // "1080p/59,94".
    const bool slash = language == QLocale::German || language == QLocale::Russian;
    // Six significant digits keep 59.94 whole and print 50 without decimals.
    return prefix + (slash ? QStringLiteral("/") : QString()) + numbers.toString(rate, 'g', 6) + suffix;
}

bool VideoModeNameLookup(uint32_t mode, QString& name)
{
    for (const VideoModeNameRow& row : kNameList)
        if (row.mode == mode) {
            name = row.name.modeName();
            return true;
        }
    return false;
}

QString VideoModeNameLookup(uint32_t mode)
{
    QString name;
    return VideoModeNameLookup(mode, name) ? name : QStringLiteral("UNKNOWN");
}
