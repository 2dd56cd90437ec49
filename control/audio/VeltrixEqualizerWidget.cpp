/*
 * Paints the equaliser editor and turns handle drags into gain and frequency settings. The grid
 * comes from a cached pixmap, the curve from the graph object, and the handles from this widget's
 * own band wrappers. Data runs in a circle: a drag writes to a band through its wrapper, and a
 * handle moves only when the gain or frequency slot receives a report. m_handles therefore shows
 * what was reported, not where the pointer is.
 */
#include "VeltrixEqualizerWidget.h"

#include "ColourPalette.h"
#include "SliderHandleGrab.h"
#include "SwitcherFont.h"
#include "UiMixerItemRenderUtil.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include <cmath>

namespace {

struct FrequencyLine {
    int hz;
    const char* label;
};
// The first five are shown on narrow grids.
const FrequencyLine kFrequencyLines[] = {{62, "62"},   {250, "250"}, {1000, "1K"}, {4000, "4K"}, {16000, "16K"},
                                         {31, "31"},   {125, "125"}, {500, "500"}, {2000, "2K"}, {8000, "8K"}};

QPoint rounded(const QPointF& p) { return QPoint(int(std::lround(p.x())), int(std::lround(p.y()))); }

} // namespace

VeltrixEqualizerWidget::VeltrixEqualizerWidget(const QMargins& margins, int labelOffset, int columnLegendOffset,
                                               VeltrixEqualizerGraph* graph, QWidget* parent)
    : VeltrixGraphBase(parent), m_graph(graph), m_margins(margins), m_labelOffset(labelOffset),
      m_columnLegendOffset(columnLegendOffset)
{
    connect(&m_equaliser, &APIVeltrixAudioEqualiser::enabledChanged, this, &VeltrixEqualizerWidget::onEnabledChanged);
    // Without a graph no curve is painted; grid and handles work as usual.
    if (graph)
        connect(graph, &VeltrixEqualizerGraph::graphChanged, this, &VeltrixEqualizerWidget::onGraphChanged);
    for (int i = 0; i < 6; ++i) {
        APIVeltrixAudioEqualiserBand* b = &m_bands[size_t(i)];
        // Queued, so reports raised while setInterface is still binding bands are handled after it
        // has finished.
        connect(b, &APIVeltrixAudioEqualiserBand::gainChanged, this, [this, i](double g) { onBandGainChanged(i, g); },
                Qt::QueuedConnection);
        connect(b, &APIVeltrixAudioEqualiserBand::frequencyChanged, this,
                [this, i](uint32_t f) { onBandFrequencyChanged(i, f); }, Qt::QueuedConnection);
        connect(b, &APIVeltrixAudioEqualiserBand::enabledChanged, this, [this] { update(); }, Qt::QueuedConnection);
    }
}

VeltrixEqualizerWidget::~VeltrixEqualizerWidget()
{
    for (auto& b : m_bands)
        b.setInterface(nullptr);
    m_equaliser.setInterface(nullptr);
}

// Takes only the raw interface out of the given wrapper and binds its own wrappers to it. A null
// or unbound argument leaves this widget unbound.
void VeltrixEqualizerWidget::setInterface(APIVeltrixAudioEqualiser* equaliser)
{
    IVynSwitcherVeltrixAudioEqualizer* eq = equaliser ? equaliser->getInterface() : nullptr;
    // The bands of an earlier equaliser go, whatever the new one has.
    for (auto& b : m_bands)
        b.setInterface(nullptr);
    m_equaliser.setInterface(eq);
    if (!eq)
        return;
    IVynSwitcherVeltrixAudioEqualizerBandIterator* it = nullptr;
    if (eq->CreateIterator(IID_IVynSwitcherVeltrixAudioEqualizerBandIterator, reinterpret_cast<void**>(&it)) == S_OK && it) {
        for (size_t i = 0; i < m_bands.size(); ++i) {
            IVynSwitcherVeltrixAudioEqualizerBand* band = nullptr;
            // With fewer than six bands, the remaining wrappers stay unbound and get no handle.
            if (it->Next(&band) != S_OK || !band)
                break;
            m_bands[i].setInterface(band);
            m_bands[i].flush();
            band->Release();
        }
        it->Release();
    }
    m_equaliser.flush();
}

QRect VeltrixEqualizerWidget::GetGridDRect() const
{
    // Both corners belong to the rectangle: a width of 400 with margins of 20 runs from 20 to 379,
    // which is 360 pixels.
    return QRect(QPoint(m_margins.left(), m_margins.top()),
                 QPoint(width() - 1 - m_margins.right(), height() - 1 - m_margins.bottom()));
}
// The distance between the edge pixels, one less than the grid's pixel count, so an offset equal
// to it lands on the right edge.
int VeltrixEqualizerWidget::axisWidth() const { return (width() - 1) - m_margins.left() - m_margins.right(); }
int VeltrixEqualizerWidget::gridHeight() const { return (height() - 1) - m_margins.top() - m_margins.bottom(); }

