/*
 * Builds a palette of three stacked pages (layout presets with controls per box, art with its
 * border, and copying between boxes) and wires them to the models. User input travels from a
 * control's signal to a userChanged slot of a model; the model's change signals come back to
 * setters here, which write the value and refresh what is enabled. Several setters block signals
 * while writing, so an update is not sent back as user input. The connections have to exist before
 * connectToModel() flushes the border and boxes, because the flushed values arrive through them.
 */
#include "SidebarTessara.h"

#include "ColourPalette.h"
#include "InputSourceModel.h"
#include "SidebarButtons.h"
#include "SidebarFragments.h"
#include "SidebarLabels.h"
#include "SidebarValueControls.h"
#include "StyledWidgets.h"
#include "SwitcherPainter.h"
#include "SwitcherPixmap.h"

#include <QButtonGroup>
#include <QPainter>
#include <QStackedWidget>

namespace {

const uint32_t kArtForeground = VynFourCC("frgd");
const uint32_t kArtBackground = VynFourCC("bkgd");
// Has to equal the data stored with the "No Bevel" entry of the style list, as
// updateBorderEnablement() compares the two to switch off the bevel controls.
const uint32_t kNoBevel = VynFourCC("none");

// Distances in this palette: N below a widget starts at its y + height - 1 + N.
int below(const QWidget* w, int gap) { return w->y() + w->height() - 1 + gap; }

SidebarWidgetLabel* textLabel(const QString& text, QWidget* parent, LabelType type = LabelText)
{
    auto* label = new SidebarWidgetLabel(type, parent);
    label->setText(text);
    return label;
}

} // namespace

// ---- box fragment ---------------------------------------------------------------------------

SidebarWidgetTessaraBoxFragment::SidebarWidgetTessaraBoxFragment(SidebarModelTessaraBox* box,
                                                                 const QStringList& boxNames,
                                                                 SidebarWidgetTessaraBoxPresets* presets,
                                                                 QWidget* parent)
    : SidebarWidgetFragmentBase(parent)
{
    // A fragment is tied to one box for its whole life. Choosing another box shows another
    // fragment in the presets page's stack; nothing is rewired. The fields get their values from
    // the box's signals, not from this constructor.
    setFixedHeight(326);
    m_title = textLabel(tr("Box Control", "sidebar tessara"), this, LabelSubSectionTitle);
    m_menu = new SidebarWidgetMenuButton(this);
    m_menu->addItem(tr("Reset Pos", "sidebar tessara"), SidebarModelTessaraBox::kResetPosition, true);
    m_menu->addItem(tr("Reset Size", "sidebar tessara"), SidebarModelTessaraBox::kResetSize, true);
    m_menu->addItem(tr("Reset Crop", "sidebar tessara"), SidebarModelTessaraBox::kResetCrop, true);
    m_menu->addSeparator();
    m_menu->addItem(tr("Reset All", "sidebar tessara"), SidebarModelTessaraBox::kResetAll, true);
    m_controlLabel = textLabel(tr("Control:", "sidebar tessara"), this);
    m_selector = new SidebarWidgetComboBox(this);
    m_selector->setItems(boxNames);
    m_enable = new SidebarWidgetCheckBox(tr("Enable box", "sidebar tessara"), this);
    m_sourceLabel = textLabel(tr("Source:", "sidebar tessara"), this);
    m_source = new SidebarWidgetComboBox(this);
    m_position = new SidebarFragmentLabelXYSpinBox(tr("Position:", "sidebar tessara"), this);
    m_size = new SidebarWidgetSpinBox(this);
    m_size->setRange(0.0, 1.0);
    m_size->setSingleStep(0.01);
    m_size->setDecimals(2);
    m_size->setFixedWidth(70);
    m_sizeLabel = new SidebarWidgetSpinBoxLabel(LabelText, this);
    m_sizeLabel->setText(tr("Size:", "sidebar tessara"));
    m_sizeLabel->setDragTarget(m_size);
    m_crop = new SidebarWidgetPropertyCheckBox(tr("Crop", "sidebar tessara"), this);
    m_mask = new SidebarFragmentMask(this);

    using B = SidebarModelTessaraBox;
    using W = APITessaraBoxCallback;
    connect(m_menu, &SidebarWidgetMenuButton::itemClicked, box, &B::userReset);
    // QComboBox sends activated for a user's choice but not for setCurrentIndex(), so
    // setActiveBox() can write to this same selector without being called again.
    connect(m_selector, qOverload<int>(&QComboBox::activated), presets, &SidebarWidgetTessaraBoxPresets::setActiveBox);
    connect(box, &W::enabledChanged, this, &SidebarWidgetTessaraBoxFragment::setBoxEnabled);
    // clicked, unlike toggled, is not sent by setChecked(). setBoxEnabled() can therefore show the
    // box's state without reporting it back as a user change. The crop checkbox below works the
    // same way.
    connect(m_enable, &QAbstractButton::clicked, box, &B::userChangedEnabled);
    connect(box, &B::sourcesChanged, m_source, &SidebarWidgetComboBox::setItems);
    connect(box, qOverload<int>(&B::sourceChanged), m_source, [this](int index) {
        // The previous block state is put back instead of plain false, so a block set further out
        // stays in force.
        const bool wasBlocked = m_source->blockSignals(true);
        m_source->setCurrentIndex(index);
        m_source->blockSignals(wasBlocked);
    });
    connect(m_source, qOverload<int>(&QComboBox::activated), box, &B::userChangedSource);
    connect(box, &B::positionRangeChanged, m_position, &SidebarFragmentLabelXYSpinBox::setRange);
    connect(box, &W::positionChanged, m_position, &SidebarFragmentLabelXYSpinBox::setValue);
    connect(m_position, &SidebarFragmentLabelXYSpinBox::valueChanged, box, &B::userChangedPosition);
    connect(box, &W::sizeChanged, m_size, &SidebarWidgetSpinBox::setValue);
    // Both signals lead to the same slot, so userChangedSize() has to cope with receiving one
    // value twice in a row.
    connect(m_size, qOverload<double>(&QDoubleSpinBox::valueChanged), box, &B::userChangedSize);
    connect(m_size, qOverload<double>(&SidebarWidgetSpinBox::editingFinished), box, &B::userChangedSize);
    connect(box, &W::cropEnabledChanged, this, &SidebarWidgetTessaraBoxFragment::setCropEnabled);
    connect(m_crop, &QAbstractButton::clicked, box, &B::userChangedCropEnabled);
    connect(box, &W::cropChanged, m_mask, &SidebarFragmentMask::setRect);
    connect(box, &B::cropRangeChanged, m_mask, &SidebarFragmentMask::setRange);
    connect(m_mask, &SidebarFragmentMask::rectChanged, box, &B::userChangedCrop);
    updateLayout();
}

