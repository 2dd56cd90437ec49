/*
 * Carries a colour between a switcher's colour generator and a set of sliders, spin boxes and a
 * swatch, with hue, saturation and luma passed as fractions of 0..1. A report from the switcher
 * runs through onColourChange() and the model's colourChanged signal into setColour(). An
 * operator's change runs the other way, from one of the three on...ValueChanged slots to
 * userChangedColour(). The palette builds one set of controls per model and shows one set's
 * sliders at a time on a stack, while the swatches stay beside the group buttons. Connecting reads
 * no values, so the controls wait for the model's next report or flush().
 */
#include "SidebarColourGenerators.h"

#include "APIInput.h"
#include "SidebarButtons.h"
#include "SidebarChangedParts.h"
#include "SidebarLabels.h"
#include "SidebarValueControls.h"
#include "SwitcherPixmap.h"

#include <QColor>
#include <QStackedWidget>

#include <cmath>

// ---- model ----------------------------------------------------------------------------------

SidebarModelColourGenerator::SidebarModelColourGenerator(int index, IVynSwitcherInputColor* colour, QObject* parent)
    : QObject(parent), m_index(index), m_colour(colour)
{
    // The callback object gets no parent, so the destructor has to delete it. The three signals
    // share one slot, which reads the whole colour afresh and ignores whatever value the signal
    // carried.
    m_callback = new APIInputColorCallback(colour);
    connect(m_callback, &APIInputColorCallback::hueChanged, this, &SidebarModelColourGenerator::onColourChange);
    connect(m_callback, &APIInputColorCallback::saturationChanged, this, &SidebarModelColourGenerator::onColourChange);
    connect(m_callback, &APIInputColorCallback::lumaChanged, this, &SidebarModelColourGenerator::onColourChange);
}

// The destructor body runs before the members are destroyed, so the callback goes while m_colour
// still holds its reference.
SidebarModelColourGenerator::~SidebarModelColourGenerator()
{
    delete m_callback;
}

void SidebarModelColourGenerator::flush() { onColourChange(); }

// Reports the three parts together, whichever one changed. If a getter fails nothing is emitted,
// so listeners don't get a colour with a zero standing in for the unread part.
void SidebarModelColourGenerator::onColourChange()
{
    if (!m_colour)
        return;
    double hue = 0, sat = 0, luma = 0;
    if (m_colour->GetHue(&hue) < 0 || m_colour->GetSaturation(&sat) < 0 || m_colour->GetLuma(&luma) < 0)
        return;
    // Hue comes in degrees and leaves as a fraction: 359.9 becomes 1.0. Saturation and luma are
    // passed on as they are.
    emit colourChanged(hue / kHueScale, sat, luma);
}

void SidebarModelColourGenerator::userChangedColour(double hue, double sat, double luma)
{
    if (!m_colour)
        return;
    using C = IVynSwitcherInputColor;
    // Back to degrees before the comparison with the switcher's value: a hue of 0.5 becomes
    // 179.95.
    setIfChanged(m_colour.get(), &C::GetHue, &C::SetHue, hue * kHueScale, 10.0);
    setIfChanged(m_colour.get(), &C::GetSaturation, &C::SetSaturation, sat, 1000.0);
    setIfChanged(m_colour.get(), &C::GetLuma, &C::SetLuma, luma, 1000.0);
}

// ---- one generator's controls ---------------------------------------------------------------

namespace {

// The maximum and the display both have one decimal, which 359.9 needs. With wrapping on, stepping
// up past the maximum starts again at 0.0, as suits an angle; the percentage boxes stop at their
// ends.
SidebarWidgetSpinBox* makeBox(QWidget* parent, double max, const QString& suffix, bool wrapping)
{
    auto* box = new SidebarWidgetSpinBox(parent);
    box->setRange(0.0, max);
    box->setDecimals(1);
    box->setSuffix(suffix);
    box->setWrapping(wrapping);
    return box;
}

SidebarWidgetSpinBoxLabel* makeLabel(const QString& text, SidebarWidgetSpinBox* target, QWidget* parent)
{
    auto* label = new SidebarWidgetSpinBoxLabel(LabelCaption, parent);
    label->setText(text);
    label->setMaximumSize(190, 20);
    label->setDragTarget(target);
    return label;
}

SidebarWidgetColourSlider* makeSlider(QWidget* parent, int max)
{
    auto* slider = new SidebarWidgetColourSlider(parent);
    slider->setRange(0, max);
    return slider;
}

// QColor::fromHslF takes parts within 0..1, so the hue is clamped first. NaN or an infinity
// becomes 0, which is red.
QColor fullColour(double hue)
{
    const double h = std::isfinite(hue) ? qBound(0.0, hue, 1.0) : 0.0;
    return QColor::fromHslF(h, 1.0, 0.5, 1.0);
}

} // namespace

