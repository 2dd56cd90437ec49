/*
 * Shows a strip's response curve as a small cached picture and opens the equaliser dialog on a
 * click. setInterface binds the wrapper and the graph to the same equaliser, passes the binding to
 * an existing dialog and then flushes. A graph change or an on/off report only drops the picture;
 * the next paint rebuilds it, so several changes in a row cost one rebuild. The dialog borrows the
 * wrapper and the graph, which belong to the control.
 */
#include "VeltrixAudioEqualiserControl.h"

#include "ColourPalette.h"
#include "SwitcherPainter.h"
#include "VeltrixAudioEqualiserDialog.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPolygonF>

#include <cmath>

const QSize VeltrixAudioEqualiserControl::kEqualiserSize(77, 37);

VeltrixAudioEqualiserControl::VeltrixAudioEqualiserControl(const QString& mixerName, QWidget* parent)
    : QWidget(parent), m_mixerName(mixerName)
{
    setFixedSize(kEqualiserSize);
    connect(&m_graph, &VeltrixEqualizerGraph::graphChanged, this, &VeltrixAudioEqualiserControl::onGraphChanged);
    connect(&m_equaliser, &APIVeltrixAudioEqualiser::enabledChanged, this,
            &VeltrixAudioEqualiserControl::onGraphChanged);
}

VeltrixAudioEqualiserControl::~VeltrixAudioEqualiserControl()
{
    // Unbinds while the dialog still exists, so it is unbound too. Left to ~QWidget, the dialog
    // would be deleted only after m_graph had gone.
    setInterface(nullptr);
    delete m_dialog; // before the model it draws from
    m_dialog = nullptr;
}

void VeltrixAudioEqualiserControl::setInterface(IVynSwitcherVeltrixAudioEqualizer* equaliser)
{
    m_equaliser.setInterface(equaliser);
    m_graph.setInterface(equaliser);
    setDialogInterface();
    m_equaliser.flush();
}

void VeltrixAudioEqualiserControl::setDialogInterface()
{
    if (!m_dialog)
        return;
    bool enabled = false;
    // What counts is whether the read succeeds, not the value: an equaliser that is off is still
    // passed on.
    m_dialog->setInterface(m_equaliser.getEnabled(enabled) ? &m_equaliser : nullptr);
}

void VeltrixAudioEqualiserControl::onMixerNameChanged(QString mixerName)
{
    m_mixerName = mixerName;
    if (m_dialog)
        m_dialog->setMixerName(mixerName);
}

void VeltrixAudioEqualiserControl::onGraphChanged()
{
    m_picture = QPixmap();
    update();
}

void VeltrixAudioEqualiserControl::mousePressEvent(QMouseEvent* event)
{
    if (!m_dialog) {
        m_dialog = new VeltrixAudioEqualiserDialog(m_mixerName, &m_graph, this);
        // setInterface may have run before there was a dialog, so a new one is bound here.
        setDialogInterface();
    }
    m_dialog->show();
    m_dialog->activateWindow();
    m_dialog->raise();
    event->accept();
}

void VeltrixAudioEqualiserControl::paintEvent(QPaintEvent*)
{
    // At a ratio of 2 the 77 x 37 box gives a 154 x 74 picture, drawn back into 77 x 37 below.
    const int d = qMax(1, metric(QPaintDevice::PdmDevicePixelRatio));
    const int w = int(std::lround(width() * double(d)));
    const int h = int(std::lround(height() * double(d)));
    if (m_picture.isNull() || m_picture.width() != w || m_picture.height() != h) {
        QPixmap picture(w, h);
        picture.fill(Qt::transparent);
        {
            SwitcherPainter painter(&picture);
            painter->setRenderHint(QPainter::Antialiasing);
            painter.setPen(QPen(ColourPalette::kHurricaneGrey));
            painter.setBrush(ColourPalette::kNightSkyGrey);
            painter.drawRoundedRectHQ(QRect(0, 0, w, h), 6 * d, 6 * d, Qt::AbsoluteSize);

            painter->setOpacity(0.1);
            QPen grid(ColourPalette::kGrey1);
            grid.setWidth(d);
            painter->setPen(grid);
            painter->drawLine(QPoint(d, h / 2), QPoint(w - d, h / 2));
            painter->drawLine(QPoint(w / 2, d), QPoint(w / 2, h - d));

            painter->setOpacity(1);
            QVector<QPointF> points;
            m_graph.generatePath(points, QRect(0, 0, w, h), 1, 8);
            bool on = false;
            if (!m_equaliser.getEnabled(on))
                on = false;
            QPen curve(on ? ColourPalette::kQzCyan : ColourPalette::kSmokeGrey);
            curve.setWidthF(1.1 * d);
            painter->setPen(curve);
            painter->setBrush(Qt::NoBrush);
            // Leaves out the first and last points: of 10 points, those at index 1 to 8 are drawn.
            if (points.size() > 2)
                painter->drawPolyline(points.constData() + 1, points.size() - 2);
        }
        m_picture = picture;
        ++m_builds;
    }
    QPainter p(this);
    p.drawPixmap(QRect(0, 0, width(), height()), m_picture);
}