// Runs from top to bottom, and the order matters: each row takes its y from a widget that has just
// been moved. Labels start at x 0 and the fields beside them at x 94.
void SidebarWidgetTessaraBoxFragment::updateLayout()
{
    const int fieldWidth = width() - 93;
    m_title->move(0, 0);
    m_menu->move(width() - m_menu->width(), 7);
    // below() counts from the last pixel row of the widget above. A title at y 0 with a height of
    // 20 gives 0 + 20 - 1 + 11 = 30, which leaves rows 20 to 29 free.
    m_controlLabel->move(0, below(m_title, 11));
    m_selector->setGeometry(94, m_controlLabel->y(), fieldWidth, m_selector->height());
    m_enable->move(0, below(m_controlLabel, 11));
    m_sourceLabel->move(0, below(m_enable, 11));
    m_source->setGeometry(94, m_sourceLabel->y(), fieldWidth, m_source->height());
    m_position->move(0, below(m_sourceLabel, 11));
    m_sizeLabel->move(0, below(m_position, 11));
    m_size->move(94, m_sizeLabel->y());
    m_crop->move(0, below(m_sizeLabel, 32));
    m_mask->move(0, below(m_crop, 11));
}

// Shows the box's on/off state and greys out its controls. The enable checkbox itself stays
// usable, or the box could not be switched on again.
void SidebarWidgetTessaraBoxFragment::setBoxEnabled(bool enabled)
{
    m_enable->setChecked(enabled);
    m_sourceLabel->setEnabled(enabled);
    m_source->setEnabled(enabled);
    m_position->setEnabled(enabled, enabled);
    m_sizeLabel->setEnabled(enabled);
    m_size->setEnabled(enabled);
    m_crop->setEnabled(enabled);
    // The mask needs both box and crop to be on. This setter reads the crop half from the checkbox
    // and setCropEnabled() reads the box half, so the two signals may arrive in either order.
    m_mask->setEnabled(enabled && m_crop->isChecked());
}

void SidebarWidgetTessaraBoxFragment::setCropEnabled(bool enabled)
{
    m_crop->setChecked(enabled);
    // The checkbox's own enabled state stands for the box state that setBoxEnabled() wrote. If
    // crop is turned on while the box is off, the mask stays disabled until setBoxEnabled(true)
    // finds the crop box checked.
    m_mask->setEnabled(enabled && m_crop->isEnabled());
}

// ---- presets page ---------------------------------------------------------------------------

SidebarWidgetTessaraBoxPresets::SidebarWidgetTessaraBoxPresets(QWidget* parent) : SidebarWidgetFragmentBase(parent)
{
    m_title = textLabel(tr("Layout", "sidebar tessara"), this, LabelSubSectionTitle);
    m_cascade = new SidebarWidgetCheckBox(tr("Enable Cascade", "sidebar tessara"), this);
    m_cascade->hide();
    // Height of the optional cascade row. updateLayout() shifts the buttons down by it and
    // connectToBoxes() adds it to the page height.
    m_cascadeOffset = m_cascade->height() + 10;
    // List index k applies preset k; image numbers as drawn on the buttons.
    const int images[4] = {1, 2, 4, 3};
    for (int k = 0; k < 4; ++k) {
        // Filled in two stages. For k = 2 the number gives ":/Sidebar_Layout_4_%2", then %2 is
        // replaced by "%1.png", which leaves a fresh %1 for the state name:
        // ":/Sidebar_Layout_4_Default.png".
        const QString pattern =
            QStringLiteral(":/Sidebar_Layout_%1_%2").arg(images[k]).arg(QStringLiteral("%1.png"));
        auto pix = [&](const char* state) { return SwitcherPixmap(pattern.arg(QLatin1String(state))); };
        auto* button = new SidebarWidgetPixmapButton(this, pix("Default"), false);
        button->setNormalPixmap(pix("Default"), pix("Push"));
        button->setCheckedPixmap(pix("Active"), pix("Push"));
        button->setHoverPixmap(pix("Hover"));
        button->setUserCheckable(false);
        connect(button, &QAbstractButton::pressed, this, &SidebarWidgetTessaraBoxPresets::onLayoutButtonPressed);
        m_layoutButtons.append(button);
    }
    m_stack = new QStackedWidget(this);
    // toggled is also sent by setChecked(), which is why onTessaraCascadeChanged() has to block
    // signals.
    connect(m_cascade, &QAbstractButton::toggled, this, &SidebarWidgetTessaraBoxPresets::tessaraCascadeChecked);
    setFixedHeight(519);
}

