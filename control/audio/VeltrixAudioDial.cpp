/*
 * Draws the rotary knobs and carries values between a value's unit and knob positions. A turn
 * travels from the SwitcherDial through the signals VeltrixAudioDial forwards to
 * VeltrixAudioDialItem, whose conversion maps the position to a value; values set from code enter
 * by setValue and end on the screen. The conversion is made by the concrete item's constructor, so
 * the item's handlers and setters check for a null one. The values pressed, sent and last reported
 * are remembered separately to decide whether valueChanged is emitted.
 */
#include "VeltrixAudioDial.h"

#include "AudioGainText.h"
#include "ColourPalette.h"

#include <QCoreApplication>
#include <QHash>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QSignalBlocker>

#include <cmath>

namespace {

// The knobs' shared images, kept as a child of the current application so that none outlives
// it; the next application of the restart loop gets a fresh set. Main thread only.
class SharedKnobPixmaps : public QObject {
public:
    using QObject::QObject;
    QHash<QString, SwitcherPixmap> pixmaps;
};

SwitcherPixmap sharedPixmap(const QString& name)
{
    if (name.isEmpty())
        return SwitcherPixmap();
    // The QPointer turns null when the application deletes its child, so a cache that died with
    // its application is not followed. The parent check below covers a cache that belongs to
    // another application object.
    static QPointer<SharedKnobPixmaps> cache;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return SwitcherPixmap();
    if (!cache || cache->parent() != app)
        cache = new SharedKnobPixmaps(app);
    auto it = cache->pixmaps.find(name);
    if (it == cache->pixmaps.end()) {
        SwitcherPixmap p;
        // The result is stored whatever the load yields, so a name is tried once per cache.
        p.loadForDPI(name);
        it = cache->pixmaps.insert(name, p);
    }
    return it.value();
}

bool isSmall(int size) { return size == VeltrixAudioDial::Small; }
int clampColour(int colour) { return qBound(0, colour, 7); }

// Rows follow the order of ReadoutColor and columns are small, then regular. A change to the enum
// needs the same change here and in clampColour's upper bound.
const char* const kRingNames[8][2] = {
    {":/AudioMixer_Veltrix_Knob_Readout_Small_Empty.png", ":/AudioMixer_Veltrix_Knob_Readout_Empty.png"},
    {":/AudioMixer_Veltrix_Knob_Readout_Small_Active_Full_Aquamarine.png", ""},
    {":/AudioMixer_Veltrix_Knob_Readout_Small_Active_Full_Gray.png",
     ":/AudioMixer_Veltrix_Knob_Readout_Active_Full_Gray.png"},
    {":/AudioMixer_Veltrix_Knob_Readout_Small_Active_Full_Grass_Green.png",
     ":/AudioMixer_Veltrix_Knob_Readout_Active_Full_Grass_Green.png"},
    {":/AudioMixer_Veltrix_Knob_Readout_Small_Active_Full_Azure_Blue.png",
     ":/AudioMixer_Veltrix_Knob_Readout_Active_Full_Azure_Blue.png"},
    {":/AudioMixer_Veltrix_Knob_Readout_Small_Active_Full_Orange.png",
     ":/AudioMixer_Veltrix_Knob_Readout_Active_Full_Orange.png"},
    {":/AudioMixer_Veltrix_Knob_Readout_Small_Active_Full_Teal.png",
     ":/AudioMixer_Veltrix_Knob_Readout_Active_Full_Teal.png"},
    {":/AudioMixer_Veltrix_Knob_Readout_Small_Active_Full_Seascape_Blue.png",
     ":/AudioMixer_Veltrix_Knob_Readout_Active_Full_Seascape_Blue.png"},
};

} // namespace

// ---- VeltrixAudioDial -----------------------------------------------------------------------------

const QSize VeltrixAudioDial::kSmallWidgetSize(43, 43);
const QSize VeltrixAudioDial::kWidgetSize(51, 51);

SwitcherPixmap VeltrixAudioDial::ReadoutPixmap(int size, int colour)
{
    return sharedPixmap(QString::fromLatin1(kRingNames[clampColour(colour)][isSmall(size) ? 0 : 1]));
}