double VeltrixEqualizerWidget::XOffFromHz(double hz) const { return UiMixerItemRenderUtil::XOffFromHz(hz, axisWidth()); }
double VeltrixEqualizerWidget::HzFromXOff(double x) const { return UiMixerItemRenderUtil::HzFromXOff(x, axisWidth()); }

// The grid's height spans 40 dB with 0 dB in the middle. With a height of 200 and a top margin of
// 10, +10 dB gives 10 + 100 - 50 = 60.
int VeltrixEqualizerWidget::YOffFromGain(double gain) const
{
    const int a = gridHeight();
    return m_margins.top() + a / 2 - int(std::trunc(a * gain / 40));
}

// The offset counts from the top of the grid, without the margin that YOffFromGain includes: at a
// height of 200, an offset of 50 gives +10 dB.
double VeltrixEqualizerWidget::GainFromYOff(int yOffset) const
{
    const int a = gridHeight();
    if (a <= 0)
        return 0;
    return double((a - yOffset) - a / 2) * 40 / a;
}

void VeltrixEqualizerWidget::onBandGainChanged(int bandIndex, double gain)
{
    if (bandIndex < 0 || bandIndex >= 6)
        return;
    // A report beyond the grid keeps its handle on the grid's edge.
    gain = std::isnan(gain) ? 0.0 : qBound(-20.0, gain, 20.0);
    // Gain sets only the y of a handle and frequency only the x, so the two reports may arrive in
    // any order.
    m_handles[size_t(bandIndex)].setY(YOffFromGain(gain));
    update();
}

void VeltrixEqualizerWidget::onBandFrequencyChanged(int bandIndex, uint32_t frequency)
{
    if (bandIndex < 0 || bandIndex >= 6)
        return;
    // Held to the ends of the axis, so a band outside it keeps its handle on the grid's edge.
    const double hz = qBound(20.0, double(frequency), 19000.0);
    m_handles[size_t(bandIndex)].setX(int(std::trunc(XOffFromHz(hz) + m_margins.left())));
    update();
}

void VeltrixEqualizerWidget::onEnabledChanged(bool) { update(); }
void VeltrixEqualizerWidget::onGraphChanged() { update(); }

// Leaves the handle where it is; the gain report moves it.
void VeltrixEqualizerWidget::UpdateBandGain(int band, double gain)
{
    if (band >= 0 && band < 6)
        m_bands[size_t(band)].setGain(gain);
}

// Sends a frequency and, near either end of the band's current range, first tries to move to the
// neighbouring range. With a minimum of 500, a request for 530 lies below 540 and selects the next
// lower range. A call moves by at most one range. If the range, its limits or the supported set
// cannot be read, nothing is sent.
void VeltrixEqualizerWidget::UpdateBandFrequency(int band, uint32_t f)
{
    if (band < 0 || band >= 6)
        return;
    APIVeltrixAudioEqualiserBand& b = m_bands[size_t(band)];
    unsigned range = 0, minimum = 0, maximum = 0, supported = 0;
    if (!b.getFrequencyRange(range) || !b.getFrequencyRangeMinMax(range, minimum, maximum) ||
        !b.getSupportedFrequencyRanges(supported))
        return;
    unsigned target = 0;
    // Compared as doubles, because subtracting 40 from a small unsigned maximum would wrap around.
    if (double(f) < double(minimum) + 40) {
        switch (range) {
        case MidLow: target = Low; break;
        case MidHigh: target = MidLow; break;
        case High: target = MidHigh; break;
        default: break;
        }
    } else if (double(f) > double(maximum) - 40) {
        switch (range) {
        case Low: target = MidLow; break;
        case MidLow: target = MidHigh; break;
        case MidHigh: target = High; break;
        default: break;
        }
    }
    // A target of 0 means no neighbour on that side. The range goes out before the frequency, so
    // the frequency meets the range it was chosen for; it is sent even when the range stays.
    if (target && (supported & target))
        b.setFrequencyRange(target);
    b.setFrequency(f);
}

// Rows are 5 dB apart and odd ones stay blank: row 0 is +20, row 2 is +10, row 4 is 0 and row 8 is
// -20.
QString VeltrixEqualizerWidget::YLegend(int row)
{
    if (row % 2 != 0)
        return QString();
    if (row < 4)
        return QStringLiteral("+") + QString::number(20 - 5 * row);
    if (row == 4)
        return QStringLiteral("0");
    return QStringLiteral("-") + QString::number(5 * row - 20);
}