void SidebarWidgetTessaraBoxPresets::connectToBoxes(bool cascadeAvailable, QList<SidebarModelTessaraBox*> boxes)
{
    // The full list of names is built first because the selector in each fragment offers all
    // boxes, not just its own.
    QStringList names;
    for (int i = 0; i < boxes.size(); ++i)
        names << tr("Box %L1", "sidebar tessara box").arg(i + 1);
    for (SidebarModelTessaraBox* box : boxes) {
        auto* fragment = new SidebarWidgetTessaraBoxFragment(box, names, this, m_stack);
        // The list and the stack are filled in the same order, so one index addresses a box in
        // both; setActiveBox() depends on that.
        m_fragments.append(fragment);
        m_stack->addWidget(fragment);
    }
    // Must be set before updateLayout(), which reads it. A flag is kept because isVisible() on the
    // checkbox would also be false whenever the page itself is not showing.
    m_cascadeShown = cascadeAvailable;
    setFixedHeight(519 + (cascadeAvailable ? m_cascadeOffset : 0));
    m_cascade->setVisible(cascadeAvailable);
    updateLayout();
    // With no boxes this returns at the range check and changes nothing.
    setActiveBox(0);
}

void SidebarWidgetTessaraBoxPresets::updateLayout()
{
    const int a = m_cascadeShown ? m_cascadeOffset : 0;
    m_title->move(0, 0);
    m_cascade->move(0, 34);
    // Clockwise from the top left, in the order of the preset index. Image numbers run in reading
    // order instead, so preset 2, at the bottom right, shows image 4 and preset 3, at the bottom
    // left, shows image 3.
    const QPoint positions[4] = {{37, 34 + a}, {138, 34 + a}, {138, 101 + a}, {37, 101 + a}};
    for (int k = 0; k < m_layoutButtons.size(); ++k)
        m_layoutButtons[k]->move(positions[k]);
    // The last button is the bottom left one. Without the cascade row and with a button 63 high,
    // top is 101 + 63 - 1 + 30 = 193, and a page of 519 leaves 326 for the box fragment, its fixed
    // height. The last() call needs the buttons made in the constructor.
    const int top = below(m_layoutButtons.last(), 30);
    m_stack->setGeometry(0, top, width(), qMax(0, height() - top));
}

// Shows the fragment of one box. Reached from any fragment's selector and from connectToBoxes();
// an index outside the list is ignored.
void SidebarWidgetTessaraBoxPresets::setActiveBox(int index)
{
    if (index < 0 || index >= m_fragments.size())
        return;
    m_stack->setCurrentIndex(index);
    // Every fragment has a selector of its own, so all of them are set. Otherwise the newly shown
    // fragment could still name a different box.
    for (SidebarWidgetTessaraBoxFragment* f : m_fragments) {
        const bool wasBlocked = f->boxSelector()->blockSignals(true);
        f->boxSelector()->setCurrentIndex(index);
        f->boxSelector()->blockSignals(wasBlocked);
    }
}

void SidebarWidgetTessaraBoxPresets::onLayoutButtonPressed()
{
    // The position in the list is the preset number. Called without a sending button, the cast
    // gives null, indexOf() gives -1 and nothing is emitted.
    const int index = m_layoutButtons.indexOf(qobject_cast<SidebarWidgetPixmapButton*>(sender()));
    if (index >= 0)
        emit layoutButtonPressed(index);
}

// Shows the model's cascade state. Unblocked, the change would leave through toggled as
// tessaraCascadeChecked and go back to the model as if the user had clicked.
void SidebarWidgetTessaraBoxPresets::onTessaraCascadeChanged(bool cascade)
{
    const bool wasBlocked = m_cascade->blockSignals(true);
    m_cascade->setChecked(cascade);
    m_cascade->blockSignals(wasBlocked);
}

// ---- art page -------------------------------------------------------------------------------

