/*
 * Computes and paints the level curve from values read through four wrappers. setInterface asks
 * the processor for its stages, hands them to the wrappers and flushes them; the wrappers' change
 * signals all end in graphChanged, so whoever paints the curve knows to call draw again. draw
 * keeps no state between calls: it reads the wrappers, draws the threshold markers, then walks the
 * rectangle from left to right, passing each input level through expander, compressor, limiter and
 * make-up gain in that order.
 */
#include "VeltrixDynamicsGraph.h"

#include "ColourPalette.h"

#include <algorithm>
#include <cmath>

namespace {

// Reports that make no sense keep the stated default instead of poisoning the curve.
double finiteOr(double v, double fallback) { return std::isfinite(v) ? v : fallback; }

// Converting a double outside the range of int is undefined, so the value is bounded first;
// thresholds reach this unclamped.
int truncated(double v) { return int(std::trunc(qBound(-1e9, v, 1e9))); }

} // namespace

VeltrixDynamicsGraph::VeltrixDynamicsGraph(QWidget* parent) : QWidget(parent)
{
    auto changed = &VeltrixDynamicsGraph::onInputChanged;
    connect(&m_compressor, &APIVeltrixAudioCompressor::thresholdChanged, this, changed);
    connect(&m_compressor, &APIVeltrixAudioCompressor::enabledChanged, this, changed);
    connect(&m_compressor, &APIVeltrixAudioCompressor::ratioChanged, this, changed);
    connect(&m_expander, &APIVeltrixAudioExpander::thresholdChanged, this, changed);
    connect(&m_expander, &APIVeltrixAudioExpander::gateModeChanged, this, changed);
    connect(&m_expander, &APIVeltrixAudioExpander::enabledChanged, this, changed);
    connect(&m_expander, &APIVeltrixAudioExpander::ratioChanged, this, changed);
    connect(&m_expander, &APIVeltrixAudioExpander::rangeChanged, this, changed);
    connect(&m_limiter, &APIVeltrixAudioLimiter::thresholdChanged, this, changed);
    connect(&m_limiter, &APIVeltrixAudioLimiter::enabledChanged, this, changed);
    connect(&m_dynamics, &APIVeltrixAudioDynamics::makeUpGainChanged, this, changed);
}

VeltrixDynamicsGraph::~VeltrixDynamicsGraph()
{
    // Unbinds while all four wrappers and the widget are still whole.
    m_dynamics.setInterface(nullptr);
    m_compressor.setInterface(nullptr);
    m_expander.setInterface(nullptr);
    m_limiter.setInterface(nullptr);
}

void VeltrixDynamicsGraph::onInputChanged() { emit graphChanged(); }

void VeltrixDynamicsGraph::setInterface(IVynSwitcherVeltrixAudioDynamicsProcessor* processor)
{
    if (!processor) {
        m_dynamics.setInterface(nullptr);
        m_compressor.setInterface(nullptr);
        m_expander.setInterface(nullptr);
        m_limiter.setInterface(nullptr);
        return;
    }
    IVynSwitcherVeltrixAudioCompressor* compressor = nullptr;
    IVynSwitcherVeltrixAudioExpander* expander = nullptr;
    IVynSwitcherVeltrixAudioLimiter* limiter = nullptr;
    // A stage the processor refuses becomes null, which unbinds its wrapper below and skips its
    // Release.
    if (processor->GetProcessor(IID_IVynSwitcherVeltrixAudioCompressor, reinterpret_cast<void**>(&compressor)) != S_OK)
        compressor = nullptr;
    if (processor->GetProcessor(IID_IVynSwitcherVeltrixAudioExpander, reinterpret_cast<void**>(&expander)) != S_OK)
        expander = nullptr;
    if (processor->GetProcessor(IID_IVynSwitcherVeltrixAudioLimiter, reinterpret_cast<void**>(&limiter)) != S_OK)
        limiter = nullptr;
    // All four wrappers are bound before the first flush, so a redraw set off by one flush finds
    // none still on the previous processor.
    m_dynamics.setInterface(processor);
    m_compressor.setInterface(compressor);
    m_expander.setInterface(expander);
    m_limiter.setInterface(limiter);
    m_dynamics.flush();
    m_compressor.flush();
    m_expander.flush();
    m_limiter.flush();
    // Ends the local references that GetProcessor returned, after the wrappers have been given the
    // pointers.
    if (compressor)
        compressor->Release();
    if (expander)
        expander->Release();
    if (limiter)
        limiter->Release();
}