void VeltrixEqualizerWidget::DrawTextString(QPainter* painter, const QString& text, const QFont& font,
                                            const QColor& colour, Qt::Alignment alignment, const QPoint& point)
{
    DrawString(painter, text, font, colour, alignment, point, Qt::ElideNone);
}

// The colour applies to the line alone; the label uses m_legend and the painter's current font.
void VeltrixEqualizerWidget::DrawXGridLineAt(QPainter* painter, int x, int top, int bottom, const QColor& colour,
                                             const QString& label, int offset)
{
    painter->fillRect(QRect(QPoint(x, top), QPoint(x, bottom)), colour);
    if (!label.isEmpty())
        DrawTextString(painter, label, painter->font(), m_legend, Qt::AlignLeft | Qt::AlignTop,
                       QPoint(x - offset, bottom + 2 * offset));
}

QVector<int> VeltrixEqualizerWidget::frequencyLines() const
{
    // buildGridCache has the same limit of 420 and the same counts; change them together, or this
    // list stops matching the painted lines.
    const int count = GetGridDRect().width() < 420 ? 5 : 10;
    QVector<int> lines;
    for (int i = 0; i < count; ++i)
        lines.push_back(kFrequencyLines[i].hz);
    return lines;
}

void VeltrixEqualizerWidget::buildGridCache()
{
    const qreal ratio = devicePixelRatioF();
    // The grid is rebuilt only when the widget's size or the screen's pixel ratio has changed.
    if (!m_gridCache.isNull() && m_gridCache.size() == size() * ratio && m_gridCache.devicePixelRatio() == ratio)
        return;
    ++m_gridBuilds;
    m_gridCache = QPixmap(size() * ratio);
    m_gridCache.setDevicePixelRatio(ratio);
    m_gridCache.fill(Qt::transparent);
    // A painter cannot be opened on an empty pixmap.
    if (size().isEmpty())
        return;
    QPainter p(&m_gridCache);
    p.setFont(SwitcherFont(13, 1, false));
    setGridColours(ColourPalette::kWhaleGrey, ColourPalette::kMistGrey, ColourPalette::kMistGrey,
                   ColourPalette::kFoggyGrey);
    const QRect g = GetGridDRect();
    DrawGrid(&p, g, false, true, 0, (unsigned long)std::max(0, m_labelOffset));
    if (g.width() <= 0 || g.height() <= 0)
        return;
    const int count = g.width() < 420 ? 5 : 10;
    for (int i = 0; i < count; ++i) {
        const int x = int(std::trunc(XOffFromHz(kFrequencyLines[i].hz) + g.left()));
        DrawXGridLineAt(&p, x, g.top(), g.bottom(), m_line, QString::fromLatin1(kFrequencyLines[i].label), m_labelOffset);
    }
    QColor zero(255, 255, 255, 51);
    // The same row that YOffFromGain gives for 0 dB, so a handle at zero gain sits on this line.
    const int yc = (g.top() + g.bottom()) / 2;
    p.fillRect(QRect(QPoint(g.left(), yc), QPoint(g.right(), yc)), zero);
    DrawTextString(&p, tr("Hz"), p.font(), ColourPalette::kFoggyGrey, Qt::AlignLeft | Qt::AlignVCenter,
                   QPoint(g.left() - 5, g.bottom() + 2 * m_labelOffset));
}