SidebarWidgetTessaraArt::SidebarWidgetTessaraArt(QWidget* parent) : SidebarWidgetFragmentBase(parent)
{
    setFixedHeight(896);
    m_sources = new SidebarFragmentKeySources(this);
    m_placeIn = textLabel(tr("Place In:", "sidebar tessara"), this);
    m_foreground = new SidebarWidgetRadioButton(this);
    m_foreground->setText(tr("Foreground", "sidebar tessara"));
    m_background = new SidebarWidgetRadioButton(this);
    m_background->setText(tr("Background", "sidebar tessara"));
    // Exclusive, so checking one button in setArtOption() unchecks the other.
    auto* group = new QButtonGroup(this);
    group->setExclusive(true);
    group->addButton(m_foreground);
    group->addButton(m_background);
    m_premultiplied = new SidebarWidgetPropertyCheckBox(tr("Pre Multiplied Key", "sidebar tessara"), this);
    m_keying = new SidebarFragmentKeying(this);
    m_border = new SidebarWidgetPropertyCheckBox(tr("Border", "sidebar tessara"), this);
    m_styleLabel = textLabel(tr("Style:", "sidebar tessara"), this);
    m_style = new SidebarWidgetComboBox(this);
    // The option is stored as uint because setBorderStyle() searches with a uint and the readers
    // use toUInt(). The first entry becomes current as soon as it is added, so the list starts at
    // "No Bevel".
    m_style->addItem(tr("No Bevel", "border bevel"), QVariant::fromValue(uint(VynFourCC("none"))));
    m_style->addItem(tr("Bevel In Out", "border bevel"), QVariant::fromValue(uint(VynFourCC("inot"))));
    m_style->addItem(tr("Bevel In", "border bevel"), QVariant::fromValue(uint(VynFourCC("inin"))));
    m_style->addItem(tr("Bevel Out", "border bevel"), QVariant::fromValue(uint(VynFourCC("otot"))));
    m_colour = new SidebarFragmentColour(this);

    struct ValueRow {
        const char* text;
        int decimals;
        bool ownScale;
        double max;
        bool ownRange;
        bool ownStep;
        const char* suffix;
    };
    // The order of the rows fixes the indices used in the rest of this class: 0 outer width, 1
    // inner width, 2 outer soften, 3 inner soften, 4 bevel position, 5 bevel soften. A false flag
    // keeps the fragment's default for that setting, and max is read only when ownRange is true.
    const ValueRow rows[] = {
        {QT_TRANSLATE_NOOP("SidebarWidgetTessaraArt", "Outer Width:"), 2, true, 16.0, true, true, ""},
        {QT_TRANSLATE_NOOP("SidebarWidgetTessaraArt", "Inner Width:"), 2, true, 16.0, true, true, ""},
        {QT_TRANSLATE_NOOP("SidebarWidgetTessaraArt", "Outer Soften:"), 0, false, 1.0, false, false, "%"},
        {QT_TRANSLATE_NOOP("SidebarWidgetTessaraArt", "Inner Soften:"), 0, false, 1.0, false, false, "%"},
        {QT_TRANSLATE_NOOP("SidebarWidgetTessaraArt", "Bevel Position:"), 2, true, 1.0, true, true, ""},
        {QT_TRANSLATE_NOOP("SidebarWidgetTessaraArt", "Bevel Soften:"), 2, true, 1.0, false, true, ""},
    };
    for (const ValueRow& r : rows) {
        // The texts were marked for translation under this class's name, so tr() finds them here.
        auto* f = new SidebarFragmentLabelSliderSpinBox(tr(r.text), this);
        f->setDecimals(r.decimals);
        if (r.ownScale)
            f->setScale(1.0);
        if (r.ownRange)
            f->setRange(0.0, r.max);
        if (r.ownStep)
            f->setSingleStep(0.1);
        // Tests the first character, so rows with an empty suffix are skipped.
        if (*r.suffix)
            f->setSuffix(QString::fromLatin1(r.suffix));
        m_values.append(f);
    }
    m_shadow = textLabel(tr("Shadow:", "sidebar tessara"), this, LabelCaption);
    m_light = new SidebarFragmentLightSource(this);

    // A radio button becomes checked on release, so at pressed isChecked() still shows the old
    // choice. The handler goes by sender() for that reason.
    connect(m_foreground, &QAbstractButton::pressed, this, &SidebarWidgetTessaraArt::onFgBgChanged);
    connect(m_background, &QAbstractButton::pressed, this, &SidebarWidgetTessaraArt::onFgBgChanged);
    connect(m_values[0], &SidebarFragmentLabelSliderSpinBox::valueChanged, this,
            &SidebarWidgetTessaraArt::onBorderWidthChanged);
    connect(m_values[1], &SidebarFragmentLabelSliderSpinBox::valueChanged, this,
            &SidebarWidgetTessaraArt::onBorderWidthChanged);
    connect(m_values[2], &SidebarFragmentLabelSliderSpinBox::valueChanged, this,
            &SidebarWidgetTessaraArt::onBorderSoftChanged);
    connect(m_values[3], &SidebarFragmentLabelSliderSpinBox::valueChanged, this,
            &SidebarWidgetTessaraArt::onBorderSoftChanged);
    connect(m_style, qOverload<int>(&QComboBox::activated), this, &SidebarWidgetTessaraArt::onBorderStyleChanged);
    // Neither radio button is checked at this point, so artInFront() is false and the cut source,
    // the premultiplied box and the keying controls start out disabled.
    updateLayout();
    updateEnablement();
    updateBorderEnablement();
}

void SidebarWidgetTessaraArt::updateLayout()
{
    // K and L stand for the heights of the sources block and the "Place In:" label. With K = 100
    // and L = 20 the label lands at 110, Background at 114, Foreground at 139 and the
    // premultiplied box at 186.
    const int K = m_sources->height(), L = m_placeIn->height();
    const int fieldWidth = width() - 93;
    m_sources->move(0, 0);
    m_placeIn->move(0, K + 10);
    m_background->setGeometry(94, K + 14, fieldWidth, m_background->sizeHint().height());
    m_foreground->setGeometry(94, K + L + 19, fieldWidth, m_foreground->sizeHint().height());
    m_premultiplied->move(0, K + 2 * L + 46);
    m_keying->move(0, below(m_premultiplied, 11));
    m_border->move(0, below(m_keying, 32));
    m_styleLabel->move(0, below(m_border, 11));
    m_style->setGeometry(94, m_styleLabel->y(), fieldWidth, m_style->height());
    m_colour->move(0, below(m_style, 11));
    // Trails one row behind the loop, so each slider hangs below the one before it and the first
    // below the colour fragment.
    QWidget* previous = m_colour;
    for (int i = 0; i < m_values.size(); ++i) {
        m_values[i]->move(0, below(previous, i == 0 ? 16 : 11));
        previous = m_values[i];
    }
    m_shadow->move(0, below(previous, 16));
    // Measured from the last slider row, as the shadow caption is, and not from the caption
    // itself. The light source therefore starts 34 - 16 = 18 pixels below the top of the caption.
    m_light->move(0, below(previous, 34));
}

