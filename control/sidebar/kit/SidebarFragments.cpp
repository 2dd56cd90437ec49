#include "SidebarFragments.h"

#include "DirectionalWidget.h"
#include "NumberText.h"
#include "SwitcherFont.h"

#include <QGridLayout>
#include <QIntValidator>
#include <QMouseEvent>
#include <QVBoxLayout>

#include <cmath>

namespace {

SidebarWidgetSpinBox* makeSpin(QWidget* parent, double min, double max, int decimals, const QString& suffix = QString(),
                               bool wrapping = false)
{
    auto* s = new SidebarWidgetSpinBox(parent);
    s->setRange(min, max);
    s->setDecimals(decimals);
    s->setSuffix(suffix);
    s->setWrapping(wrapping);
    s->setFixedWidth(70);
    return s;
}

SidebarWidgetSpinBoxLabel* makeDragLabel(const QString& text, SidebarWidgetSpinBox* target, QWidget* parent,
                                         LabelType type = LabelText)
{
    auto* l = new SidebarWidgetSpinBoxLabel(type, parent);
    l->setText(text);
    l->setDragTarget(target);
    return l;
}

// Connects a spin box's operator changes (value change or end of editing) to a slot.
template <typename Receiver, typename Slot>
void onSpinChange(SidebarWidgetSpinBox* spin, Receiver* receiver, Slot slot)
{
    QObject::connect(spin, qOverload<double>(&QDoubleSpinBox::valueChanged), receiver, slot);
    QObject::connect(spin, &QAbstractSpinBox::editingFinished, receiver, slot);
}

template <typename Receiver, typename Slot>
void onSpinChangeUnique(SidebarWidgetSpinBox* spin, Receiver* receiver, Slot slot)
{
    QObject::connect(spin, qOverload<double>(&QDoubleSpinBox::valueChanged), receiver, slot, Qt::UniqueConnection);
    QObject::connect(spin, &QAbstractSpinBox::editingFinished, receiver, slot, Qt::UniqueConnection);
}

// A finite double for slider arithmetic.
double finiteOr0(double v) { return std::isfinite(v) ? v : 0.0; }

// Accepts every text while typing: the rotation's turns are read leniently on commit.
class LenientIntValidator : public QIntValidator {
public:
    using QIntValidator::QIntValidator;
    State validate(QString&, int&) const override { return Acceptable; }
};

} // namespace

// --- mask ------------------------------------------------------------------------------------------

SidebarFragmentMask::SidebarFragmentMask(QWidget* parent)
    : SidebarWidgetFragmentBase(parent),
      m_top(makeSpin(this, -100, 100, 2)),
      m_bottom(makeSpin(this, -100, 100, 2)),
      m_left(makeSpin(this, -100, 100, 2)),
      m_right(makeSpin(this, -100, 100, 2))
{
    setFixedHeight(60);
    for (SidebarWidgetSpinBox* s : {m_top, m_bottom, m_left, m_right}) {
        s->setSingleStep(0.01);
        s->setFixedSize(70, 25);
        onSpinChange(s, this, &SidebarFragmentMask::emitRect);
    }
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    grid->setColumnStretch(5, 1);
    grid->setRowMinimumHeight(1, 10);
    grid->addWidget(makeDragLabel(tr("Top:", "sidebar mask"), m_top, this), 0, 0, Qt::AlignLeft);
    grid->addWidget(m_top, 0, 2);
    grid->addWidget(makeDragLabel(tr("Bottom:", "sidebar mask"), m_bottom, this), 0, 4, Qt::AlignLeft);
    grid->addWidget(m_bottom, 0, 6);
    grid->addWidget(makeDragLabel(tr("Left:", "sidebar mask"), m_left, this), 2, 0, Qt::AlignLeft);
    grid->addWidget(m_left, 2, 2);
    grid->addWidget(makeDragLabel(tr("Right:", "sidebar mask"), m_right, this), 2, 4, Qt::AlignLeft);
    grid->addWidget(m_right, 2, 6);
}

void SidebarFragmentMask::setRect(double left, double top, double right, double bottom)
{
    m_left->setValue(left);
    m_top->setValue(top);
    m_right->setValue(right);
    m_bottom->setValue(bottom);
}

