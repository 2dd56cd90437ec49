/*
 * Draws a level as a bar by painting a full image of it and covering the part that isn't lit.
 * Setters store state and schedule repaints; a paint first lets the derived meter refresh its
 * images in updateMeterBG, then draws frame, bar, texts and marks. With an opaque background a
 * child layer sits over the bar column and calls back into paintBarLayer, which takes the frame
 * and texts from a cached image. Whatever changes the ticks, colour or geometry has to drop that
 * image.
 */
#include "VeltrixAudioMeter.h"

#include "ColourPalette.h"
#include "SwitcherPainter.h"

#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>

#include <cmath>
#include <limits>

// Runs parallel to the list in kLevelMarkInfo: entry i decides about mark i, so the two must keep
// the same order and length.
const bool VeltrixAudioMeter::kDisplayLevelMarksMap[kLevelMarkCount] = {true, false, true, false,
                                                                        true, true,  false, true};

const QVector<VeltrixAudioMeter::LevelMarkInfo>& VeltrixAudioMeter::kLevelMarkInfo()
{
    static const QVector<LevelMarkInfo> marks = [] {
        QVector<LevelMarkInfo> m;
        // The lowest level stays last, because the constructor measures the last text, "-50 -", to
        // size the label column.
        for (int level : {0, -5, -10, -15, -20, -30, -40, -50})
            m.push_back({level, level == 0 ? QStringLiteral("%L1 -").arg(0) : QStringLiteral("-%L1 -").arg(-level)});
        return m;
    }();
    return marks;
}

VeltrixAudioMeter::VeltrixAudioMeter(QWidget* parent, bool fromTop, int barWidth, TickInfo tickInfo,
                                     const QString& caption)
    : QWidget(parent), m_fromTop(fromTop), m_barWidth(barWidth), m_tickInfo(tickInfo), m_caption(caption),
      m_level(-60), m_font(13, 1, false)
{
    setAttribute(Qt::WA_TranslucentBackground);
    const QFontMetrics fm(m_font);
    m_fontHeight = fm.height();
    switch (m_tickInfo) {
    case TickLabels:
        m_labelWidth = fm.horizontalAdvance(kLevelMarkInfo().last().text);
        setFixedWidth(m_barWidth + m_labelWidth + 8);
        break;
    case TickMarks:
        m_labelWidth = fm.horizontalAdvance(QStringLiteral("-"));
        setFixedWidth(m_barWidth + m_labelWidth + 12);
        break;
    default:
        m_labelWidth = 0;
        setFixedWidth(m_barWidth + 2);
        break;
    }
    // The two ends are sorted once here, since qBound in valueToBarHeight needs the smaller one
    // first whichever way the scale runs.
    m_yMin = std::min(m_conversion.yLow(), m_conversion.yHigh());
    m_yMax = std::max(m_conversion.yLow(), m_conversion.yHigh());
    // The constructor's own call: a derived meter's override does not exist yet.
    m_level = -60;
}

// Goes through the virtual setLevel, so a derived meter's override sees the reset as well.
void VeltrixAudioMeter::setMinValue() { setLevel(m_conversion.xLow()); }

void VeltrixAudioMeter::setOn(bool on)
{
    m_on = on;
    update();
}

void VeltrixAudioMeter::setDisplayAllTicks(bool all)
{
    m_displayAllTicks = all;
    // The layout is rebuilt before the repaint; this also drops the cached image, which holds the
    // old tick texts.
    setBarsLayout();
    update();
}

// The opaque layer over an opaque meter's bar column; its meter paints it.
class VeltrixAudioMeterBarLayer : public QWidget {
public:
    explicit VeltrixAudioMeterBarLayer(VeltrixAudioMeter* meter) : QWidget(meter), m_meter(meter)
    {
        // Qt paints nothing beneath an opaque widget, so paintBarLayer has to fill every pixel of
        // the repaint; the static image, filled with the solid background colour, does that.
        setAttribute(Qt::WA_OpaquePaintEvent);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter p(this);
        // Painter and region are both shifted into the meter's coordinates, so the same paint
        // methods serve the layer and the meter itself. For a layer at x = 28, the meter's x = 28
        // lands on the layer's column 0.
        p.translate(-pos());
        m_meter->paintBarLayer(&p, event->region().translated(pos()));
    }

private:
    VeltrixAudioMeter* m_meter;
};

void VeltrixAudioMeter::setBackgroundColour(const QColor& colour)
{
    // A colour with any transparency is treated like an invalid one, because the layer promises Qt
    // opaque painting.
    m_background = colour.isValid() && colour.alpha() == 255 ? colour : QColor();
    m_staticLayer = QPixmap();
    if (m_background.isValid() && !m_barLayer) {
        m_barLayer = new VeltrixAudioMeterBarLayer(this);
        placeBarLayer();
        // A child created after its parent is already visible stays hidden until it is shown.
        m_barLayer->show();
    } else if (!m_background.isValid() && m_barLayer) {
        delete m_barLayer;
        m_barLayer = nullptr;
    }
    update();
}