// Connects the key half of the page, mostly in pairs: the model's change signal to a setter, and
// the control's signal to the matching userChanged slot.
void SidebarWidgetTessaraArt::connectToModel(SidebarModelTessara* model)
{
    using M = SidebarModelTessara;
    using W = APIInputTessaraCallback;
    using S = SidebarFragmentKeySources;
    connect(model, &M::fillSourcesChanged, m_sources, &S::setFillSources);
    connect(model, &M::fillSourceChanged, m_sources, &S::setFill);
    connect(m_sources, &S::fillChanged, model, &M::userChangedFillSource);
    connect(model, &M::cutSourcesChanged, m_sources, &S::setCutSources);
    connect(model, &M::cutSourceChanged, m_sources, &S::setCut);
    connect(m_sources, &S::cutChanged, model, &M::userChangedCutSource);
    connect(model, &W::artOptionChanged, this, &SidebarWidgetTessaraArt::setArtOption);
    connect(this, &SidebarWidgetTessaraArt::artOptionChanged, model, &M::userChangedArtOption);
    connect(model, &W::premultipliedChanged, this, &SidebarWidgetTessaraArt::setPremultipliedEnabled);
    connect(m_premultiplied, &QAbstractButton::clicked, model, &M::userChangedPremultiplied);
    connect(model, &W::clipChanged, m_keying, &SidebarFragmentKeying::setClip);
    connect(m_keying, &SidebarFragmentKeying::clipChanged, model, &M::userChangedClip);
    connect(model, &W::gainChanged, m_keying, &SidebarFragmentKeying::setGain);
    connect(m_keying, &SidebarFragmentKeying::gainChanged, model, &M::userChangedGain);
    connect(model, &W::inverseChanged, m_keying, &SidebarFragmentKeying::setInvert);
    connect(m_keying, &SidebarFragmentKeying::invertChanged, model, &M::userChangedInverse);
    // Rows 0 and 1 are the two widths. The model's scale replaces the range of 0 to 16 they were
    // given in the constructor.
    for (int i = 0; i < 2; ++i)
        connect(model, &M::borderWidthScaleChanged, m_values[i], &SidebarFragmentLabelSliderSpinBox::setRange);
}

// Connects the border half of the page. border may be null, in which case the border controls are
// disabled and no connection is made.
void SidebarWidgetTessaraArt::connectToModel(SidebarModelTessaraBorder* border)
{
    // Stored before the refresh below, which disables every border control when it is false.
    m_hasBorder = border != nullptr;
    updateBorderEnablement();
    if (!border)
        return;
    using B = SidebarModelTessaraBorder;
    using W = APITessaraBorderCallback;
    connect(border, &W::borderEnabledChanged, this, &SidebarWidgetTessaraArt::setBorderEnabled);
    connect(m_border, &QAbstractButton::clicked, border, &B::userChangedBorderEnabled);
    connect(border, &W::borderBevelOptionChanged, this, &SidebarWidgetTessaraArt::setBorderStyle);
    connect(this, &SidebarWidgetTessaraArt::borderStyleChanged, border, &B::userChangedBorderBevelOption);
    connect(border, &W::borderColorChanged, m_colour, &SidebarFragmentColour::setColour);
    connect(m_colour, &SidebarFragmentColour::colourChanged, border, &B::userChangedBorderColor);
    connect(border, &W::borderWidthChanged, this, &SidebarWidgetTessaraArt::setBorderWidth);
    connect(this, &SidebarWidgetTessaraArt::borderWidthChanged, border, &B::userChangedBorderWidth);
    connect(border, &W::borderSoftnessChanged, this, &SidebarWidgetTessaraArt::setBorderSoftness);
    connect(this, &SidebarWidgetTessaraArt::borderSoftnessChanged, border, &B::userChangedBorderSoftness);
    connect(border, &W::borderBevelPositionChanged, m_values[4], &SidebarFragmentLabelSliderSpinBox::setValue);
    connect(m_values[4], &SidebarFragmentLabelSliderSpinBox::valueChanged, border, &B::userChangedBorderBevelPosition);
    connect(border, &W::borderBevelSoftnessChanged, m_values[5], &SidebarFragmentLabelSliderSpinBox::setValue);
    connect(m_values[5], &SidebarFragmentLabelSliderSpinBox::valueChanged, border, &B::userChangedBorderBevelSoftness);
    connect(border, &W::borderLightSourceChanged, m_light, &SidebarFragmentLightSource::setValues);
    connect(m_light, &SidebarFragmentLightSource::valuesChanged, border, &B::userChangedBorderLightSource);
}

// Passes the choice on without touching the enabled states. Those follow when the model reports
// the option and setArtOption() runs.
void SidebarWidgetTessaraArt::onFgBgChanged()
{
    if (sender() == m_foreground)
        emit artOptionChanged(kArtForeground);
    else if (sender() == m_background)
        emit artOptionChanged(kArtBackground);
}

// Ignores the value it is given, since the model takes both widths in one call. Whichever slider
// moved, both are read and sent as inner, then outer: with outer at 2.0 and inner at 0.5 it emits
// (0.5, 2.0).
void SidebarWidgetTessaraArt::onBorderWidthChanged(double)
{
    emit borderWidthChanged(m_values[1]->value(), m_values[0]->value());
}

void SidebarWidgetTessaraArt::onBorderSoftChanged(double)
{
    emit borderSoftnessChanged(m_values[3]->value(), m_values[2]->value());
}

void SidebarWidgetTessaraArt::onBorderStyleChanged()
{
    const QVariant data = m_style->currentData();
    // currentData() is invalid when no entry is selected; nothing is sent then.
    if (data.isValid())
        emit borderStyleChanged(VynSwitcherBorderBevelOption(data.toUInt()));
}

// Shows the model's choice. An option that is neither of the two leaves the radio buttons as they
// are, but the enabled states are still recomputed.
void SidebarWidgetTessaraArt::setArtOption(VynSwitcherTessaraArtOption option)
{
    if (option == kArtForeground)
        m_foreground->setChecked(true);
    else if (option == kArtBackground)
        m_background->setChecked(true);
    updateEnablement();
    // Needed as well because border controls are usable only with the art in the background.
    updateBorderEnablement();
}

void SidebarWidgetTessaraArt::setPremultipliedEnabled(bool enabled)
{
    m_premultiplied->setChecked(enabled);
    // The keying controls are disabled while the premultiplied box is checked, so they have to be
    // re-evaluated after the check state is written.
    updateEnablement();
}

void SidebarWidgetTessaraArt::setBorderEnabled(bool enabled)
{
    m_border->setChecked(enabled);
    updateBorderEnablement();
}

