/*
 * Draws the transfer curve in two layers: a cached pixmap with scales, grid and unity line, and
 * the live curve on top. A change signal from the curve source only schedules a repaint;
 * paintEvent then rebuilds the pixmap if it no longer fits and lets the source draw into the grid
 * rectangle. Labels and unity line use fixed pixel positions, so they must be changed together
 * with that rectangle.
 */
#include "VeltrixAudioDynamicsGraph.h"

#include "ColourPalette.h"
#include "SwitcherFont.h"

#include <QPainter>

// A QRect made from two corner points includes both, so the grid measures 256 by 256 pixels.
const QRect VeltrixAudioDynamicsGraph::kGridRect(QPoint(55, 52), QPoint(310, 307));
const QSize VeltrixAudioDynamicsGraph::kSize(326, 344);

VeltrixAudioDynamicsGraph::VeltrixAudioDynamicsGraph(VeltrixDynamicsGraph* curveSource, QWidget* parent)
    : VeltrixGraphBase(parent), m_curveSource(curveSource)
{
    setFixedSize(kSize);
    if (curveSource)
        connect(curveSource, &VeltrixDynamicsGraph::graphChanged, this, &VeltrixAudioDynamicsGraph::onGraphChanged);
}

void VeltrixAudioDynamicsGraph::onGraphChanged() { update(); }

void VeltrixAudioDynamicsGraph::DrawTextString(QPainter* painter, const QString& text, const QFont& font,
                                               const QColor& colour, Qt::Alignment alignment, const QPoint& point)
{
    DrawString(painter, text, font, colour, alignment, point, Qt::ElideNone);
}

void VeltrixAudioDynamicsGraph::paintEvent(QPaintEvent* event)
{
    VeltrixGraphBase::paintEvent(event);
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = size() * ratio;
    // QPixmap::size() counts device pixels, hence the comparison with the scaled size. The ratio
    // is compared as well, since moving to another screen can change it.
    if (m_background.isNull() || m_background.size() != pixels || m_background.devicePixelRatio() != ratio) {
        m_background = QPixmap(pixels);
        m_background.setDevicePixelRatio(ratio);
        m_background.fill(Qt::transparent);
        QPainter bp(&m_background);
        drawBackground(bp);
        ++m_backgroundBuilds;
    }
    QPainter p(this);
    p.drawPixmap(0, 0, m_background);
    // The QPointer becomes null when the source is destroyed, and then only the background is
    // painted.
    if (m_curveSource)
        m_curveSource->draw(p, kGridRect, 2);
}

void VeltrixAudioDynamicsGraph::drawBackground(QPainter& painter)
{
    painter.save();
    const SwitcherFont font(13, 1, false);
    painter.setFont(font);
    const QColor text = ColourPalette::kFoggyGrey;
    DrawTextString(&painter, QObject::tr("dB"), font, text, Qt::AlignRight, QPoint(51, 321));
    DrawTextString(&painter, QObject::tr("1:1"), font, text, Qt::AlignLeft, QPoint(310, 44));
    // 20 dB take 51 pixels: -80 dB lies at x = 310 - 4 * 51 = 106, which puts -100 dB on the left
    // edge at 55. The output labels sit 3 pixels below their levels, so 0 dB is at 52 + 3 = 55.
    const int levels[] = {-80, -60, -40, -20, 0};
    const int inputX[] = {106, 157, 208, 259, 310};
    const int outputY[] = {259, 208, 157, 106, 55};
    for (int i = 0; i < 5; ++i) {
        const QString number = QString::number(levels[i]);
        DrawTextString(&painter, number, font, text, Qt::AlignHCenter, QPoint(inputX[i], 321));
        DrawTextString(&painter, number, font, text, Qt::AlignRight, QPoint(51, outputY[i]));
    }
    setGridColours(ColourPalette::kWhaleGrey, ColourPalette::kMistGrey, ColourPalette::kMistGrey,
                   ColourPalette::kFoggyGrey);
    DrawGrid(&painter, kGridRect, true, true, 12, 9);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QColor(51, 51, 51));
    painter.drawLine(QPoint(57, 307), QPoint(311, 54));
    painter.restore();
}