void VeltrixAudioMeter::placeBarLayer()
{
    if (!m_barLayer)
        return;
    // The column is the bar plus one pixel on each side: a width of 40 and a bar of 10 give
    // barLeft() = 29 and a layer over x = 28 to 39.
    m_barLayer->setGeometry(barLeft() - 1, 0, m_barWidth + 2, height());
    m_staticLayer = QPixmap();
}

void VeltrixAudioMeter::updateArea(const QRect& area)
{
    // An area that reaches even partly outside the layer goes to the meter, whose update also
    // repaints the layer where they overlap.
    if (m_barLayer && m_barLayer->geometry().contains(area))
        m_barLayer->update(area.translated(-m_barLayer->pos()));
    else
        update(area);
}

double VeltrixAudioMeter::valueToBarHeight(double level, int height) const
{
    double y = m_conversion.toY(level); // NaN and levels below the scale give its bottom
    y = qBound(m_yMin, y, m_yMax);
    // Scales linearly between the ends of the scale: a y halfway between them gives 100 of a
    // height of 200. The result keeps its fraction; paintBar cuts it to whole pixels.
    return (y - m_conversion.yLow()) * height / (m_conversion.yHigh() - m_conversion.yLow());
}

bool VeltrixAudioMeter::isBarHeightDifferent(double level1, double level2, int height) const
{
    // qFuzzyCompare compares relatively and is of no use near zero, so 1 is added to both heights.
    return !qFuzzyCompare(valueToBarHeight(level1, height) + 1, valueToBarHeight(level2, height) + 1);
}

void VeltrixAudioMeter::setLevel(double level)
{
    if (std::isnan(level))
        level = -std::numeric_limits<double>::infinity();
    // The old level is still needed for this comparison, so the new one is stored afterwards. That
    // is in time for the paint, since update() only schedules it. A step from -60 dB to minus
    // infinity stays at the bottom and repaints nothing.
    if (isBarHeightDifferent(m_level, level, height()))
        update();
    m_level = level;
}

int VeltrixAudioMeter::barLeft() const { return width() - 1 - m_barWidth; }
// Half a text line stays free above the bar so that the topmost label can be centred on its end.
// With a line of 16 and a widget height of 224, the bar starts at 8 and is 200 high, leaving 16
// rows below.
int VeltrixAudioMeter::barTop() const { return int(std::trunc(0.5 * m_fontHeight)); }
int VeltrixAudioMeter::barHeight() const { return int(std::trunc(height() - 1.5 * m_fontHeight)); }

void VeltrixAudioMeter::setBarsLayout()
{
    m_layout.clear();
    m_staticLayer = QPixmap();
    if (m_tickInfo == NoTicks)
        return;
    const int fh = m_fontHeight;
    const int S = int(std::trunc(height() - 1.5 * fh));
    const QVector<LevelMarkInfo>& marks = kLevelMarkInfo();
    for (int i = 0; i < marks.size(); ++i) {
        if (!m_displayAllTicks && !kDisplayLevelMarksMap[i])
            continue;
        const double y = m_conversion.toY(marks[i].level);
        // Gives the top of the text box, not its middle. With S = 200 and a line of 16, a mark at
        // half the scale gets rows 100 to 115, centred on row 108, which is barTop() plus 100.
        const int top = int(std::trunc(S - y * S / (m_conversion.yHigh() - m_conversion.yLow())));
        m_layout.push_back({i, QRect(QPoint(0, top), QPoint(m_labelWidth - 1, top + fh - 1))});
    }
}

void VeltrixAudioMeter::resizeEvent(QResizeEvent* event)
{
    setBarsLayout();
    placeBarLayer();
    QWidget::resizeEvent(event);
}

void VeltrixAudioMeter::paintFrame(QPainter* p)
{
    SwitcherPainter sp(p);
    sp.setPen(ColourPalette::kBlack);
    p->setBrush(Qt::NoBrush);
    sp.drawRect(QRect(barLeft() - 1, barTop() - 1, m_barWidth, barHeight()));
}