void SidebarFragmentMask::setRange(double hMin, double hMax, double vMin, double vMax)
{
    for (SidebarWidgetSpinBox* s : {m_left, m_right}) {
        const bool b = s->blockSignals(true);
        s->setRange(hMin, hMax);
        s->blockSignals(b);
    }
    for (SidebarWidgetSpinBox* s : {m_top, m_bottom}) {
        const bool b = s->blockSignals(true);
        s->setRange(vMin, vMax);
        s->blockSignals(b);
    }
}

void SidebarFragmentMask::emitRect() { emit rectChanged(m_left->value(), m_top->value(), m_right->value(), m_bottom->value()); }

// --- label, slider and spin box --------------------------------------------------------------------

SidebarFragmentLabelSliderSpinBox::SidebarFragmentLabelSliderSpinBox(const QString& text, QWidget* parent)
    : SidebarWidgetFragmentBase(parent),
      m_label(nullptr),
      m_slider(new StyledSlider(Qt::Horizontal, this)),
      m_spin(new SidebarWidgetSpinBox(this))
{
    setFixedHeight(39);
    m_label = makeDragLabel(text, m_spin, this, LabelCaption);
    m_label->setMaximumWidth(166);
    m_slider->setRange(0, 1000);
    m_spin->setDecimals(1);
    m_spin->setFixedWidth(70);
    updateSpinRange();
    connect(m_slider, &QSlider::valueChanged, this, &SidebarFragmentLabelSliderSpinBox::onSliderValueChanged);
    onSpinChange(m_spin, this, &SidebarFragmentLabelSliderSpinBox::onSpinChanged);
}

void SidebarFragmentLabelSliderSpinBox::updateLayout()
{
    m_label->move(0, 0);
    m_slider->setGeometry(0, height() - 25, 175, 25);
    m_spin->move(width() - 70, height() - m_spin->height());
}

void SidebarFragmentLabelSliderSpinBox::updateSpinRange()
{
    const bool b = m_spin->blockSignals(true);
    m_spin->setRange(m_min * m_scale, m_max * m_scale);
    m_spin->blockSignals(b);
}

double SidebarFragmentLabelSliderSpinBox::sliderToValue(int v) const { return m_min + (m_max - m_min) * v / 1000.0; }

void SidebarFragmentLabelSliderSpinBox::onSliderValueChanged(int v) { emit valueChanged(sliderToValue(v)); }

void SidebarFragmentLabelSliderSpinBox::onSpinChanged()
{
    if (m_scale != 0)
        emit valueChanged(m_spin->value() / m_scale);
}

double SidebarFragmentLabelSliderSpinBox::value() const
{
    if (m_slider->isSliderDown())
        return sliderToValue(m_slider->value());
    return m_scale != 0 ? m_spin->value() / m_scale : 0.0;
}

void SidebarFragmentLabelSliderSpinBox::setValue(double x)
{
    if (!m_slider->isSliderDown()) {
        // An empty or inverted range puts the handle at the start.
        const double span = m_max - m_min;
        const double pos = span > 0 ? finiteOr0((x - m_min) * 1000 / span) : 0.0;
        const bool b = m_slider->blockSignals(true);
        m_slider->setValue(static_cast<int>(qBound(-1e9, pos, 1e9)));
        m_slider->blockSignals(b);
    }
    m_spin->setValue(x * m_scale);
}

void SidebarFragmentLabelSliderSpinBox::setRange(double min, double max)
{
    m_min = min;
    m_max = max;
    updateSpinRange();
}

void SidebarFragmentLabelSliderSpinBox::setScale(double scale)
{
    m_scale = scale;
    updateSpinRange();
}

void SidebarFragmentLabelSliderSpinBox::setSingleStep(double step) { m_spin->setSingleStep(step); }
void SidebarFragmentLabelSliderSpinBox::setSuffix(const QString& suffix) { m_spin->setSuffix(suffix); }
void SidebarFragmentLabelSliderSpinBox::setDecimals(int decimals) { m_spin->setDecimals(decimals); }

// --- light source ----------------------------------------------------------------------------------

namespace {
// The angle field runs 0..359: straight up (360) shows as 0 rather than being held at 359.
double angleShown(double degrees)
{
    if (!std::isfinite(degrees))
        return 0;
    const double a = std::fmod(degrees, 360.0);
    return a < 0 ? a + 360 : a;
}
} // namespace