SwitcherPixmap VeltrixAudioDial::KnobBasePixmap(int size, bool enabled)
{
    // Rows are enabled, then disabled; columns are small, then regular.
    const char* names[2][2] = {{":/AudioMixer_Veltrix_Knob_Small_Base.png", ":/AudioMixer_Veltrix_Knob_Base.png"},
                               {":/AudioMixer_Veltrix_Knob_Small_Base_Disabled.png",
                                ":/AudioMixer_Veltrix_Knob_Base_Disabled.png"}};
    return sharedPixmap(QString::fromLatin1(names[enabled ? 0 : 1][isSmall(size) ? 0 : 1]));
}

SwitcherPixmap VeltrixAudioDial::KnobPixmap(int size, bool enabled)
{
    const char* names[2][2] = {{":/AudioMixer_Veltrix_Knob_Small.png", ":/AudioMixer_Veltrix_Knob.png"},
                               {":/AudioMixer_Veltrix_Knob_Small_Disabled.png", ":/AudioMixer_Veltrix_Knob_Disabled.png"}};
    return sharedPixmap(QString::fromLatin1(names[enabled ? 0 : 1][isSmall(size) ? 0 : 1]));
}

SwitcherPixmap VeltrixAudioDial::ShadowPixmap(int size)
{
    return sharedPixmap(QString::fromLatin1(isSmall(size) ? ":/AudioMixer_Veltrix_Knob_Shadows_Small_Highlights.png"
                                                          : ":/AudioMixer_Veltrix_Knob_Shadows_Highlights.png"));
}

// m_size is declared before the other members and so is initialised first, which lets the centre
// and arc initialisers read it.
VeltrixAudioDial::VeltrixAudioDial(int size, int colour, QWidget* parent, bool bipolar)
    : QWidget(parent), m_size(isSmall(size) ? Small : Regular), m_unlitRing(ReadoutPixmap(size, Empty)),
      m_activeRing(ReadoutPixmap(size, colour)), m_inactiveRing(ReadoutPixmap(size, Gray)),
      m_knob(new SwitcherDial(this, bipolar)), m_centreX(m_size == Small ? 21 : 25),
      m_centreY(m_size == Small ? 21 : 25), m_arcWidth(m_size == Small ? 44 : 52),
      m_arcHeight(m_size == Small ? 47 : 54), m_bipolar(bipolar)
{
    setFixedSize(m_size == Small ? kSmallWidgetSize : kWidgetSize);
    m_knob->move(0, 0);
    m_knob->setBackgroundPixmaps(KnobBasePixmap(m_size, true), KnobBasePixmap(m_size, false));
    m_knob->setDialPixmaps(KnobPixmap(m_size, true), KnobPixmap(m_size, false));
    m_knob->setShadowPixmap(ShadowPixmap(m_size));
    m_knob->setFixedSize(size == Small ? kSmallWidgetSize : kWidgetSize);
    // Angles count clockwise from 12 o'clock. paintEvent has the start of this travel written into
    // its arc, so the two must change together.
    m_knob->setRotationMinimum(-135);
    m_knob->setRotationMaximum(135);
    m_knob->setOrientation(Qt::Horizontal);
    connect(m_knob, &QAbstractSlider::sliderMoved, this, &VeltrixAudioDial::sliderMoved);
    connect(m_knob, &QAbstractSlider::sliderPressed, this, &VeltrixAudioDial::sliderPressed);
    connect(m_knob, &QAbstractSlider::sliderReleased, this, &VeltrixAudioDial::sliderReleased);
    // The ring is painted by this widget and not by the knob, so a new knob value has to trigger a
    // repaint here as well.
    connect(m_knob, &QAbstractSlider::valueChanged, this, [this] { update(); });
}

void VeltrixAudioDial::setRange(int min, int max) { m_knob->setRange(min, max); }

void VeltrixAudioDial::setActive(bool active)
{
    m_active = active;
    update();
}

void VeltrixAudioDial::setPositionSilently(int position)
{
    {
        // Blocking the knob also silences the valueChanged connection that repaints the ring,
        // which is why the angle and both repaints are requested explicitly afterwards.
        const QSignalBlocker blocker(m_knob);
        m_knob->setValue(position);
    }
    m_knob->updateRotationValue();
    m_knob->update();
    update();
}

