/*
 * Turns the reported band settings into filter coefficients and samples their combined response.
 * Reports do no arithmetic: they set bits in m_dirty and emit graphChanged. generatePath then
 * recomputes the marked bands, clears the mask and walks the x axis, asking magnitudeAt for each
 * sample. magnitudeAt reads the stored coefficients as they are, so after a report it is current
 * only once generatePath or calculateBandConstants has run.
 */
#include "VeltrixEqualizerGraph.h"

#include "UiMixerItemRenderUtil.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

// Each band starts with this set. Since m_dirty starts with every bit on, the first generatePath
// replaces it before sampling.
const VeltrixEqCoefficients VeltrixEqualizerGraph::kEqualiserOffCoefficients = {524288.0, 0, 0, 0, 0, 0};
const double VeltrixEqualizerGraph::kNotchFilterGain = 0.22387211385683395; // 10^(-13/20)

namespace {

constexpr double kSampleRate = 48000;
constexpr double kPi = 3.14159265358979323846;
constexpr double kScale = 524288.0; // 2^19: the switcher's 2.19 fixed-point coefficients

// Rounded half away from zero into 32 bits; absurd values saturate.
int64_t toFixed(double v)
{
    // 1.5 becomes 786432. NaN counts as 0, because its conversion to an integer is undefined.
    const double r = std::round(v * kScale);
    if (std::isnan(r))
        return 0;
    return int64_t(qBound(-2147483648.0, r, 2147483647.0));
}

double finiteOr(double v, double fallback) { return std::isfinite(v) ? v : fallback; }

} // namespace

VeltrixEqualizerGraph::VeltrixEqualizerGraph(QWidget* parent) : QWidget(parent)
{
    for (int i = 0; i < kBandCount; ++i) {
        Band& b = m_bands[size_t(i)];
        b.coefficients = kEqualiserOffCoefficients;
        // The signals do not say which band sent them, so each band's lambda carries its own
        // index.
        auto mark = [this, i] { onUpdateBandConstants(i); };
        // Queued even on the main thread: a replay marks the band on the next turn of the loop.
        connect(&b.wrapper, &APIVeltrixAudioEqualiserBand::gainChanged, this, mark, Qt::QueuedConnection);
        connect(&b.wrapper, &APIVeltrixAudioEqualiserBand::shapeChanged, this, mark, Qt::QueuedConnection);
        connect(&b.wrapper, &APIVeltrixAudioEqualiserBand::enabledChanged, this, mark, Qt::QueuedConnection);
        connect(&b.wrapper, &APIVeltrixAudioEqualiserBand::qFactorChanged, this, mark, Qt::QueuedConnection);
        connect(&b.wrapper, &APIVeltrixAudioEqualiserBand::frequencyChanged, this, mark, Qt::QueuedConnection);
    }
    // Make-up gain is part of every band's coefficients, so a change to it marks them all.
    connect(&m_equaliser, &APIVeltrixAudioEqualiser::enabledChanged, this, &VeltrixEqualizerGraph::onUpdateAllBandConstants);
    connect(&m_equaliser, &APIVeltrixAudioEqualiser::makeUpGainChanged, this,
            &VeltrixEqualizerGraph::onUpdateAllBandConstants);
}

VeltrixEqualizerGraph::~VeltrixEqualizerGraph()
{
    for (Band& b : m_bands)
        b.wrapper.setInterface(nullptr);
    m_equaliser.setInterface(nullptr);
}