SidebarFragmentLightSource::SidebarFragmentLightSource(QWidget* parent)
    : SidebarWidgetFragmentBase(parent),
      m_directional(new DirectionalWidget(this)),
      m_angle(makeSpin(this, 0, 359, 0, QStringLiteral("\u00B0"), true)),
      m_altitude(makeSpin(this, 10, 100, 0))
{
    setFixedSize(272, 68);
    m_directional->move(0, 0);
    auto* angle = makeDragLabel(tr("Angle:", "sidebar light source"), m_angle, this);
    auto* altitude = makeDragLabel(tr("Altitude:", "sidebar light source"), m_altitude, this);
    for (auto* l : {angle, altitude}) {
        l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        l->setMaximumWidth(70);
    }
    angle->move(136, 4);
    m_angle->move(202, 4);
    altitude->move(136, 39);
    m_altitude->move(202, 39);
    connect(m_directional, &DirectionalWidget::valueChanged, this, &SidebarFragmentLightSource::onDirectionalChanged);
    onSpinChange(m_angle, this, &SidebarFragmentLightSource::onSpinChanged);
    onSpinChange(m_altitude, this, &SidebarFragmentLightSource::onSpinChanged);
}

void SidebarFragmentLightSource::setValues(double direction, double altitude)
{
    m_directional->setValue(direction, altitude);
    m_angle->setValue(angleShown(direction));
    m_altitude->setValue(altitude * 100);
}

void SidebarFragmentLightSource::onDirectionalChanged()
{
    m_angle->setValue(angleShown(m_directional->getDegrees()));
    m_altitude->setValue(m_directional->getAlt() * 100);
    emit valuesChanged(m_directional->getDegrees(), m_directional->getAlt());
}

void SidebarFragmentLightSource::onSpinChanged()
{
    m_directional->setValue(m_angle->value(), m_altitude->value() / 100);
    emit valuesChanged(m_directional->getDegrees(), m_directional->getAlt());
}

// --- clip, gain and invert -------------------------------------------------------------------------

SidebarFragmentKeying::SidebarFragmentKeying(QWidget* parent)
    : SidebarWidgetFragmentBase(parent),
      m_clip(new SidebarFragmentLabelSliderSpinBox(tr("Clip:", "key transparency"), this)),
      m_gain(new SidebarFragmentLabelSliderSpinBox(tr("Gain:", "key transparency"), this)),
      m_invert(new SidebarWidgetCheckBox(tr("Invert key", "key transparency"), this))
{
    m_clip->setSuffix(QStringLiteral("%"));
    m_gain->setSuffix(QStringLiteral("%"));
    m_invert->setFixedWidth(272);
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    box->addWidget(m_clip);
    box->addSpacing(10);
    box->addWidget(m_gain);
    box->addSpacing(5);
    box->addWidget(m_invert);
    connect(m_clip, &SidebarFragmentLabelSliderSpinBox::valueChanged, this, &SidebarFragmentKeying::clipChanged);
    connect(m_gain, &SidebarFragmentLabelSliderSpinBox::valueChanged, this, &SidebarFragmentKeying::gainChanged);
    connect(m_invert, &QCheckBox::clicked, this, &SidebarFragmentKeying::invertChanged);
}

void SidebarFragmentKeying::setClip(double value) { m_clip->setValue(value); }
void SidebarFragmentKeying::setGain(double value) { m_gain->setValue(value); }

void SidebarFragmentKeying::setInvert(bool invert)
{
    const bool b = m_invert->blockSignals(true);
    m_invert->setChecked(invert);
    m_invert->blockSignals(b);
}

// --- hue -------------------------------------------------------------------------------------------

SidebarFragmentHue::SidebarFragmentHue(QWidget* parent)
    : QWidget(parent),
      m_label(nullptr),
      m_slider(new SidebarWidgetColourSlider(this)),
      m_spin(makeSpin(this, 0, 360, 1, QStringLiteral("\u00B0"), true))
{
    setFixedSize(277, 39);
    m_label = makeDragLabel(tr("Hue:", "colour generator"), m_spin, this, LabelCaption);
    m_label->setMaximumSize(190, 20);
    m_label->move(5, 0);
    m_slider->setRange(0, 1000);
    m_slider->setGeometry(0, 23, 183, 13);
    m_spin->setGeometry(207, 14, 70, 25);
    QList<QColor> colours;
    for (int i = 0; i < 16; ++i)
        colours.append(QColor::fromHslF(i / 16.0, 1.0, 0.5));
    m_slider->setColours(colours);
    connect(m_slider, &QSlider::valueChanged, this, [this](int v) { emit hueChanged(v * 360.0 / 1000); });
    onSpinChange(m_spin, this, [this] { emit hueChanged(m_spin->value()); });
}