void VeltrixAudioDial::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawPixmap(0, 0, m_unlitRing);
    const int angle = m_knob->rotation();
    QPainterPath pie;
    pie.moveTo(m_centreX, m_centreY);
    const QRectF arc(0, 0, m_arcWidth, m_arcHeight);
    // QPainterPath counts angles anticlockwise from 3 o'clock, hence the negative sweeps. Bipolar
    // starts at 90, the top: a knob angle of 45 lights 45 degrees to the right of it. Otherwise
    // the arc starts at 225, the lower left: angle -135 lights nothing, 0 lights 135 degrees up to
    // the top, and 135 lights the full 270.
    if (m_bipolar)
        pie.arcTo(arc, 90, -angle);
    else
        pie.arcTo(arc, 225, -(angle + 135));
    // The lit ring is drawn over the whole unlit one and clipped to the pie, so the unlit ring
    // stays visible in the rest of the travel.
    p.setClipPath(pie);
    p.drawPixmap(0, 0, isEnabled() && m_active ? m_activeRing : m_inactiveRing);
    p.setClipping(false);
}

// ---- VeltrixAudioDialItemValidator ----------------------------------------------------------------

VeltrixAudioDialItemValidator::VeltrixAudioDialItemValidator(QObject* parent) : QRegExpValidator(parent)
{
    setRegExp(QRegExp(AudioGain::numberPattern(false, 2)));
}

void VeltrixAudioDialItemValidator::setRange(double min, double max)
{
    m_min = min;
    m_max = max;
}

// Clamps first and formats afterwards: with a range of 0 to 100 and two digits, 120.5 becomes 100
// and is written with two decimals in the current locale. The lower bound is applied last.
void VeltrixAudioDialItemValidator::fixup(QString& text) const
{
    bool ok = false;
    double v = AudioGain::read(text, &ok);
    if (!ok)
        return;
    if (v > m_max)
        v = m_max;
    if (v < m_min)
        v = m_min;
    text = QLocale().toString(v, 'f', m_fractionDigits);
}

// ---- VeltrixAudioDialItem -------------------------------------------------------------------------

VeltrixAudioDialItem::VeltrixAudioDialItem(int size, int colour, QWidget* parent, bool bipolar)
    : QWidget(parent), m_dial(new VeltrixAudioDial(size, colour, this, bipolar)), m_valueBox(new StyledLineEdit(this)),
      m_validator(new VeltrixAudioDialItemValidator(this))
{
    m_dial->move(0, 0);
    m_valueBox->move(0, 0);
    m_valueBox->setValidator(m_validator);
    init();
    connect(m_dial, &VeltrixAudioDial::sliderMoved, this, &VeltrixAudioDialItem::onDialMoved);
    connect(m_dial, &VeltrixAudioDial::sliderPressed, this, &VeltrixAudioDialItem::onDialPressed);
    connect(m_dial, &VeltrixAudioDial::sliderReleased, this, &VeltrixAudioDialItem::onDialReleased);
    // Only an edit is sent: a box that still shows the value (its focus taken by a click on the
    // knob, or typed back to the same text) sends nothing.
    connect(m_valueBox, &QLineEdit::editingFinished, this, [this] {
        if (m_valueBox->text() != m_shownText)
            onValueEditChanged();
    });
}

VeltrixAudioDialItem::~VeltrixAudioDialItem()
{
    // The value box is a child that lives until QWidget's destructor, so it is detached from the
    // validator before that is deleted. The conversion is owned by this class, although the
    // concrete item creates it.
    m_valueBox->setValidator(nullptr);
    delete m_validator;
    delete m_conversion;
}

void VeltrixAudioDialItem::init()
{
    m_valueBox->setStyleSheet(QStringLiteral(
        "QLineEdit { border-radius: 4px; border: 1px solid rgb(40, 40, 40); background-color: rgb(12, 12, 12) }"));
    m_valueBox->setFont(SwitcherFont(9, 3, false));
    m_valueBox->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    QColor white = ColourPalette::kWhite;
    white.setAlphaF(0.5);
    setTextColour(white);
}