void VeltrixAudioMeter::paintTexts(QPainter* p, const QRect& dirty)
{
    const int fh = m_fontHeight;
    const int W = width();
    const int H = height();
    const int left = W - 1 - m_barWidth;

    // Texts only where the repaint reaches them: level changes repaint the bar column alone.
    p->setFont(m_font);
    p->setPen(ColourPalette::kRaincloudGrey);
    if (dirty.intersects(QRect(0, H + 2 - fh, W, fh))) {
        const int w = QFontMetrics(m_font).horizontalAdvance(m_caption);
        const int x = int(std::trunc(left + m_barWidth / 2.0 - w / 2.0));
        p->drawText(QRect(QPoint(x, H + 2 - fh), QPoint(x + w - 1, H + 1)), Qt::AlignHCenter, m_caption);
    }

    QColor tickColour = ColourPalette::kWhite;
    tickColour.setAlphaF(0.4);
    p->setPen(tickColour);
    for (const DisplayLevels& d : m_layout) {
        if (!dirty.intersects(d.rect))
            continue;
        if (m_tickInfo == TickMarks)
            p->drawText(d.rect, Qt::AlignRight | Qt::AlignHCenter, QStringLiteral("-"));
        else if (m_tickInfo == TickLabels)
            p->drawText(d.rect, Qt::AlignRight, kLevelMarkInfo()[d.index].text);
    }
}

void VeltrixAudioMeter::paintBar(QPainter* p, const QRegion& region)
{
    const int left = barLeft();
    const int M = barHeight();
    const int T = barTop();
    p->setPen(Qt::NoPen);
    // Only the part of the image that the repaint reaches: a level change repaints a strip.
    const SwitcherPixmap& bar = m_on ? m_onPixmap : m_offPixmap;
    const QRect part = region.boundingRect() & QRect(left, T, bar.logicalWidth(), bar.logicalHeight());
    if (!part.isEmpty()) {
        const qreal ratio = bar.devicePixelRatio();
        // The source rectangle is in the image's device pixels: at a ratio of 2, a part that
        // starts 10 rows down is read from row 20.
        const QRectF source(QPointF(part.topLeft() - QPoint(left, T)) * ratio, QSizeF(part.size()) * ratio);
        p->drawPixmap(QRectF(part), bar, source);
    }
    // The small addition keeps a height such as 99.995, left by rounding errors, from losing a
    // pixel.
    const int L = int(std::trunc(valueToBarHeight(m_level, M) + 0.01));
    // With T = 8, M = 200 and L = 50, a bar lit from below is covered on rows 8 to 157 and shows
    // its lowest 50. One hanging from the top is covered on rows 158 to 207, so it shows M - L
    // rows and shrinks as the level rises.
    const QRect cover = m_fromTop ? QRect(QPoint(left, T + M - L), QPoint(left - 1 + m_barWidth, T - 1 + M))
                                  : QRect(QPoint(left, T), QPoint(left - 1 + m_barWidth, T - 1 + M - L));
    // The clip is undone after the cover, so that it doesn't limit what paintMarks draws later
    // with the same painter.
    p->save();
    p->setClipRegion(region);
    p->fillRect(cover, ColourPalette::kBlack3);
    p->restore();
}

void VeltrixAudioMeter::paintMarks(QPainter*) {}

void VeltrixAudioMeter::updateStaticLayer()
{
    const QRect area = m_barLayer->geometry();
    const qreal ratio = devicePixelRatioF();
    // Only size and pixel ratio are checked here, the latter for a move to another screen. Changes
    // of colour, ticks or position don't show in them and must reset m_staticLayer themselves.
    if (!m_staticLayer.isNull() && m_staticLayer.size() == area.size() * ratio &&
        m_staticLayer.devicePixelRatio() == ratio)
        return;
    m_staticLayer = QPixmap(area.size() * ratio);
    m_staticLayer.setDevicePixelRatio(ratio);
    m_staticLayer.fill(m_background);
    QPainter p(&m_staticLayer);
    // Frame and texts are drawn at their places in the meter, so a caption wider than the column
    // continues without a break from the meter into the layer.
    p.translate(-area.topLeft());
    paintFrame(&p);
    paintTexts(&p, area);
}

void VeltrixAudioMeter::paintBarLayer(QPainter* p, const QRegion& region)
{
    // Must come before paintBar, which reads the images that the derived meter renders here; it
    // runs on every paint.
    updateMeterBG();
    updateStaticLayer();
    const QRect area = m_barLayer->geometry();
    const QRect part = region.boundingRect() & area;
    const qreal ratio = m_staticLayer.devicePixelRatio();
    p->drawPixmap(QRectF(part), m_staticLayer,
                  QRectF(QPointF(part.topLeft() - area.topLeft()) * ratio, QSizeF(part.size()) * ratio));
    paintBar(p, region);
    paintMarks(p);
}

void VeltrixAudioMeter::paintEvent(QPaintEvent* event)
{
    updateMeterBG();
    QPainter p(this);
    paintFrame(&p);
    paintBar(&p, event->region());
    paintTexts(&p, event->rect());
    paintMarks(&p);
}