void SidebarFragmentHue::setHue(double hue)
{
    const double pos = finiteOr0(1000 * hue / 360);
    m_slider->setValue(static_cast<int>(std::round(qBound(-1e9, pos, 1e9))));
    m_spin->setValue(hue);
}

// --- fill and key sources --------------------------------------------------------------------------

SidebarFragmentKeySources::SidebarFragmentKeySources(QWidget* parent)
    : SidebarWidgetFragmentBase(parent),
      m_fillLabel(new SidebarWidgetLabel(LabelText, this)),
      m_cutLabel(new SidebarWidgetLabel(LabelText, this)),
      m_fill(new SidebarWidgetComboBox(this)),
      m_cut(new SidebarWidgetComboBox(this))
{
    setFixedHeight(60);
    m_fillLabel->setText(tr("Fill Source:", "key sources"));
    m_cutLabel->setText(tr("Key Source:", "key sources"));
    connect(m_fill, qOverload<int>(&QComboBox::activated), this, &SidebarFragmentKeySources::fillChanged);
    connect(m_cut, qOverload<int>(&QComboBox::activated), this, &SidebarFragmentKeySources::cutChanged);
}

void SidebarFragmentKeySources::updateLayout()
{
    m_fillLabel->move(0, 0);
    m_cutLabel->move(0, height() - 25);
    m_fill->setGeometry(94, 0, width() - 94, 25);
    m_cut->setGeometry(94, height() - 25, width() - 94, 25);
}

void SidebarFragmentKeySources::setFillSources(QStringList sources) { m_fill->setItems(sources); }
void SidebarFragmentKeySources::setCutSources(QStringList sources) { m_cut->setItems(sources); }

void SidebarFragmentKeySources::setFill(int index)
{
    const bool b = m_fill->blockSignals(true);
    m_fill->setCurrentIndex(index);
    m_fill->blockSignals(b);
}

void SidebarFragmentKeySources::setCut(int index)
{
    const bool b = m_cut->blockSignals(true);
    m_cut->setCurrentIndex(index);
    m_cut->blockSignals(b);
}

void SidebarFragmentKeySources::setFillEnabled(bool enabled)
{
    m_fillLabel->setEnabled(enabled);
    m_fill->setEnabled(enabled);
}

void SidebarFragmentKeySources::setCutEnabled(bool enabled)
{
    m_cutLabel->setEnabled(enabled);
    m_cut->setEnabled(enabled);
}

// --- X/Y pair --------------------------------------------------------------------------------------

SidebarFragmentLabelXYSpinBox::SidebarFragmentLabelXYSpinBox(const QString& text, QWidget* parent)
    : SidebarWidgetFragmentBase(parent),
      m_title(new SidebarWidgetLabel(LabelText, this)),
      m_xLabel(nullptr),
      m_yLabel(nullptr),
      m_x(makeSpin(this, -1e9, 1e9, 2)),
      m_y(makeSpin(this, -1e9, 1e9, 2)),
      m_link(new SidebarWidgetPixmapButton(this, false))
{
    setFixedHeight(25);
    m_title->setText(text);
    m_xLabel = makeDragLabel(tr("X:", "sidebar position"), m_x, this);
    m_yLabel = makeDragLabel(tr("Y:", "sidebar position"), m_y, this);
    m_xLabel->setFixedWidth(15);
    m_yLabel->setFixedWidth(15);
    const SwitcherPixmap link(QStringLiteral(":/Sidebar_link.png"));
    const SwitcherPixmap active(QStringLiteral(":/Sidebar_link_active.png"));
    m_link->setNormalPixmap(link, link);
    m_link->setCheckedPixmap(active, active);
    m_link->setDisabledPixmap(link, SwitcherPixmap(QStringLiteral(":/Sidebar_link_active_disabled.png")));
    m_link->setUserCheckable(false);
    m_link->setChecked(false);
    m_link->hide();
    onSpinChange(m_x, this, &SidebarFragmentLabelXYSpinBox::onXChanged);
    onSpinChange(m_y, this, &SidebarFragmentLabelXYSpinBox::onYChanged);
    connect(m_link, &QAbstractButton::pressed, this, &SidebarFragmentLabelXYSpinBox::onLinkPressed);
}