void VeltrixAudioDialItem::setTextColour(const QColor& colour)
{
    QPalette p = m_valueBox->palette();
    p.setColor(QPalette::All, QPalette::Text, colour);
    m_valueBox->setPalette(p);
}

QString VeltrixAudioDialItem::convertValueToString(double value) { return AudioGain::text(value); }

// Text for the box should go through here. The editingFinished handler compares the box with
// m_shownText, so text set directly would be taken for an operator's edit and sent.
void VeltrixAudioDialItem::setValueText(double value)
{
    m_shownText = convertValueToString(value);
    m_valueBox->setText(m_shownText);
}

void VeltrixAudioDialItem::setValue(double value)
{
    if (!m_conversion)
        return;
    if (std::isnan(value))
        value = m_conversion->xLow(); // an unreadable report sits at the bottom of the range
    // Kept apart from the conversion, because the press and release handlers need the value as it
    // was given.
    m_switcherValue = value;
    m_conversion->setX(value);
    // During a hold the conversion and m_switcherValue still take the new value, while the knob
    // and text stay under the operator's hand. onDialReleased brings the screen up to date.
    if (m_dial->knob()->isSliderDown())
        return;
    showValue();
}

void VeltrixAudioDialItem::showValue()
{
    const int low = int(std::trunc(4 * m_conversion->yLow()));
    const int high = int(std::trunc(4 * m_conversion->yHigh()));
    m_dial->setPositionSilently(AudioGain::positionFor(4 * m_conversion->y(), low, high));
    setValueText(m_conversion->toX(m_conversion->y()));
}

void VeltrixAudioDialItem::onDialMoved(int position)
{
    if (!m_conversion)
        return;
    // Back at the press position the knob holds the value it had there, not the position's
    // rounded neighbour.
    if (position == m_pressPosition)
        m_conversion->setX(m_pressValue);
    else
        m_conversion->setY(position / 4.0);
    // The text follows each step, but steps that leave the value the same to the hundredth are not
    // sent. A fine scale therefore does not flood the receiver with equal values.
    setValueText(m_conversion->x());
    if (AudioGain::sameHundredths(m_conversion->x(), m_sentValue))
        return;
    m_sentValue = m_conversion->x();
    emit valueChanged(m_sentValue);
}

void VeltrixAudioDialItem::onDialPressed()
{
    setTextColour(ColourPalette::kDawnOrange);
    if (!m_conversion)
        return;
    m_pressPosition = m_dial->knob()->value();
    // The switcher's own value, also one beyond the knob's ends.
    m_pressValue = std::isnan(m_switcherValue) ? m_conversion->x() : m_switcherValue;
    // Counting the press value as already sent keeps a first step that does not change it silent.
    // Coming back later does send it: pressed at 5, moved to 5.25 (sent), then returned to the
    // press position, the knob sends 5.
    m_sentValue = m_pressValue;
}

// After a turn the comparison is with the last reported value, not the last one sent. If a turn
// sent 3 and setValue has since delivered 3, the release is silent; without that report 3 goes out
// a second time.
void VeltrixAudioDialItem::onDialReleased()
{
    if (!m_conversion)
        return;
    setTextColour(ColourPalette::kFoggyGrey);
    if (!m_dial->knob()->movedSincePress()) {
        showValue(); // a click or an ended hold sends nothing; a value reported while held shows now
        return;
    }
    setValueText(m_conversion->toX(m_conversion->y()));
    // The value is sent again unless the switcher already reported it.
    if (!AudioGain::sameHundredths(m_conversion->x(), m_switcherValue))
        emit valueChanged(m_conversion->x());
}

// Takes the text from the conversion, which a rejected entry has not touched, so the box returns
// to the last accepted value.
void VeltrixAudioDialItem::showValueAgain()
{
    if (m_conversion)
        setValueText(m_conversion->toX(m_conversion->y()));
}