void VeltrixEqualizerGraph::setInterface(IVynSwitcherVeltrixAudioEqualizer* equaliser)
{
    if (!equaliser) {
        for (Band& b : m_bands)
            b.wrapper.setInterface(nullptr);
        m_equaliser.setInterface(nullptr);
        m_equaliser.flush();
        return;
    }
    m_equaliser.setInterface(equaliser);
    IVynSwitcherVeltrixAudioEqualizerBandIterator* it = nullptr;
    int bound = 0;
    if (equaliser->CreateIterator(IID_IVynSwitcherVeltrixAudioEqualizerBandIterator, reinterpret_cast<void**>(&it)) == S_OK &&
        it) {
        for (; bound < kBandCount; ++bound) {
            IVynSwitcherVeltrixAudioEqualizerBand* band = nullptr;
            if (it->Next(&band) != S_OK || !band)
                break;
            // Bands are numbered by the order in which the iterator hands them out.
            m_bands[size_t(bound)].wrapper.setInterface(band);
            m_bands[size_t(bound)].wrapper.flush();
            band->Release();
        }
        it->Release();
    }
    for (int i = bound; i < kBandCount; ++i)
        m_bands[size_t(i)].wrapper.setInterface(nullptr); // left from an equaliser with more bands
    // Flushed last, when each slot holds its new band or none, so a redraw set off here does not
    // mix two equalisers.
    m_equaliser.flush();
}

void VeltrixEqualizerGraph::onUpdateBandConstants(int bandIndex)
{
    // Shifting a 32-bit value by 32 or more is undefined, hence the bound. graphChanged goes out
    // even for an index outside it.
    if (bandIndex >= 0 && bandIndex < 32)
        m_dirty |= 1u << bandIndex;
    emit graphChanged();
}

void VeltrixEqualizerGraph::onUpdateAllBandConstants()
{
    m_dirty = 0xFFFFFFFFu;
    emit graphChanged();
}

