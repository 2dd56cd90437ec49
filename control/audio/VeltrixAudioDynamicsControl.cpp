/*
 * Paints a small cached picture of the dynamics curve and opens the full dialog on a click.
 * Processor, mixer name, stereo mode and mix state are stored here and passed on if the dialog
 * exists; mousePressEvent hands the stored values to a newly created one. The curve source reports
 * changes through graphChanged, which drops the picture so that the next paint rebuilds it.
 */
#include "VeltrixAudioDynamicsControl.h"

#include "ColourPalette.h"
#include "SwitcherPainter.h"

#include <QMouseEvent>
#include <QPainter>

const QSize VeltrixAudioDynamicsControl::kDynamicsSize(77, 77);

VeltrixAudioDynamicsControl::VeltrixAudioDynamicsControl(const QString& mixerName, QWidget* parent)
    : QWidget(parent), m_mixerName(mixerName)
{
    setFixedSize(kDynamicsSize);
    connect(&m_curveSource, &VeltrixDynamicsGraph::graphChanged, this, &VeltrixAudioDynamicsControl::onGraphChanged);
}

VeltrixAudioDynamicsControl::~VeltrixAudioDynamicsControl()
{
    m_processor.reset();
    // The dialog is a child, so QWidget's destructor would delete it only after the member curve
    // source is gone. Deleting it here keeps its pointer to that source valid to the end.
    if (m_dialog) {
        m_dialog->setInterface(nullptr);
        delete m_dialog; // before the curve source it draws
        m_dialog = nullptr;
    }
    m_curveSource.setInterface(nullptr);
}

void VeltrixAudioDynamicsControl::setInterface(IVynSwitcherVeltrixAudioDynamicsProcessor* processor)
{
    // Only the held reference skips an unchanged pointer; the dialog and the curve source are told
    // again.
    if (processor != m_processor.get())
        m_processor = COMPtr<IVynSwitcherVeltrixAudioDynamicsProcessor>(processor);
    if (m_dialog)
        m_dialog->setInterface(processor);
    m_curveSource.setInterface(processor);
}

void VeltrixAudioDynamicsControl::setDynamicsVUMeterMode(bool isStereo)
{
    m_stereo = isStereo;
    if (m_dialog)
        m_dialog->setDynamicsVUMeterMode(isStereo);
}

void VeltrixAudioDynamicsControl::onMixerNameChanged(const QString& mixerName)
{
    m_mixerName = mixerName;
    if (m_dialog)
        m_dialog->setMixerName(mixerName);
}

void VeltrixAudioDynamicsControl::onMixedInChanged(bool mixedIn)
{
    m_mixedIn = mixedIn;
    emit mixedInChanged(mixedIn);
}

void VeltrixAudioDynamicsControl::onGraphChanged()
{
    // A null pixmap marks the picture as stale, so several changes before one repaint cost a
    // single rebuild.
    m_thumbnail = QPixmap();
    update();
}

void VeltrixAudioDynamicsControl::mousePressEvent(QMouseEvent* event)
{
    if (!m_dialog) {
        m_dialog = new VeltrixAudioDynamicsDialog(m_mixerName, &m_curveSource, this);
        connect(this, &VeltrixAudioDynamicsControl::mixedInChanged, m_dialog,
                &VeltrixAudioDynamicsDialog::onMixedInChanged);
        m_dialog->setInterface(m_processor.get());
        m_dialog->setDynamicsVUMeterMode(m_stereo);
        // The connection above has to exist first: this signal is what brings the stored mix state
        // to the new dialog.
        emit mixedInChanged(m_mixedIn);
    }
    m_dialog->show();
    m_dialog->activateWindow();
    m_dialog->raise();
    event->accept();
}

void VeltrixAudioDynamicsControl::paintEvent(QPaintEvent*)
{
    const int r = devicePixelRatio();
    // At a ratio of 2 the picture is 154 by 154 pixels. After a move to a screen with another
    // ratio the size test fails and it is drawn anew.
    const QSize pixels(qRound(width() * double(r)), qRound(height() * double(r)));
    if (m_thumbnail.isNull() || m_thumbnail.size() != pixels) {
        ++m_builds;
        m_thumbnail = QPixmap(pixels);
        m_thumbnail.fill(Qt::transparent);
        // This painter ends with the block, before the pixmap is drawn onto the widget.
        QPainter p(&m_thumbnail);
        p.setRenderHint(QPainter::Antialiasing);
        const int W = pixels.width();
        const int H = pixels.height();
        p.setPen(ColourPalette::kHurricaneGrey);
        p.setBrush(ColourPalette::kNightSkyGrey);
        p.drawRoundedRect(QRect(0, 0, W, H), 6.0 * r, 6.0 * r);
        p.setOpacity(0.1);
        p.setPen(QPen(ColourPalette::kGrey1, r));
        p.drawLine(QPoint(r, H / 2), QPoint(W - r, H / 2));
        p.drawLine(QPoint(W / 2, r), QPoint(W / 2, H - r));
        p.setOpacity(1);
        m_curveSource.draw(p, m_thumbnail.rect(), 1);
    }
    QPainter p(this);
    p.drawPixmap(rect(), m_thumbnail);
}