void SidebarFragmentLabelXYSpinBox::updateLayout()
{
    m_title->move(0, 0);
    m_x->move(94, 0);
    m_y->move(width() - 70, 0);
    m_link->move(m_x->x() + m_x->width() + 5, 0);
    m_xLabel->move(m_x->x() - 15, 0);
    m_yLabel->move(m_y->x() - 15, 0);
}

void SidebarFragmentLabelXYSpinBox::onXChanged()
{
    const double x = m_x->value();
    emit valueChanged(x, m_link->isChecked() ? x : m_y->value());
}

void SidebarFragmentLabelXYSpinBox::onYChanged()
{
    const double y = m_y->value();
    emit valueChanged(m_link->isChecked() ? y : m_x->value(), y);
}

void SidebarFragmentLabelXYSpinBox::onLinkPressed()
{
    const bool linked = m_link->isChecked();
    if (!linked)
        m_y->userSetValue(m_x->value());
    emit userLinkChanged(!linked);
}

void SidebarFragmentLabelXYSpinBox::setValue(double x, double y)
{
    m_x->setValue(x);
    m_y->setValue(y);
}

void SidebarFragmentLabelXYSpinBox::setRange(double xMin, double xMax, double yMin, double yMax)
{
    const bool bx = m_x->blockSignals(true);
    m_x->setRange(xMin, xMax);
    m_x->blockSignals(bx);
    const bool by = m_y->blockSignals(true);
    m_y->setRange(yMin, yMax);
    m_y->blockSignals(by);
}

void SidebarFragmentLabelXYSpinBox::setIncrement(double xInc, double yInc)
{
    m_x->setSingleStep(xInc);
    m_y->setSingleStep(yInc);
}

void SidebarFragmentLabelXYSpinBox::setDecimals(int xCount, int yCount)
{
    const bool bx = m_x->blockSignals(true);
    m_x->setDecimals(xCount);
    m_x->blockSignals(bx);
    const bool by = m_y->blockSignals(true);
    m_y->setDecimals(yCount);
    m_y->blockSignals(by);
}

void SidebarFragmentLabelXYSpinBox::setEnabled(bool enableX, bool enableY)
{
    m_x->setEnabled(enableX);
    m_xLabel->setEnabled(enableX);
    m_y->setEnabled(enableY);
    m_yLabel->setEnabled(enableY);
    m_title->setEnabled(enableX || enableY);
}

void SidebarFragmentLabelXYSpinBox::setLinkEnabled(bool linkEnabled)
{
    m_link->setVisible(linkEnabled);
    m_link->setChecked(linkEnabled);
}

void SidebarFragmentLabelXYSpinBox::setLink(bool linked) { m_link->setChecked(linked); }

// --- rotation --------------------------------------------------------------------------------------

SidebarWidgetRotationLabel::SidebarWidgetRotationLabel(SidebarFragmentRotation* fragment, QWidget* parent)
    : SidebarWidgetDragLabel(LabelText, parent), m_fragment(fragment)
{
}

void SidebarWidgetRotationLabel::mousePressEvent(QMouseEvent* event)
{
    SidebarWidgetDragLabel::mousePressEvent(event);
    if (m_fragment)
        m_start = static_cast<int>(std::round(m_fragment->value()));
}

void SidebarWidgetRotationLabel::mouseDrag(const QPoint& delta)
{
    if (!m_fragment)
        return;
    // Held within the fragment's limits, like typed values.
    const long long v = qBound<long long>(SidebarFragmentRotation::kMinimum, static_cast<long long>(m_start) + delta.x(),
                                          SidebarFragmentRotation::kMaximum);
    m_fragment->userSetValue(static_cast<double>(v));
}