// Recomputes one band whether or not it is marked, and leaves its dirty bit alone. The equaliser's
// own enabled state is not consulted, so the curve keeps its shape while the equaliser is off.
void VeltrixEqualizerGraph::calculateBandConstants(int index)
{
    if (index < 0 || index >= kBandCount)
        return;
    ++m_recomputes;
    Band& band = m_bands[size_t(index)];
    double makeUp = 0;
    m_equaliser.getMakeUpGain(makeUp);
    double gain = 0;
    unsigned shape = 0;
    bool enabled = false;
    double q = 1;
    unsigned frequency = 0;
    band.wrapper.getGain(gain);
    band.wrapper.getShape(shape);
    band.wrapper.getEnabled(enabled);
    band.wrapper.getQFactor(q);
    band.wrapper.getFrequency(frequency);
    // Reports that make no sense still give a drawable band.
    makeUp = qBound(-100.0, finiteOr(makeUp, 0), 100.0);
    gain = qBound(-100.0, finiteOr(gain, 0), 100.0);
    // The lower bound keeps the division by twice q away from zero.
    q = qBound(0.01, finiteOr(q, 1), 1000.0);

    VeltrixEqCoefficients& c = band.coefficients;
    c = kEqualiserOffCoefficients;
    // Stored before the early returns, because generatePath places a sample target for disabled
    // bands too.
    band.frequency = frequency;
    // The sixth root of the linear make-up gain, since magnitudeAt multiplies six bands: +12 dB
    // gives 1.2589 per band, and 1.2589 to the sixth power is about 3.98, which is +12 dB again.
    const double M = std::pow(std::pow(10.0, makeUp / 20), 1.0 / 6);
    const VeltrixEqCoefficients flat = {M, 0, 0, 0, 0, 0};
    // A disabled band still passes on its share of the make-up gain; with plain unity the total
    // would come out too low.
    if (!enabled) {
        c = flat;
        return;
    }
    const double w0 = frequency / kSampleRate * 2 * kPi;
    const double cs = std::cos(w0);
    const double s = std::sin(w0);
    // The square root of the linear gain: in the band-pass case the response at the centre is A /
    // (1 / A). For +6 dB, A is 1.4125 and the centre 1.995.
    double A = std::pow(10.0, gain / 40);
    double b0, b1, b2, a0, a1, a2;
    switch (shape) {
    case Notch:
    case BandPass: {
        double twoQ = 2 * q;
        // A notch ignores the reported gain and q. Its centre response is the square of
        // kNotchFilterGain, a cut of 26 dB.
        if (shape == Notch) {
            A = kNotchFilterGain;
            twoQ = 60;
        }
        const double alpha = s / twoQ;
        b0 = 1 + alpha * A;
        b1 = -2 * cs;
        b2 = 1 - alpha * A;
        a0 = 1 + alpha / A;
        a1 = -2 * cs;
        a2 = 1 - alpha / A;
        break;
    }
    case LowPass: {
        // 1.414 stands for twice a q of 0.707. Both pass filters use neither the band's gain nor
        // its q; the shelves use the gain but not the q.
        const double alpha = s / 1.414;
        b0 = b2 = (1 - cs) / 2;
        b1 = 1 - cs;
        a0 = 1 + alpha;
        a1 = -2 * cs;
        a2 = 1 - alpha;
        break;
    }
    case HighPass: {
        const double alpha = s / 1.414;
        b0 = b2 = (1 + cs) / 2;
        b1 = -(1 + cs);
        a0 = 1 + alpha;
        a1 = -2 * cs;
        a2 = 1 - alpha;
        break;
    }
    case LowShelf: {
        const double alpha = s / 1.414;
        const double k = 2 * std::sqrt(A) * alpha;
        b0 = A * ((A + 1) - (A - 1) * cs + k);
        b1 = 2 * A * ((A - 1) - (A + 1) * cs);
        b2 = A * ((A + 1) - (A - 1) * cs - k);
        a0 = (A + 1) + (A - 1) * cs + k;
        a1 = -2 * ((A - 1) + (A + 1) * cs);
        a2 = (A + 1) + (A - 1) * cs - k;
        break;
    }
    case HighShelf: {
        const double alpha = s / 1.414;
        const double k = 2 * std::sqrt(A) * alpha;
        b0 = A * ((A + 1) + (A - 1) * cs + k);
        b1 = -2 * A * ((A - 1) + (A + 1) * cs);
        b2 = A * ((A + 1) + (A - 1) * cs - k);
        a0 = (A + 1) - (A - 1) * cs + k;
        a1 = 2 * ((A - 1) - (A + 1) * cs);
        a2 = (A + 1) - (A - 1) * cs - k;
        break;
    }
    default:
        c = flat; // an unknown shape counts as a disabled band
        return;
    }
    // Dividing by a0 makes the last coefficient 1. The make-up share scales only the b terms, so
    // it cannot affect stability.
    c = {b0 * M / a0, b1 * M / a0, b2 * M / a0, -a2 / a0, -a1 / a0, 1.0};
    if (!std::isfinite(c.b0) || !std::isfinite(c.b1) || !std::isfinite(c.b2) || !std::isfinite(c.c3) ||
        !std::isfinite(c.c4)) {
        c = flat;
        return;
    }
    ensureEqStability(c);
}

// Keeps the filter's poles inside the unit circle, which needs |c3| below 1 and |c4| below 1 - c3.
// With c3 = 0.5 and c4 = 0.6 the last test fails, and c4 becomes 262143 / 524288, just under 0.5.
void VeltrixEqualizerGraph::ensureEqStability(VeltrixEqCoefficients& c)
{
    // All three tests use the rounded values as they were before any limit.
    const int64_t r4 = toFixed(c.c4);
    const int64_t r3 = toFixed(c.c3);
    const int64_t a4 = r4 < 0 ? -r4 : r4;
    const int64_t a3 = r3 < 0 ? -r3 : r3;
    if (a4 >= (int64_t(1) << 20))
        c.c4 = 0xFFFFF / kScale;
    if (a3 >= (int64_t(1) << 19))
        c.c3 = 0x7FFFF / kScale;
    if (!(a4 - (int64_t(1) << 19) < -r3))
        c.c4 = double(0x7FFFF - a3) / kScale;
}