void VeltrixAudioDialItem::onValueEditChanged()
{
    QString text = m_valueBox->text();
    bool ok = false;
    AudioGain::read(text, &ok);
    if (!ok) { // no number: nothing is sent
        showValueAgain();
        return;
    }
    // The value is read back after the fix-up, so the clamped number is the one sent: in a range
    // of -100 to 6, a typed 8 sends 6. It is sent even if the item already held 6.
    m_validator->fixup(text);
    const double value = AudioGain::read(text);
    // Moves the knob and text without a signal and also stores the value as m_switcherValue, so a
    // press that follows starts from the typed value.
    setValue(value);
    emit valueChanged(value);
}

void VeltrixAudioDialItem::setRange(double min, double max, double value)
{
    if (!m_conversion)
        return;
    // The conversion's range comes first, since setValue takes the fallback for NaN and the knob's
    // ends from it. Changing the knob's range may make it emit valueChanged, which here leads to
    // no more than a repaint.
    m_conversion->setRange(min, max, 0, 100);
    m_dial->setRange(0, 400);
    m_validator->setRange(min, max);
    setValue(value);
}

void VeltrixAudioDialItem::setRange(double min, double max)
{
    if (!m_conversion)
        return;
    // This overload keeps the knob's place and not its value, so y is read before the range
    // changes. With a linear mapping, 5 in a range of 0 to 10 becomes 10 in a range of 0 to 20.
    // Nothing is emitted for the new value.
    const double kept = m_conversion->y();
    m_conversion->setRange(min, max, 0, 100);
    m_dial->setRange(0, 400);
    m_validator->setRange(min, max);
    setValue(m_conversion->toX(kept));
}

void VeltrixAudioDialItem::setRange(double xLow, double xHigh, double yLow, double yHigh, double value)
{
    if (!m_conversion)
        return;
    m_conversion->setRange(xLow, xHigh, yLow, yHigh);
    // Four positions per unit of y, with fractions dropped: -50 to 50 gives -200 to 200, and an
    // upper end of 10.1 gives 40. showValue repeats this calculation and has to stay in step with
    // it.
    m_dial->setRange(int(std::trunc(4 * yLow)), int(std::trunc(4 * yHigh)));
    m_validator->setRange(xLow, xHigh);
    setValue(value);
}

// ---- Concrete items -------------------------------------------------------------------------------

VeltrixAudioLinearDialItem::VeltrixAudioLinearDialItem(int size, int colour, QWidget* parent, bool bipolar)
    : VeltrixAudioDialItem(size, colour, parent, bipolar)
{
    // Called here and not in the base constructor, where a virtual call would not reach this
    // class's override.
    initialiseConversion();
}

void VeltrixAudioLinearDialItem::initialiseConversion()
{
    // Deleting the old conversion first lets this run again without a leak; on the first call the
    // pointer is null and the delete does nothing.
    delete m_conversion;
    m_conversion = new LinearConversion;
}

VeltrixAudioExponentialDialItem::VeltrixAudioExponentialDialItem(int size, int colour, QWidget* parent,
                                                                 bool bipolar)
    : VeltrixAudioDialItem(size, colour, parent, bipolar)
{
    initialiseConversion();
}

void VeltrixAudioExponentialDialItem::initialiseConversion()
{
    delete m_conversion;
    m_conversion = new ExponentialConversion(true);
}

VeltrixAudioInputGainDial::VeltrixAudioInputGainDial(int size, int colour, QWidget* parent, bool bipolar)
    : VeltrixAudioDialItem(size, colour, parent, bipolar)
{
    // The conversion is used with the scale it brings along, as no range is passed to it here. The
    // knob and validator get their matching ranges before setValue places the knob at 0 dB.
    initialiseConversion();
    m_dial->setRange(0, 400);
    m_validator->setRange(-100, 6);
    setValue(0);
    // Replaces the pattern set by the validator's own constructor; the range set above is
    // unaffected.
    m_validator->setRegExp(QRegExp(AudioGain::numberPattern(true, 2)));
}

void VeltrixAudioInputGainDial::initialiseConversion()
{
    delete m_conversion;
    m_conversion = new VeltrixInputGainConversion;
}

// The scale is fixed at construction, so the range is ignored and so is the value passed with it.
// The gain is set through setValue.
void VeltrixAudioInputGainDial::setRange(double, double, double) {}
void VeltrixAudioInputGainDial::setRange(double, double) {}