SidebarFragmentRotation::SidebarFragmentRotation(QWidget* parent)
    : SidebarWidgetFragmentBase(parent),
      m_label(new SidebarWidgetRotationLabel(this, this)),
      m_turns(new SidebarWidgetLineEdit(this)),
      m_times(new SidebarWidgetLabel(LabelText, this)),
      m_degrees(makeSpin(this, -9999, 9999, 0, QStringLiteral("\u00B0")))
{
    setFixedHeight(25);
    m_label->setText(tr("Rotation:", "sidebar"));
    m_label->setMaximumSize(100, 25);
    m_label->move(0, 0);
    m_turns->setValidator(new LenientIntValidator(m_turns));
    m_turns->setGeometry(94, 0, 54, 25);
    m_times->setText(tr("x", "sidebar multiply"));
    m_times->setAlignment(Qt::AlignCenter);
    m_times->setGeometry(165, 0, 20, 25);
    m_degrees->setGeometry(202, 0, 70, 25);
    // Leaving the turns field or Return in it with nothing typed sends nothing; a text that is no
    // number shows the turns again and sends nothing either.
    connect(m_turns, &QLineEdit::editingFinished, this, [this] {
        if (!m_turns->isModified())
            return;
        bool ok = false;
        NumberText::read(m_turns->text(), &ok);
        if (ok)
            updateValue();
        else
            setValue(value());
    });
    connect(m_degrees, qOverload<double>(&SidebarWidgetSpinBox::editingFinished), this,
            &SidebarFragmentRotation::updateValue);
    connect(m_degrees, &SidebarWidgetSpinBox::stepClicked, this, &SidebarFragmentRotation::updateValue);
    setValue(0);
}

double SidebarFragmentRotation::value() const
{
    // A fraction of a turn counts ("1,5" is 540 degrees more); no number keeps the turns shown.
    bool ok = false;
    double turns = NumberText::read(m_turns->text(), &ok);
    if (!ok || !std::isfinite(turns))
        turns = double(m_shownTurns);
    turns = qBound(-1e9, turns, 1e9);
    const double v = turns * 360.0 + m_degrees->value();
    return qBound<double>(kMinimum, v, kMaximum);
}

void SidebarFragmentRotation::setValue(double degrees)
{
    const double bounded = std::isfinite(degrees) ? qBound(-1e15, degrees, 1e15) : 0.0;
    const long long r = std::llround(bounded);
    m_degrees->setValue(static_cast<double>(r % 360));
    m_shownTurns = r / 360;
    m_turns->setText(QString::number(m_shownTurns));
}

void SidebarFragmentRotation::userSetValue(double degrees)
{
    setValue(degrees);
    emit valueChanged(degrees);
}

void SidebarFragmentRotation::updateValue()
{
    const double v = value();
    setValue(v);
    emit valueChanged(v);
}

// --- direction -------------------------------------------------------------------------------------

namespace {
struct DirectionImages {
    const char* normal;
    const char* push;
    const char* active;
    const char* hover;
    const char* disabled;
};

const DirectionImages kNormalImages{":/Sidebar_Direction_Normal_Default.png", ":/Sidebar_Direction_Normal_Push.png",
                                    ":/Sidebar_Direction_Normal_Active.png", ":/Sidebar_Direction_Normal_Hover.png",
                                    ":/Sidebar_Direction_Normal_Disabled.png"};
const DirectionImages kReverseImages{":/Sidebar_Direction_Reverse_Default.png", ":/Sidebar_Direction_Reverse_Push.png",
                                     ":/Sidebar_Direction_Reverse_Active.png", ":/Sidebar_Direction_Reverse_Hover.png",
                                     ":/Sidebar_Direction_Reverse_Disabled.png"};

SidebarWidgetPixmapButton* makeDirectionButton(const DirectionImages& images, QWidget* parent)
{
    auto pix = [](const char* name) { return SwitcherPixmap(QString::fromLatin1(name)); };
    auto* b = new SidebarWidgetPixmapButton(parent, false);
    b->setNormalPixmap(pix(images.normal), pix(images.push));
    b->setCheckedPixmap(pix(images.active), pix(images.push));
    b->setHoverPixmap(pix(images.hover));
    b->setDisabledPixmap(pix(images.disabled), SwitcherPixmap());
    return b;
}
} // namespace

