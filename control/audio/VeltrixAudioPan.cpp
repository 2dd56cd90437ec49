/*
 * Arranges a horizontal pan dial with its side labels and readout, and counts the users of level
 * notifications so that the mixer is told only about the first and the last. Label and readout
 * positions are computed from the dial's size and place, so the dial has to be moved before them.
 * In the counter, AddRef and Release must be paired; their transitions reach the mixer wrapper
 * through enableNotifications.
 */
#include "VeltrixAudioPan.h"

#include "ColourPalette.h"

#include <QFontMetrics>
#include <QPainter>

const QSize VeltrixAudioPan::kSmallWidgetSize(77, 80);
const QSize VeltrixAudioPan::kRegularWidgetSize(77, 105);
const QPoint VeltrixAudioPan::kSmallDialPos(17, 7);
const QPoint VeltrixAudioPan::kRegularDialPos(13, 10);

const SwitcherFont& VeltrixAudioPan::kLeftRightFont()
{
    static const SwitcherFont font(13, 1, false);
    return font;
}

VeltrixAudioPan::VeltrixAudioPan(int dialSize, QWidget* parent)
    : VeltrixAudioLinearDialItem(dialSize, VeltrixAudioDial::Orange, parent, true), m_dialSize(dialSize),
      m_left(new QLabel(tr("L"), this)), m_right(new QLabel(tr("R"), this))
{
    const bool small = m_dialSize == 0;
    setFixedSize(small ? kSmallWidgetSize : kRegularWidgetSize);
    setRange(-100, 100, 0);
    m_dial->knob()->setOrientation(Qt::Horizontal);
    m_dial->move(small ? kSmallDialPos : kRegularDialPos);

    QColor text = ColourPalette::kWhite;
    text.setAlphaF(0.2);
    for (QLabel* label : {m_left, m_right}) {
        label->setFont(kLeftRightFont());
        QPalette p = label->palette();
        p.setColor(QPalette::All, QPalette::WindowText, text);
        label->setPalette(p);
    }

    const int dialW = m_dial->width();
    const int dialH = m_dial->height();
    const int w = width();
    // QRect includes both corners, so with a width of 77 the readout spans x from 6 to 70, which
    // is 65, and 22 rows, matching the fixed size below.
    const QRect readout = small ? QRect(QPoint(6, dialH + 10), QPoint(w - 7, dialH + 31))
                                : QRect(QPoint(6, dialH + 25), QPoint(w - 7, dialH + 46));
    m_valueBox->setGeometry(readout);
    m_valueBox->setFixedSize(65, 22);

    const QFontMetrics fm(kLeftRightFont());
    const int lw = fm.horizontalAdvance(m_left->text());
    const int rw = fm.horizontalAdvance(m_right->text());
    const int fh = fm.height();
    m_left->setFixedSize(lw, fh);
    m_right->setFixedSize(rw, fh);
    const QPoint d = m_dial->pos();
    // The small layout puts the letters outside the dial, level with its bottom edge. The regular
    // one sets them across the bottom edge, half of their height below it.
    if (small) {
        m_left->move(d.x() - lw, d.y() + dialH - fh);
        m_right->move(d.x() + dialW, d.y() + dialH - fh);
    } else {
        m_left->move(d.x(), d.y() + dialH - fh / 2);
        m_right->move(d.x() + dialW - rw / 2, d.y() + dialH - fh / 2);
    }
}

void VeltrixAudioPan::setActive(bool active) { setEnabled(active); }

void VeltrixAudioPan::paintEvent(QPaintEvent* event)
{
    VeltrixAudioLinearDialItem::paintEvent(event);
    QPainter p(this);
    // The half-pixel inset centres the one-pixel outline on the pixels and keeps it inside the
    // widget. Child widgets paint after their parent, so dial and labels stay on top of this
    // panel.
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(ColourPalette::kHurricaneGrey);
    p.setBrush(ColourPalette::kThunderstormGrey);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6, Qt::AbsoluteSize);
}

// ---- VeltrixAudioVULevelNotifications ---------------------------------------------------------

VeltrixAudioVULevelNotifications* VeltrixAudioVULevelNotifications::GetInstance()
{
    static VeltrixAudioVULevelNotifications instance;
    return &instance;
}

VeltrixAudioVULevelNotifications::VeltrixAudioVULevelNotifications()
{
    connect(this, &VeltrixAudioVULevelNotifications::enableNotifications, &m_mixer,
            &APIVeltrixAudioMixer::setAllLevelNotificationsEnabled);
}

void VeltrixAudioVULevelNotifications::setInterface(IVynSwitcherVeltrixAudioMixer* mixer) { m_mixer.setInterface(mixer); }

// Two views calling this emit one enable; the first Release then returns 1 silently and the second
// emits the disable.
void VeltrixAudioVULevelNotifications::AddRef()
{
    if (m_count == 0)
        emit enableNotifications(true);
    ++m_count;
}

int VeltrixAudioVULevelNotifications::Release()
{
    // An unmatched call must not take the count below zero, or the next AddRef would not see 0 and
    // would leave notifications off.
    if (m_count == 0)
        return 0;
    if (--m_count == 0)
        emit enableNotifications(false);
    return m_count;
}