SidebarWidgetColourGeneratorControls::SidebarWidgetColourGeneratorControls(QWidget* parent) : QObject(parent)
{
    m_swatch = new SidebarWidgetColourButton(parent, true);
    m_hueBox = makeBox(parent, 359.9, QString::fromUtf8("\u00B0"), true);
    m_satBox = makeBox(parent, 100.0, QStringLiteral("%"), false);
    m_lumBox = makeBox(parent, 100.0, QStringLiteral("%"), false);
    m_hueLabel = makeLabel(tr("Hue:", "colour generator"), m_hueBox, parent);
    m_satLabel = makeLabel(tr("Saturation:", "colour generator"), m_satBox, parent);
    m_lumLabel = makeLabel(tr("Luminance:", "colour generator"), m_lumBox, parent);
    // Sliders hold integers, so the ranges set the resolution: 3599 steps of 0.1 degree for hue,
    // 1000 steps of 0.1 % for the other two. setColour() and onSliderValueChanged() use the same
    // numbers and must change with them.
    m_hueSlider = makeSlider(parent, 3599);
    m_satSlider = makeSlider(parent, 1000);
    m_lumSlider = makeSlider(parent, 1000);

    // Sixteen full colours 22.5 degrees apart, from red at 0 to 337.5 degrees.
    QList<QColor> hues;
    for (int i = 0; i < 16; ++i)
        hues << QColor::fromHslF(i / 16.0, 1.0, 0.5, 1.0);
    m_hueSlider->setColours(hues);
    m_lumSlider->setColours({Qt::black, Qt::white});
    // A start value; setColour() replaces the coloured end whenever a new hue arrives.
    m_satSlider->setColours({Qt::white, fullColour(0)});

    for (SidebarWidgetColourSlider* s : {m_hueSlider, m_satSlider, m_lumSlider})
        connect(s, &QSlider::valueChanged, this, &SidebarWidgetColourGeneratorControls::onSliderValueChanged);
    for (SidebarWidgetSpinBox* b : {m_hueBox, m_satBox, m_lumBox}) {
        connect(b, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
                &SidebarWidgetColourGeneratorControls::onBoxValueChanged);
        // editingFinished also comes on Enter or loss of focus without a new value, so
        // onBoxValueChanged() can emit the same colour again.
        connect(b, &QAbstractSpinBox::editingFinished, this, &SidebarWidgetColourGeneratorControls::onBoxValueChanged);
    }
    connect(m_swatch, &SidebarWidgetColourButton::colourChanged, this,
            &SidebarWidgetColourGeneratorControls::onPickerValueChanged);
}

// Moves the labels, sliders and boxes to the page but leaves the swatch on the palette.
// setParent() hides a widget and puts it at (0, 0), so placing and show() must follow it. With a
// width of 276 a slider is 185 wide and a box spans 207 to 277; the last box ends at 98 + 14 + 25
// = 137, the height of the stack.
void SidebarWidgetColourGeneratorControls::placeOn(QWidget* page, int leftOffset, int width)
{
    struct Row {
        SidebarWidgetSpinBoxLabel* label;
        SidebarWidgetColourSlider* slider;
        SidebarWidgetSpinBox* box;
        int y;
    };
    const Row rows[] = {{m_hueLabel, m_hueSlider, m_hueBox, 0},
                        {m_satLabel, m_satSlider, m_satBox, 49},
                        {m_lumLabel, m_lumSlider, m_lumBox, 98}};
    for (const Row& r : rows) {
        r.label->setParent(page);
        r.slider->setParent(page);
        r.box->setParent(page);
        r.label->move(leftOffset, r.y);
        r.slider->setGeometry(0, r.y + 23, width - 91, 13);
        r.box->setGeometry(width - 69, r.y + 14, 70, 25);
        r.label->show();
        r.slider->show();
        r.box->show();
    }
}

// Spreads one colour over controls of different scales. A hue of 0.25 puts the hue slider at 900
// (899.75 rounded) and the hue box at 89.975, shown with one decimal; a saturation of 0.5 gives
// 500 and 50 %.
void SidebarWidgetColourGeneratorControls::setColour(double hue, double sat, double luma)
{
    m_swatch->setColour(hue, sat, luma);
    m_satSlider->setColours({Qt::white, fullColour(hue)});
    m_hueSlider->setValue(int(std::lround(hue * 3599)));
    m_satSlider->setValue(int(std::lround(sat * 1000)));
    m_lumSlider->setValue(int(std::lround(luma * 1000)));
    m_hueBox->setValue(hue * SidebarModelColourGenerator::kHueScale);
    m_satBox->setValue(sat * 100);
    m_lumBox->setValue(luma * 100);
}

void SidebarWidgetColourGeneratorControls::onSliderValueChanged()
{
    emit colourChanged(m_hueSlider->value() / 3599.0, m_satSlider->value() / 1000.0, m_lumSlider->value() / 1000.0);
}

// Sends the three boxes together, so parts the operator left alone go out at the precision of
// their boxes.
void SidebarWidgetColourGeneratorControls::onBoxValueChanged()
{
    emit colourChanged(m_hueBox->value() / SidebarModelColourGenerator::kHueScale, m_satBox->value() / 100.0,
                       m_lumBox->value() / 100.0);
}