SidebarFragmentDirection::SidebarFragmentDirection(QWidget* parent)
    : SidebarWidgetFragmentBase(parent),
      m_label(new SidebarWidgetLabel(LabelText, this)),
      m_normal(makeDirectionButton(kNormalImages, this)),
      m_reverse(makeDirectionButton(kReverseImages, this)),
      m_flipFlop(new SidebarWidgetCheckBox(tr("Flip Flop", "sidebar direction"), this))
{
    setFixedHeight(25);
    m_label->setText(tr("Direction:", "sidebar direction"));
    m_flipFlop->setMaximumWidth(95);
    setReverse(false);
    connect(m_normal, &QAbstractButton::clicked, this, [this](bool checked) { emit reverseChanged(checked); });
    connect(m_reverse, &QAbstractButton::clicked, this, [this](bool checked) { emit reverseChanged(!checked); });
    connect(m_flipFlop, &QCheckBox::clicked, this, &SidebarFragmentDirection::flipFlopChanged);
}

void SidebarFragmentDirection::updateLayout()
{
    m_label->move(0, 0);
    m_normal->move(93, 1);
    m_reverse->move(m_normal->x() + m_normal->width(), 1);
    m_flipFlop->adjustSize();
    m_flipFlop->move(width() - m_flipFlop->width(), 0);
}

void SidebarFragmentDirection::setReverse(bool reverse)
{
    m_normal->setChecked(!reverse);
    m_reverse->setChecked(reverse);
}

void SidebarFragmentDirection::setFlipFlop(bool on)
{
    const bool b = m_flipFlop->blockSignals(true);
    m_flipFlop->setChecked(on);
    m_flipFlop->blockSignals(b);
}

// --- colour ----------------------------------------------------------------------------------------

SidebarFragmentColour::SidebarFragmentColour(QWidget* parent)
    : SidebarWidgetFragmentBase(parent),
      m_label(new SidebarWidgetLabel(LabelText, this)),
      m_button(new SidebarWidgetColourButton(this, true)),
      m_hueLabel(nullptr),
      m_satLabel(nullptr),
      m_lumLabel(nullptr),
      m_hue(makeSpin(this, 0, 360, 1, QStringLiteral("\u00B0"), true)),
      m_sat(makeSpin(this, 0, 100, 1, QStringLiteral("%"))),
      m_lum(makeSpin(this, 0, 100, 1, QStringLiteral("%")))
{
    setFixedHeight(86);
    m_label->setText(tr("Color:", "sidebar colour selector"));
    m_label->setFixedHeight(m_button->height());
    m_hueLabel = makeDragLabel(tr("Hue:", "sidebar colour selector"), m_hue, this);
    m_satLabel = makeDragLabel(tr("Sat:", "sidebar colour selector"), m_sat, this);
    m_lumLabel = makeDragLabel(tr("Lum:", "sidebar colour selector"), m_lum, this);
    for (SidebarWidgetSpinBox* s : {m_hue, m_sat, m_lum})
        onSpinChange(s, this, &SidebarFragmentColour::onSpinChanged);
    connect(m_button, &SidebarWidgetColourButton::colourChanged, this, &SidebarFragmentColour::onButtonColourChanged);
}

void SidebarFragmentColour::updateLayout()
{
    const int w = width();
    m_label->move(0, 0);
    m_button->move(94, 0);
    const int labelY = m_button->height() + 9;
    const int spinY = labelY + 25;
    m_hue->move(0, spinY);
    m_sat->move(w / 2 - 35, spinY);
    m_lum->move(w - 70, spinY);
    m_hueLabel->move(0, labelY);
    m_satLabel->move(m_sat->x(), labelY);
    m_lumLabel->move(qMin(m_lum->x(), w - m_lumLabel->sizeHint().width()), labelY);
}

void SidebarFragmentColour::setColour(double hue, double sat, double luma)
{
    m_hue->setValue(hue);
    m_sat->setValue(sat * 100);
    m_lum->setValue(luma * 100);
    m_button->setColour(hue / 360, sat, luma);
}

void SidebarFragmentColour::onSpinChanged()
{
    emit colourChanged(m_hue->value(), m_sat->value() / 100, m_lum->value() / 100);
}

void SidebarFragmentColour::onButtonColourChanged(double hue, double sat, double luma)
{
    for (SidebarWidgetSpinBox* s : {m_hue, m_sat, m_lum})
        s->clearFocus();
    emit colourChanged(hue * 360, sat, luma);
}