void VeltrixDynamicsGraph::draw(QPainter& painter, const QRect& rect, int step)
{
    // With a step of 0 the sampling loop would never reach the right edge.
    step = std::max(step, 1);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setBrush(Qt::NoBrush);

    const int left = rect.left(), right = rect.right(), top = rect.top(), bottom = rect.bottom();
    double makeUp = 0;
    m_dynamics.getMakeupGain(makeUp);
    // Make-up gain in curve units: +6 dB adds 0.06.
    const double mk = qBound(-100.0, finiteOr(makeUp, 0), 100.0) / 100;

    bool expanderOn = false, compressorOn = false, limiterOn = false;
    m_expander.getEnabled(expanderOn);
    m_compressor.getEnabled(compressorOn);
    m_limiter.getEnabled(limiterOn);

    // Thresholds in curve units: -40 dB gives 0.6, a marker at x = 120 when left is 0 and right is
    // 200. The fallback of 1.0 dB gives 1.01, just above the scale.
    double tE = 1, tC = 1, tL = 1;
    if (expanderOn) {
        double t = 1.0;
        m_expander.getThreshold(t);
        tE = (finiteOr(t, 1.0) + 100) / 100;
        painter.setPen(ColourPalette::kTeal);
        const int x = truncated(tE * (right - left) + left);
        painter.drawLine(QPoint(x, bottom), QPoint(x, top + 2));
    }
    if (compressorOn) {
        double t = 1.0;
        m_compressor.getThreshold(t);
        tC = (finiteOr(t, 1.0) + 100) / 100;
        painter.setPen(ColourPalette::kSeascapeBlue);
        const int x = truncated(tC * (right - left) + left);
        painter.drawLine(QPoint(x, bottom), QPoint(x, top + 2));
    }
    if (limiterOn) {
        double t = 1.0;
        m_limiter.getThreshold(t);
        tL = (finiteOr(t, 1.0) + 100) / 100;
        painter.setPen(ColourPalette::kAzureBlue);
        // The make-up gain is added because the curve gets it after limiting; the line then meets
        // the curve's plateau. A -10 dB threshold with +6 dB make-up lies at 0.96.
        const int y = truncated((top + 2 - bottom) * std::min(1.0, tL + mk) + bottom);
        painter.drawLine(QPoint(left, y), QPoint(right, y));
    }
    if (!expanderOn && !compressorOn && !limiterOn) {
        painter.restore();
        return;
    }

    bool gate = false;
    double rE = 0, range = 0, rC = 1;
    m_expander.getGateMode(gate);
    m_expander.getRatio(rE);
    m_expander.getRange(range);
    m_compressor.getRatio(rC);
    rE = finiteOr(rE, 0);
    const double rg = finiteOr(range, 0) / 100;
    rC = finiteOr(rC, 1);
    if (rC == 0)
        rC = 1; // a zero ratio would divide by zero: no compression
    // Gate mode overrides the reported ratio: below the threshold the output drops 4 dB further
    // for each dB of input, until the range is used up.
    if (gate)
        rE = 5;

    const double W = right - left + 1;
    const double yTop = top + 1;
    const double H = bottom - yTop;
    double previousIn = 0, previousOut = 0;
    // The last step is cut short so that a sample falls exactly on the right edge.
    for (int x = left;; x = std::min(x + step, right)) {
        const double in = (x - left) / W;
        double out = in;
        if (expanderOn) {
            // With a threshold of 0.6, ratio 5 and range 0.3, an input of 0.55 loses 0.2 and comes
            // out at 0.35, while 0.5 would lose 0.4 but is held to 0.3 and comes out at 0.2.
            const double reduction = in <= tE ? std::min((rE - 1) * (tE - in), rg) : 0.0;
            out = in - reduction;
        }
        // Works on the expander's output, not on the input: with threshold 0.6 and ratio 2, 0.8
        // becomes 0.7.
        if (compressorOn && out > tC)
            out = (out - tC) / rC + tC;
        if (limiterOn && out >= tL)
            out = tL;
        out += mk;
        if (out >= 0) {
            // The first sample has no predecessor and starts from its own level. Levels below 0
            // are not drawn, but they are remembered, so the next visible segment rises from the
            // bottom edge.
            const double s = in == 0 ? out : previousOut;
            QColor colour = ColourPalette::kLime;
            // Red needs both ends at the top; the segment that climbs to 0 dB stays lime.
            if (out >= 1) {
                out = 1;
                if (s >= 1)
                    colour = ColourPalette::kRed;
            }
            QPen pen(colour);
            pen.setWidthF(1.1);
            painter.setPen(pen);
            painter.drawLine(QPointF(previousIn * W + left, s < 0 ? bottom : (1 - s) * H + yTop),
                             QPointF(in * W + left, (1 - out) * H + yTop));
        }
        previousIn = in;
        previousOut = out;
        if (x >= right)
            break;
    }
    painter.restore();
}