void SidebarWidgetColourGeneratorControls::onPickerValueChanged(double hue, double sat, double luma)
{
    // A spin box that loses the focus emits editingFinished, which runs onBoxValueChanged(). Doing
    // this first lets the picker's colour go out last.
    for (SidebarWidgetSpinBox* b : {m_hueBox, m_satBox, m_lumBox})
        b->clearFocus();
    // A grey has no hue of its own: keep the generator's, as shown (also when it was grey already).
    if (!(sat > 0.0) || !(hue >= 0.0))
        hue = m_hueBox->value() / SidebarModelColourGenerator::kHueScale;
    emit colourChanged(hue, sat, luma);
}

// ---- palette --------------------------------------------------------------------------------

SidebarWidgetColourGenerators::SidebarWidgetColourGenerators(QWidget* parent) : SidebarWidgetBase(parent)
{
    setAutoFillBackground(false);
    setAttribute(Qt::WA_NoSystemBackground);
    m_border = new SidebarWidgetBorder(this, true);
    m_stack = new QStackedWidget(this);
    setFixedSize(304, 204);
}

SidebarWidgetColourGenerators::~SidebarWidgetColourGenerators()
{
    // The controls' widgets are the palette's children and go with it.
    qDeleteAll(m_controls);
    m_controls.clear();
}

void SidebarWidgetColourGenerators::connectToModels(QList<SidebarModelColourGenerator*> models)
{
    for (SidebarModelColourGenerator* model : models) {
        auto* button = new SidebarWidgetRadioButton(this);
        button->setFixedHeight(25);
        connect(button, &QAbstractButton::clicked, this, &SidebarWidgetColourGenerators::onGroupBtnPressed);
        m_groupButtons.append(button);

        auto* controls = new SidebarWidgetColourGeneratorControls(this);
        // The constructor's parent argument also served as parent of the widgets, so it can't
        // simply be left out; only the QObject itself is detached here.
        controls->setParent(nullptr); // owned by the list, not by the QObject tree
        connect(model, &SidebarModelColourGenerator::colourChanged, controls,
                &SidebarWidgetColourGeneratorControls::setColour);
        connect(controls, &SidebarWidgetColourGeneratorControls::colourChanged, model,
                &SidebarModelColourGenerator::userChangedColour);
        connect(controls->swatch(), &QAbstractButton::pressed, this, &SidebarWidgetColourGenerators::onColourBtnPressed);
        m_controls.append(controls);
    }
    updateLayout();
    setCurrentGroup(0);
}

// Can be called again: it drops the old pages and builds new ones around the same controls.
void SidebarWidgetColourGenerators::updateLayout()
{
    static const int leftOffset = SwitcherPixmap(QStringLiteral(":/Sidebar_ColorsliderDefault.png")).logicalWidth() / 2 - 1;
    for (int g = 0; g < m_groupButtons.size(); ++g) {
        SidebarWidgetRadioButton* button = m_groupButtons[g];
        // setCurrentGroup() keeps the buttons exclusive itself. Qt's own exclusivity would refuse
        // to uncheck the checked button, which that loop relies on.
        button->setAutoExclusive(false);
        button->setText(tr("Color %L1:", "colour generator").arg(g + 1));
        button->move(leftOffset + 11 + 142 * g, 16);
        button->show();
        SidebarWidgetColourButton* swatch = m_controls[g]->swatch();
        swatch->move(button->x() + button->sizeHint().width() + 10, 15);
        swatch->show();
    }
    m_stack->move(11, 51);
    m_stack->resize(277, 137);
    const int width = m_stack->width() - 1;
    while (m_stack->count() > 0) {
        QWidget* page = m_stack->widget(0);
        m_stack->removeWidget(page);
        page->hide();
        // The old page is still the parent of the sliders, boxes and labels. The delayed deletion
        // lets placeOn() move them to a new page below before the old one goes; a direct delete
        // would destroy them.
        page->deleteLater();
    }
    for (SidebarWidgetColourGeneratorControls* controls : m_controls) {
        auto* page = new QWidget(m_stack);
        m_stack->addWidget(page);
        controls->placeOn(page, leftOffset, width);
    }
}

int SidebarWidgetColourGenerators::currentGroup() const { return m_stack->currentIndex(); }

// A group outside the stack's range unchecks the buttons but leaves the current page showing.
void SidebarWidgetColourGenerators::setCurrentGroup(int group)
{
    for (int i = 0; i < m_groupButtons.size(); ++i)
        m_groupButtons[i]->setChecked(i == group);
    if (group >= 0 && group < m_stack->count())
        m_stack->setCurrentIndex(group);
}

// Clicking the checked button unchecks it, as it isn't auto-exclusive; setCurrentGroup() then
// checks it again.
void SidebarWidgetColourGenerators::onGroupBtnPressed()
{
    const int group = m_groupButtons.indexOf(qobject_cast<SidebarWidgetRadioButton*>(sender()));
    if (group >= 0)
        setCurrentGroup(group);
}

// Runs on pressed, which comes before clicked, so the swatch's own group is in front by the time
// the click is handled.
void SidebarWidgetColourGenerators::onColourBtnPressed()
{
    for (int g = 0; g < m_controls.size(); ++g)
        if (m_controls[g]->swatch() == sender())
            setCurrentGroup(g);
}