void SidebarWidgetTessaraArt::setBorderStyle(VynSwitcherBorderBevelOption option)
{
    const int index = m_style->findData(QVariant::fromValue(uint(option)));
    // An option missing from the list gives -1 and leaves the current entry alone.
    if (index >= 0) {
        const bool wasBlocked = m_style->blockSignals(true);
        m_style->setCurrentIndex(index);
        m_style->blockSignals(wasBlocked);
    }
    // Has to come after the new entry is set, because the bevel rows depend on the selected style.
    updateBorderEnablement();
}

// The arguments come inner first, but row 0 is the outer width. Keep the crossing in step with
// onBorderWidthChanged(); the softness pair in rows 2 and 3 follows the same pattern.
void SidebarWidgetTessaraArt::setBorderWidth(double inner, double outer)
{
    m_values[0]->setValue(outer);
    m_values[1]->setValue(inner);
}

void SidebarWidgetTessaraArt::setBorderSoftness(double inner, double outer)
{
    m_values[2]->setValue(outer);
    m_values[3]->setValue(inner);
}

// False as long as neither button is checked, so an option not yet received counts as background.
bool SidebarWidgetTessaraArt::artInFront() const { return m_foreground->isChecked() && !m_background->isChecked(); }

// Applies the rules for the key half. A cascade slave has everything here disabled. Otherwise the
// sources and placement are usable, while the cut source and the premultiplied box also need the
// art in front.
void SidebarWidgetTessaraArt::updateEnablement()
{
    const bool slave = m_cascadeSlave;
    const bool front = artInFront();
    m_sources->setEnabled(!slave);
    m_placeIn->setEnabled(!slave);
    m_foreground->setEnabled(!slave);
    m_background->setEnabled(!slave);
    m_sources->setCutEnabled(!slave && front);
    m_premultiplied->setEnabled(!slave && front);
    // Example: foreground art with the premultiplied box checked keeps cut and premultiplied
    // enabled but disables keying.
    m_keying->setEnabled(!slave && front && !m_premultiplied->isChecked());
}

// Applies the rules for the border half in three levels: the border checkbox, the controls that
// need it checked, and the bevel controls that also need a bevel style.
void SidebarWidgetTessaraArt::updateBorderEnablement()
{
    // A slave whose borders are not enabled is treated as if its art were in front, which disables
    // the whole border half. With slave borders enabled, the actual placement decides.
    const bool front = (m_cascadeSlave && !m_slaveBordersEnabled) ? true : artInFront();
    const bool usable = m_hasBorder && !front && m_border->isChecked();
    m_border->setEnabled(m_hasBorder && !front);
    m_styleLabel->setEnabled(usable);
    m_style->setEnabled(usable);
    m_colour->setEnabled(usable);
    // Widths and softness, rows 0 to 3. Rows 4 and 5 belong to the bevel level below.
    for (int i = 0; i < 4; ++i)
        m_values[i]->setEnabled(usable);
    const bool bevel = usable && m_style->currentData().toUInt() != kNoBevel;
    m_values[4]->setEnabled(bevel);
    m_values[5]->setEnabled(bevel);
    m_shadow->setEnabled(bevel);
    m_light->setEnabled(bevel);
}

void SidebarWidgetTessaraArt::onCascadeSlaveChanged(bool slave)
{
    m_cascadeSlave = slave;
    // The casts give the list a single element type, which the range loop needs to deduce it.
    for (QWidget* w : {static_cast<QWidget*>(m_sources), static_cast<QWidget*>(m_placeIn),
                       static_cast<QWidget*>(m_foreground), static_cast<QWidget*>(m_background),
                       static_cast<QWidget*>(m_premultiplied), static_cast<QWidget*>(m_keying)})
        w->setEnabled(!slave);
    // The loop has just enabled all six widgets, which is too much for background art or a
    // premultiplied key; this narrows it again. For a slave the loop's result already stands.
    if (!slave)
        updateEnablement();
    updateBorderEnablement();
}

void SidebarWidgetTessaraArt::onEnableSlaveBorders(bool enabled)
{
    // Changes nothing visible unless this is a cascade slave, because updateBorderEnablement()
    // reads the flag only in that case.
    m_slaveBordersEnabled = enabled;
    updateBorderEnablement();
}

// ---- copy page ------------------------------------------------------------------------------

SidebarWidgetTessaraCopy::SidebarWidgetTessaraCopy(QWidget* parent) : SidebarWidgetFragmentBase(parent)
{
    setFixedHeight(220);
    m_fromLabel = textLabel(tr("From:", "sidebar tessara box copy"), this);
    m_toLabel = textLabel(tr("To:", "sidebar tessara box copy"), this);
    m_group = new QButtonGroup(this);
    m_group->setExclusive(true);
    m_toAll = new SidebarWidgetCheckBox(tr("To All Boxes", "sidebar tessara box copy"), this);
    m_copy = new StyledPushButton(tr("Copy", "sidebar tessara box copy"), this);
    connect(m_toAll, &QAbstractButton::toggled, this, &SidebarWidgetTessaraCopy::onCheckBoxAllChanged);
    connect(m_copy, &QAbstractButton::clicked, this, &SidebarWidgetTessaraCopy::onCopyButtonPressed);
    // Sent for a click but not for setChecked(), so setBoxCount() refreshes the button itself
    // after preselecting a source.
    connect(m_group, &QButtonGroup::idClicked, this,
            &SidebarWidgetTessaraCopy::updateCopyBtnEnablement);
    updateCopyBtnEnablement();
}