void VeltrixEqualizerWidget::paintEvent(QPaintEvent*)
{
    buildGridCache();
    QPainter p(this);
    p.drawPixmap(0, 0, m_gridCache);

    bool enabled = false;
    m_equaliser.getEnabled(enabled);
    const QColor curve = enabled ? ColourPalette::kQzCyan : ColourPalette::kSmokeGrey;
    const QRect g = GetGridDRect();
    if (m_graph && g.width() > 0 && g.height() > 0) {
        QVector<QPointF> points;
        // Eight divisions of 5 dB make the 40 dB that YOffFromGain spreads over the grid. With
        // another count the curve and the handles would no longer share a scale.
        m_graph->generatePath(points, g.translated(1, 1), 2, 8);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(Qt::NoPen);
        p.setBrush(curve);
        p.setOpacity(0.1);
        // The outline starts and ends on the 0 dB line, so the fill covers the area between that
        // line and the curve.
        p.drawPolygon(points.constData(), points.size());
        p.setOpacity(1);
        p.setPen(curve);
        p.setBrush(Qt::NoBrush);
        // Leaves out the first and last points, which would draw vertical strokes at the grid's
        // edges.
        if (points.size() > 2)
            p.drawPolyline(points.constData() + 1, points.size() - 2);
    }

    const SwitcherFont numberFont(13, 2, false);
    for (int i = 0; i < 6; ++i) {
        if (!m_bands[size_t(i)].isBound())
            continue; // the equaliser has no such band: no handle
        bool bandEnabled = false;
        m_bands[size_t(i)].getEnabled(bandEnabled);
        // A handle looks active only when both its band and the whole equaliser are on.
        const bool active = bandEnabled && enabled;
        const QPoint h = m_handles[size_t(i)];
        const QPoint tl = rounded(QPointF(h.x() - 6.0, h.y() - 6.0));
        const QRect circle(tl, QSize(13, 13));
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(active ? ColourPalette::kAquamarine : ColourPalette::kSmokeGrey);
        p.setBrush(ColourPalette::kWhaleGrey);
        p.drawEllipse(QRectF(circle).adjusted(0.5, 0.5, -0.5, -0.5));
        DrawString(&p, QStringLiteral("%1").arg(i + 1), numberFont, ColourPalette::kWhite, Qt::AlignHCenter,
                   circle.adjusted(1, 1, -1, -1), Qt::ElideNone);
    }
}

void VeltrixEqualizerWidget::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint at = rounded(event->localPos());
    // Searched from the last band down, because painting goes upwards and the highest number lies
    // on top where handles overlap.
    for (int i = 5; i >= 0; --i) {
        if (!m_bands[size_t(i)].isBound())
            continue;
        const QPoint h = m_handles[size_t(i)];
        // The target is 16 pixels square, a little larger than the 13-pixel circle.
        if (QRect(QPoint(h.x() - 8, h.y() - 8), QPoint(h.x() + 7, h.y() + 7)).contains(at)) {
            m_dragged = i;
            m_dragStart = h;
            m_pressPoint = at;
            m_gainSent = false;
            m_frequencySent = false;
            m_pressGain = 0;
            m_pressFrequency = 0;
            // Kept so that a drag back to its start can restore the exact values, which pixel
            // positions could not reproduce.
            m_bands[size_t(i)].getGain(m_pressGain);
            m_bands[size_t(i)].getFrequency(m_pressFrequency);
            event->accept();
            return;
        }
    }
    m_dragged = -1;
}

void VeltrixEqualizerWidget::mouseMoveEvent(QMouseEvent* event)
{
    if (m_dragged < 0)
        return;
    // The handle moves by the pointer's movement since the press; each axis sends only once it has
    // moved, and back at its start it sends the band's value from the press again.
    const QRect g = GetGridDRect();
    const QPoint moved = rounded(event->localPos()) - m_pressPoint;
    // Measured from the position at the press and not from m_handles, which reports keep moving
    // during the drag; the movement would otherwise be counted twice. Clamping keeps the gain and
    // frequency within the grid's scales.
    const QPoint at = ClampedToRect(m_dragStart + moved, g);
    const int a = gridHeight();
    if (moved.y() != 0 && a > 0) {
        // The formula of GainFromYOff: at a height of 200, the top row gives (200 - 100) * 40 /
        // 200 = +20 dB.
        UpdateBandGain(m_dragged, double((a - (at.y() - g.top())) - a / 2) * 40 / a);
        m_gainSent = true;
    } else if (moved.y() == 0 && m_gainSent) {
        UpdateBandGain(m_dragged, m_pressGain);
        // Cleared so that the value from the press is sent once, not on every further move along
        // the other axis.
        m_gainSent = false;
    }
    if (moved.x() != 0) {
        // The frequency is cut to whole hertz.
        UpdateBandFrequency(m_dragged, uint32_t(std::trunc(HzFromXOff(at.x() - g.left()))));
        m_frequencySent = true;
    } else if (m_frequencySent) {
        UpdateBandFrequency(m_dragged, m_pressFrequency);
        m_frequencySent = false;
    }
    event->accept();
    update();
}

bool VeltrixEqualizerWidget::event(QEvent* event)
{
    // Hidden or disabled while held: the hold ends there.
    if (SliderHandleGrab::endsHold(this, event))
        m_dragged = -1;
    // Passed on in every case, since the base's event() is what calls the mouse and paint
    // handlers.
    return VeltrixGraphBase::event(event);
}

void VeltrixEqualizerWidget::mouseReleaseEvent(QMouseEvent* event)
{
    // Releasing any button ends the drag. The moves have already sent their values, so nothing is
    // written here.
    if (m_dragged < 0)
        return;
    m_dragged = -1;
    event->accept();
    update();
}