double VeltrixEqualizerGraph::magnitudeAt(double hz) const
{
    // The squared magnitude is worked out from sin² of half the angular frequency, without complex
    // numbers. For a flat band n is M² / 4 and d is 1 / 4 at any frequency, so the band
    // contributes exactly M.
    const double sn = std::sin(kPi * hz / kSampleRate);
    const double phi = sn * sn;
    double m = 1;
    for (const Band& band : m_bands) {
        const VeltrixEqCoefficients& k = band.coefficients;
        const double sb = (k.b0 + k.b1 + k.b2) / 2;
        const double n = sb * sb - phi * (k.b1 * (k.b0 + k.b2) + 4 * k.b0 * k.b2 * (1 - phi));
        const double sa = (1 - k.c3 - k.c4) / 2;
        const double d = sa * sa - phi * (-4 * k.c3 * (1 - phi) - (1 - k.c3) * k.c4);
        // A denominator near zero would blow up; the band then counts as a magnitude of 99.
        const double squared = std::fabs(d) > 1e-20 ? std::fabs(n / d) : 9801;
        m *= std::sqrt(squared);
    }
    return m;
}

void VeltrixEqualizerGraph::generatePath(QVector<QPointF>& points, const QRect& rect, int step, int divisions)
{
    // Waiting until here means that a burst of reports costs one recomputation per marked band.
    for (int i = 0; i < kBandCount; ++i)
        if (m_dirty & (1u << i))
            calculateBandConstants(i);
    m_dirty = 0;

    step = std::max(step, 1);
    divisions = std::max(divisions, 1);
    const double left = rect.left();
    const double right = rect.right();
    const double yTop = rect.top() + 0.5;
    const double yBottom = rect.bottom() - 0.5;
    const double yCentre = (yTop + yBottom) / 2;
    const double W = rect.right() - rect.left() + 1;
    // A division stands for 5 dB: a height of 160 pixels with 8 divisions gives 4 pixels per dB.
    const double perDB = double(rect.bottom() - rect.top() + 1) / divisions / 5;

    std::array<double, kBandCount> offsets;
    for (int i = 0; i < kBandCount; ++i)
        offsets[size_t(i)] = UiMixerItemRenderUtil::XOffFromHz(m_bands[size_t(i)].frequency, W);
    // Bands may be in any frequency order, while the walk below moves through its targets from
    // left to right.
    std::sort(offsets.begin(), offsets.end());
    size_t targetIndex = 0;
    double target = offsets[0];

    // Points are appended and the vector is not cleared, so the caller passes an empty one.
    points.append(QPointF(left, yCentre));
    double x = left;
    bool sampled = false;
    double previous = 0;
    for (;;) {
        double offset = x - left;
        // A step that jumps past a band's centre is pulled back onto it: a target of 51.3 reached
        // at 51.5 is sampled at 51.3. Requiring the previous sample to lie before the target keeps
        // x moving forward, also when two bands share a frequency.
        if (offset > target) {
            if (sampled && previous < target) {
                offset = target;
                x = left + target;
            }
            if (targetIndex + 1 < offsets.size())
                target = offsets[++targetIndex];
        }
        const double m = magnitudeAt(UiMixerItemRenderUtil::HzFromXOff(offset, W));
        // The floor of -99 dB avoids the logarithm of zero.
        const double level = m > 1.1220185e-5 ? 20 * std::log10(m) : -99;
        double y = yCentre - level * perDB;
        if (y < yTop)
            y = yTop;
        if (y > yBottom)
            y = yBottom;
        points.append(QPointF(x, y));
        previous = offset;
        sampled = true;
        if (x >= right)
            break;
        // Within four steps of the current target the walk slows down: a step of 2 becomes 0.5
        // from 8 pixels away.
        const double next = std::fabs(offset - target) > 4.0 * step ? step : step / 4.0;
        x = std::min(right, x + next);
    }
    points.append(QPointF(right, yCentre));
}