// Rebuilds both columns for the given number of boxes and may be called again. With a count of 0
// no source is checked, so the copy button is disabled and paintEvent() draws nothing.
void SidebarWidgetTessaraCopy::setBoxCount(int count)
{
    // A button leaves its QButtonGroup when it is destroyed, so the group keeps no stale entries.
    // The lists still hold dangling pointers until they are cleared below.
    qDeleteAll(m_from);
    qDeleteAll(m_to);
    m_from.clear();
    m_to.clear();
    for (int i = 0; i < count; ++i) {
        const QString name = tr("Box %L1", "sidebar tessara box copy").arg(i + 1);
        auto* check = new SidebarWidgetCheckBox(name, this);
        check->setFixedWidth(93);
        connect(check, &QAbstractButton::toggled, this, &SidebarWidgetTessaraCopy::onCheckBoxChanged);
        m_to.append(check);
        auto* radio = new SidebarWidgetRadioButton(this);
        radio->setText(name);
        radio->setFixedWidth(93);
        // The group id is the box index, which lets checkedId() be used directly as the source
        // box.
        m_group->addButton(radio, i);
        m_from.append(radio);
        // Widgets added to a parent that is already visible stay hidden until they are shown
        // explicitly.
        check->show();
        radio->show();
    }
    if (!m_from.isEmpty())
        m_from.first()->setChecked(true);
    updateCopyBtnEnablement();
    updateLayout();
}

// At a width of 272 the right column starts at 153. Rows are 25 apart, so with four boxes "To All
// Boxes" sits at 44 + 100 = 144, right under the last checkbox. The copy button goes to the bottom
// right corner.
void SidebarWidgetTessaraCopy::updateLayout()
{
    const int right = width() - 119;
    m_fromLabel->move(12, 0);
    m_toLabel->move(right, 0);
    for (int i = 0; i < m_from.size(); ++i)
        m_from[i]->move(12, 48 + 25 * i);
    for (int i = 0; i < m_to.size(); ++i)
        m_to[i]->move(right, 44 + 25 * i);
    m_toAll->move(right, 44 + 25 * m_to.size());
    m_copy->resize(m_copy->sizeHint());
    m_copy->move(width() - m_copy->width(), height() - m_copy->height());
}

// Copying needs a source and at least one ticked box other than that source. With box 0 as source
// and only box 0 ticked, the button stays disabled. checkedId() is -1 when no source is chosen.
void SidebarWidgetTessaraCopy::updateCopyBtnEnablement()
{
    const int source = m_group->checkedId();
    bool destination = false;
    for (int i = 0; i < m_to.size(); ++i)
        destination = destination || (i != source && m_to[i]->isChecked());
    m_copy->setEnabled(source >= 0 && destination);
}

// One unticked box is enough to clear "To All Boxes". The reverse does not happen: ticking the
// boxes one by one does not tick it.
void SidebarWidgetTessaraCopy::onCheckBoxChanged()
{
    for (SidebarWidgetCheckBox* c : m_to)
        if (!c->isChecked()) {
            // Without the block, clearing it would run onCheckBoxAllChanged(), which would untick
            // all the other boxes too.
            const bool wasBlocked = m_toAll->blockSignals(true);
            m_toAll->setChecked(false);
            m_toAll->blockSignals(wasBlocked);
            break;
        }
    updateCopyBtnEnablement();
}

void SidebarWidgetTessaraCopy::onCheckBoxAllChanged()
{
    // Read once up front, because the loop changes it. Ticking the first of several unticked boxes
    // runs onCheckBoxChanged(), which finds the next one still unticked and clears "To All Boxes".
    const bool all = m_toAll->isChecked();
    for (SidebarWidgetCheckBox* c : m_to)
        c->setChecked(all);
    // Puts back the state the user chose, with signals blocked so that this method is not entered
    // again.
    const bool wasBlocked = m_toAll->blockSignals(true);
    m_toAll->setChecked(all);
    m_toAll->blockSignals(wasBlocked);
    updateCopyBtnEnablement();
}

// Collects the ticked boxes and takes the source out, since a box is not copied onto itself. With
// four boxes, source 1 and all of them ticked, the request carries 0, 2 and 3.
void SidebarWidgetTessaraCopy::onCopyButtonPressed()
{
    const int source = m_group->checkedId();
    if (source < 0)
        return;
    QSet<int> destinations;
    for (int i = 0; i < m_to.size(); ++i)
        if (m_toAll->isChecked() || m_to[i]->isChecked())
            destinations.insert(i);
    destinations.remove(source);
    if (!destinations.isEmpty())
        emit copyBoxSettingsRequest(source, destinations);
}

// Draws a rounded panel behind each column and an arrow between them. The panels follow the
// geometry of the buttons, so updateLayout() has to have placed those first.
void SidebarWidgetTessaraCopy::paintEvent(QPaintEvent*)
{
    if (m_from.isEmpty())
        return;
    // The second rectangle starts from the "To All Boxes" checkbox so that its panel encloses that
    // row too. The first starts empty, and uniting an empty QRect with another gives the other.
    QRect a, b = m_toAll->geometry();
    for (SidebarWidgetRadioButton* r : m_from)
        a = a.united(r->geometry());
    for (SidebarWidgetCheckBox* c : m_to)
        b = b.united(c->geometry());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    for (const QRect& r : {a, b}) {
        // Twelve pixels of padding, but not past the last column of the page.
        const int right = qMin(r.right() + 12, width() - 1);
        painter.setBrush(ColourPalette::kOwlGrey);
        painter.drawRoundedRect(QRect(r.left() - 12, r.top() - 10, right - r.left() + 13, r.height() + 20), 5, 5);
        painter.setBrush(ColourPalette::kMistGrey);
        // One pixel smaller on every side than the shape drawn before it, which leaves that colour
        // visible as a thin outline.
        painter.drawRoundedRect(QRect(r.left() - 11, r.top() - 9, right - r.left() + 11, r.height() + 18), 5, 5);
    }
    painter.setRenderHint(QPainter::Antialiasing, false);
    // Static, so the image is loaded at the first paint and reused by later ones.
    static const SwitcherPixmap arrow(QStringLiteral(":/Sidebar_Property_arrow_right.png"));
    if (!arrow.isNull()) {
        // Midway between the button columns, without their padding. Columns ending at 104 and
        // starting at 153 give x = 128.
        const QPoint centre((a.right() + b.left()) / 2, (a.top() + b.bottom()) / 2);
        painter.drawPixmap(centre.x() - arrow.logicalWidth() / 2, centre.y() - arrow.logicalHeight() / 2, arrow);
    }
}