// ---- VeltrixAudioDialWithTicks --------------------------------------------------------------------

VeltrixAudioDialWithTicks::VeltrixAudioDialWithTicks(int size, int colour, QWidget* parent)
    : QWidget(parent), m_knob(size, colour, this, false)
{
    // The 15 px offset leaves an equal margin on each side for ticks and labels. The knob is a
    // member with this widget as its parent: it is destroyed before QWidget's destructor runs and
    // removes itself from the children, so it is not deleted twice.
    m_knob.move(15, 15);
    setFixedSize(m_knob.width() + 30, m_knob.height() + 30);
    connect(&m_knob, &VeltrixAudioDial::sliderMoved, this, &VeltrixAudioDialWithTicks::sliderMoved);
    connect(&m_knob, &VeltrixAudioDial::sliderPressed, this, &VeltrixAudioDialWithTicks::sliderPressed);
    connect(&m_knob, &VeltrixAudioDial::sliderReleased, this, &VeltrixAudioDialWithTicks::sliderReleased);
}

// Spreads the ticks evenly with one on each end of the travel: 11 ticks over 270 degrees lie 27
// apart, and tick 5 points straight up at 0. Needs a tickCount of at least 2, since it divides by
// tickCount - 1.
double VeltrixAudioDialWithTicks::tickAngle(int i) const
{
    const SwitcherDial* k = m_knob.knob();
    const double step = double(k->rotationMaximum() - k->rotationMinimum()) / (tickCount - 1);
    return k->rotationMinimum() + i * step;
}

QLine VeltrixAudioDialWithTicks::tickLine(int i) const
{
    const QPoint c = m_knob.pos() + m_knob.getArcCentre();
    // Turns the clockwise angle from the top into the anticlockwise one that cos and sin expect; y
    // is subtracted because it grows downwards on screen. For a regular knob the centre is (40,
    // 40) and the radius 28, so tick 0 at -135 degrees ends at (20, 60), lower left.
    const double theta = (90.0 - tickAngle(i)) * M_PI / 180.0;
    const double r = m_knob.getArcCentre().x() + 3;
    return QLine(c, QPoint(int(std::round(c.x() + r * std::cos(theta))), int(std::round(c.y() - r * std::sin(theta)))));
}

QRect VeltrixAudioDialWithTicks::labelRect(int i) const
{
    const QPoint c = m_knob.pos() + m_knob.getArcCentre();
    const double theta = (90.0 - tickAngle(i)) * M_PI / 180.0;
    const double r = m_knob.getArcCentre().x() + 11;
    const int x = c.x() + int(std::round(r * std::cos(theta)));
    const int y = c.y() - int(std::round(r * std::sin(theta)));
    // Both corners belong to the rectangle, which makes it 20 by 10 px around a point 8 px beyond
    // the end of the tick.
    return QRect(QPoint(x - 10, y - 5), QPoint(x + 9, y + 4));
}

void VeltrixAudioDialWithTicks::displayTicks(QPainter& painter)
{
    painter.setPen(ColourPalette::kWinterSkyGrey);
    painter.setFont(SwitcherFont(12, 1, false));
    const QPointF c = m_knob.pos() + m_knob.getArcCentre();
    const double r = m_knob.getArcCentre().x() + 3;
    for (int i = 0; i < tickCount; ++i) {
        const double theta = (90.0 - tickAngle(i)) * M_PI / 180.0;
        // The line starts at the centre, but the knob is a child widget and paints over it, so
        // what its images cover is hidden. Fractional coordinates are used here, where tickLine
        // rounds to whole pixels.
        painter.drawLine(c, c + QPointF(r * std::cos(theta), -r * std::sin(theta)));
        painter.drawText(labelRect(i), Qt::AlignCenter, QString::number(firstLabel + i * labelStep));
    }
}

void VeltrixAudioDialWithTicks::paintEvent(QPaintEvent*)
{
    // A single tick would make tickAngle divide by zero, and with none there is nothing to draw.
    if (tickCount <= 1)
        return;
    QPainter p(this);
    displayTicks(p);
}