// ---- palette --------------------------------------------------------------------------------

SidebarWidgetTessara::SidebarWidgetTessara(QWidget* parent) : SidebarWidgetBase(parent)
{
    setFixedWidth(304);
    setAttribute(Qt::WA_NoSystemBackground);
    m_borderPainter = new SidebarWidgetBorder(this, true);
    m_tabs = new SidebarWidgetTabButtons(this);
    m_tabs->setFixedSize(304, 27);
    m_stack = new QStackedWidget(this);
    m_presets = new SidebarWidgetTessaraBoxPresets(m_stack);
    m_art = new SidebarWidgetTessaraArt(m_stack);
    m_copy = new SidebarWidgetTessaraCopy(m_stack);
    // The tabs and the pages have to be added in the same order, because the tab index is used
    // unchanged as the stack index.
    m_tabs->addTab(tr("Presets", "sidebar tessara tab"));
    m_tabs->addTab(tr("Art", "sidebar tessara tab"));
    m_tabs->addTab(tr("Copy", "sidebar tessara tab"));
    m_stack->addWidget(m_presets);
    m_stack->addWidget(m_art);
    m_stack->addWidget(m_copy);
    // The page width of 272 is the palette's 304 less a margin of 16 on each side.
    m_stack->move(16, m_tabs->height() + 15);
    m_stack->setFixedWidth(272);
    // Connected after the pages are added. Adding the first page to an empty stack already sends
    // currentChanged, and onTabChanged() is not meant to run that early.
    connect(m_stack, &QStackedWidget::currentChanged, this, &SidebarWidgetTessara::onTabChanged);
    connect(m_tabs, &SidebarWidgetTabButtons::currentChanged, m_stack, &QStackedWidget::setCurrentIndex);
}

// Wires up all pages and then fills them. The box fragments must exist before the boxes are
// flushed, and the border must be connected before its own flush, or the values would reach
// nobody.
void SidebarWidgetTessara::connectToModel(SidebarModelTessara* model)
{
    const QList<SidebarModelTessaraBox*> boxes = model->getBoxModels();
    m_presets->connectToBoxes(model->isCascadeAvailable(), boxes);
    connect(m_presets, &SidebarWidgetTessaraBoxPresets::tessaraCascadeChecked, model,
            &SidebarModelTessara::userChangedTessaraCascade);
    connect(model, &SidebarModelTessara::tessaraCascadeChanged, m_presets,
            &SidebarWidgetTessaraBoxPresets::onTessaraCascadeChanged);
    m_art->connectToModel(model);
    m_art->connectToModel(model->getBorder());
    // A model may have no border; the art page was given the null pointer just above and has
    // disabled its border controls.
    if (SidebarModelTessaraBorder* border = model->getBorder())
        border->flush();
    // Uses the same list as the presets page, so the indices in a copy request refer to the same
    // boxes.
    m_copy->setBoxCount(boxes.size());
    for (SidebarModelTessaraBox* box : boxes)
        box->flush();
    connect(m_presets, &SidebarWidgetTessaraBoxPresets::layoutButtonPressed, model,
            &SidebarModelTessara::userChangedLayoutPreset);
    connect(m_copy, &SidebarWidgetTessaraCopy::copyBoxSettingsRequest, model, &SidebarModelTessara::userCopyBoxSettings);
    // Only from the second compositor on does the art page take the cascade signal as being a
    // slave. On the first, the signal just updates the checkbox on the presets page.
    if (model->compositorNumber() >= 2) {
        connect(model, &SidebarModelTessara::tessaraCascadeChanged, m_art, &SidebarWidgetTessaraArt::onCascadeSlaveChanged);
        connect(model, &SidebarModelTessara::enableSlaveBorders, m_art, &SidebarWidgetTessaraArt::onEnableSlaveBorders);
    }
    m_stack->setCurrentIndex(0);
    // Called directly because the stack sends currentChanged only when the index really changes,
    // and page 0 is normally current already. Without it the palette would not be sized for the
    // page.
    onTabChanged(0);
}

// Fits the palette to the current page and renews its separator lines. It reads the page's height,
// so the presets page has to know by then whether it shows the cascade row.
void SidebarWidgetTessara::onTabChanged(int index)
{
    // Keeps the tab strip in step when code switched the page. If the tabs signal back, the stack
    // ignores an index that is already current, so no loop arises.
    m_tabs->setCurrent(index);
    QWidget* page = m_stack->currentWidget();
    const int pageHeight = page ? page->height() : 0;
    // A stacked widget otherwise asks for room for its tallest page, which would leave empty space
    // under the shorter ones.
    m_stack->setFixedHeight(pageHeight);
    // The 31 is the 15 above the stack plus 16 below it. With tabs 27 high, a presets page of 519
    // gives 577 and the copy page of 220 gives 278.
    setFixedHeight(m_tabs->height() + pageHeight + 31);
    // Separators belong to one page's widgets, so the previous page's lines go before new ones are
    // added. The copy page gets none.
    m_borderPainter->clearSeparators();
    if (page == m_presets && !m_presets->layoutButtons().isEmpty()) {
        m_borderPainter->addSeparatorAfter(m_presets->layoutButtons().last(), 13);
        m_borderPainter->addSeparatorAfter(m_presets->layoutButtons().last(), 244);
    } else if (page == m_art) {
        m_borderPainter->addSeparatorBefore(m_art->premultiplied(), 16);
        m_borderPainter->addSeparatorAfter(m_art->keying(), 15);
    }
    update();
}
