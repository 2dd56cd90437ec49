/*
 * Builds the DVE page and ties its controls to the key model in both directions: model reports set
 * the controls, and user edits go back to the model as change requests. The constructor creates
 * and lays out the controls once; connectToModel then fills the inherited connection list, which
 * disconnectFromModel empties again. Connecting only appends to that list, so a page that moves to
 * another model has to be disconnected first. The transform and key frame sections keep their own
 * connections and are called alongside. Bevel controls depend on the product as well as on the
 * border switch, so they are handled apart from the other border sliders.
 */
#include "SidebarWidgetUpstreamDVEKey.h"

#include "SidebarFragments.h"
#include "SidebarLabels.h"
#include "SidebarModelUpstreamKey.h"
#include "VynProducts.h"

#include <QCoreApplication>
#include <QComboBox>
#include <QGridLayout>

namespace {
// One row of set-up values for a border slider. A zero scale or step means the constructor skips
// that setter and the fragment keeps its own default.
struct SliderSetting {
    const char* text;
    int decimals;
    double scale; // 0: the fragment's default (percent)
    double step;  // 0: the default
    double max;
    bool percent;
};
// Rows follow the BorderSlider order, because the constructor stores row i in m_sliders[i].
// QT_TRANSLATE_NOOP only marks the text for extraction; the lookup happens in the constructor and
// must use the same "upstream key" context, or the translation is not found.
const SliderSetting kSliders[SidebarWidgetUpstreamDVEKey::SliderCount] = {
    {QT_TRANSLATE_NOOP("upstream key", "Outer Width:"), 2, 1, 0.1, 16, false},
    {QT_TRANSLATE_NOOP("upstream key", "Inner Width:"), 2, 1, 0.1, 16, false},
    {QT_TRANSLATE_NOOP("upstream key", "Outer Soften:"), 0, 0, 0, 1, true},
    {QT_TRANSLATE_NOOP("upstream key", "Inner Soften:"), 0, 0, 0, 1, true},
    {QT_TRANSLATE_NOOP("upstream key", "Border Opacity:"), 0, 0, 0, 1, true},
    {QT_TRANSLATE_NOOP("upstream key", "Bevel Position:"), 2, 1, 0.1, 1, false},
    {QT_TRANSLATE_NOOP("upstream key", "Bevel Soften:"), 2, 1, 0.1, 1, false},
};
} // namespace

bool SidebarWidgetUpstreamDVEKey::productHasBevels(uint32_t productId)
{
    // The product table lists the exceptions, so an id that is not on that list counts as having
    // bevels.
    return !VynProducts::IsNoBorderBevelProduct(productId);
}

SidebarWidgetUpstreamDVEKey::SidebarWidgetUpstreamDVEKey(QWidget* parent)
    : SidebarWidgetUpstreamKeyWidget(parent),
      m_menu(new UpstreamKeyMenuButton(UpstreamKeyMenuButton::DVE, this)),
      m_fill(new SidebarWidgetComboBox(this)),
      m_transform(new SidebarWidgetUpstreamFlyKeyTransform(this)),
      m_maskCheck(new SidebarWidgetPropertyCheckBox(tr("Mask", "upstream key"), this)),
      m_mask(new SidebarFragmentMask(this)),
      m_shadowCheck(new SidebarWidgetPropertyCheckBox(tr("Shadow", "upstream key"), this)),
      m_lightSource(new SidebarFragmentLightSource(this)),
      m_borderCheck(new SidebarWidgetPropertyCheckBox(tr("Border", "upstream key"), this)),
      m_colour(new SidebarFragmentColour(this)),
      m_styleLabel(new SidebarWidgetLabel(LabelText, this)),
      m_style(new SidebarWidgetComboBox(this)),
      m_keyFrames(new SidebarWidgetUpstreamFlyKeyFrame(this))
{
    // Both combo boxes get the same fixed width and share grid column 2, so their edges line up
    // whatever text they hold.
    m_fill->setFixedWidth(178);
    m_style->setFixedWidth(178);
    m_styleLabel->setText(tr("Style:", "upstream key"));
    m_mask->updateLayout();
    m_lightSource->updateLayout();
    m_colour->updateLayout();
    for (int i = 0; i < SliderCount; ++i) {
        const SliderSetting& s = kSliders[i];
        auto* f = new SidebarFragmentLabelSliderSpinBox(QCoreApplication::translate("upstream key", s.text), this);
        // Outer Width has scale 1 and step 0.1, so both setters run and the slider covers 0 to 16
        // with two decimals. Outer Soften has 0 for both, so it keeps the defaults, covers 0 to 1,
        // and shows a whole number with a percent sign.
        if (s.scale > 0)
            f->setScale(s.scale);
        if (s.step > 0)
            f->setSingleStep(s.step);
        f->setRange(0, s.max);
        f->setDecimals(s.decimals);
        if (s.percent)
            f->setSuffix(QStringLiteral("%"));
        f->updateLayout();
        m_sliders[i] = f;
    }

    auto* fillLabel = new SidebarWidgetLabel(LabelText, this);
    fillLabel->setText(tr("Fill Source:", "upstream key"));

    auto* grid = new QGridLayout(this);
    grid->setSpacing(0);
    grid->setContentsMargins(0, 15, 0, 0);
    // Column 0 is a 16 pixel indent. The transform and key frame sections start in column 0
    // instead of column 1 because their own layouts already have a 16 pixel left margin.
    grid->setColumnMinimumWidth(0, 16);
    grid->setColumnMinimumWidth(1, 94);
    grid->setColumnStretch(3, 1);
    grid->addLayout(UpstreamKeyPage::settingsRow(this, m_menu), 0, 1, 1, 2);
    grid->addWidget(fillLabel, 1, 1);
    grid->addWidget(m_fill, 1, 2);
    grid->setRowMinimumHeight(2, 10);
    grid->addWidget(m_transform, 3, 0, 1, 4);
    grid->setRowMinimumHeight(4, 15);
    grid->addWidget(UpstreamKeyPage::separator(this), 5, 0, 1, 4);
    grid->setRowMinimumHeight(6, 15);
    grid->addWidget(m_maskCheck, 7, 1);
    grid->setRowMinimumHeight(8, 10);
    grid->addWidget(m_mask, 9, 1, 1, 3);
    grid->setRowMinimumHeight(10, 15);
    grid->addWidget(UpstreamKeyPage::separator(this), 11, 0, 1, 4);
    grid->setRowMinimumHeight(12, 15);
    grid->addWidget(m_shadowCheck, 13, 1, 1, 3);
    grid->setRowMinimumHeight(14, 10);
    grid->addWidget(m_lightSource, 15, 1, 1, 3);
    grid->setRowMinimumHeight(16, 15);
    grid->addWidget(UpstreamKeyPage::separator(this), 17, 0, 1, 4);
    grid->setRowMinimumHeight(18, 15);
    grid->addWidget(m_borderCheck, 19, 1);
    grid->setRowMinimumHeight(20, 9);
    grid->addWidget(m_colour, 21, 1, 1, 3);
    grid->setRowMinimumHeight(22, 10);
    grid->addWidget(m_styleLabel, 23, 1);
    grid->addWidget(m_style, 23, 2);
    for (int i = 0; i < SliderCount; ++i) {
        // Each slider takes two rows, a 10 pixel gap and then the control: slider 0 uses rows 24
        // and 25, and slider 6 uses rows 36 and 37. The key frames follow in the fixed row 38, so
        // that number has to move if a slider is added.
        grid->setRowMinimumHeight(24 + 2 * i, 10);
        grid->addWidget(m_sliders[i], 25 + 2 * i, 1, 1, 3);
    }
    grid->addWidget(m_keyFrames, 38, 0, 1, 4);
}

// False without a model, so the product id is not read through a null pointer.
bool SidebarWidgetUpstreamDVEKey::bevelsOffered() const { return m_model && productHasBevels(m_model->productId()); }

void SidebarWidgetUpstreamDVEKey::connectToModel(SidebarModelUpstreamKey* model)
{
    // Stored before the signals are connected, because borderEnabledChanged looks up the product
    // through m_model.
    m_model = model;
    // The sections are called even with a null model; the key frame section uses that call to drop
    // the key it held.
    m_transform->connectToModel(model);
    m_keyFrames->connectToModel(model);
    m_menu->connectToModel(model);
    if (!model)
        return;
    SidebarConnections& c = m_connections;
    UpstreamKeyPage::bindFillCombo(c, model, m_fill);

    // A model without DVE parameters skips the whole block, while the fill source above and the
    // size link below are still connected.
    if (SidebarModelUpstreamDVEKey* dve = model->dve()) {
        using D = SidebarModelUpstreamDVEKey;
        using W = APIKeyDVEParametersCallback;
        // One report drives two widgets: the tick itself and whether the mask values can be
        // edited. The shadow switch and its light source follow the same pattern.
        c << connect(dve, &W::maskEnabledChanged, m_maskCheck, &QAbstractButton::setChecked);
        c << connect(dve, &W::maskEnabledChanged, m_mask, &QWidget::setEnabled);
        c << SidebarConnectRequest(m_maskCheck, dve, &D::userChangedMaskEnabled);
        c << connect(dve, &D::maskRangeChanged, m_mask, &SidebarFragmentMask::setRange);
        c << connect(dve, &W::maskRectChanged, m_mask, &SidebarFragmentMask::setRect);
        c << connect(m_mask, &SidebarFragmentMask::rectChanged, dve, &D::userChangedMaskRect);
        c << connect(dve, &W::shadowChanged, m_shadowCheck, &QAbstractButton::setChecked);
        c << connect(dve, &W::shadowChanged, m_lightSource, &QWidget::setEnabled);
        c << SidebarConnectRequest(m_shadowCheck, dve, &D::userChangedShadow);
        c << connect(dve, &W::lightSourceChanged, m_lightSource, &SidebarFragmentLightSource::setValues);
        c << connect(m_lightSource, &SidebarFragmentLightSource::valuesChanged, dve, &D::userChangedLightSource);
        c << connect(dve, &W::borderEnabledChanged, this, &SidebarWidgetUpstreamDVEKey::borderEnabledChanged);
        c << SidebarConnectRequest(m_borderCheck, dve, &D::userChangedBorderEnabled);
        c << connect(dve, &W::borderColourChanged, m_colour, &SidebarFragmentColour::setColour);
        c << connect(m_colour, &SidebarFragmentColour::colourChanged, dve, &D::userChangedBorderColour);

        // Both tables are in BorderSlider order from OuterWidth to Opacity, so one index picks the
        // report, the slider and the request. For i = 2 that is borderSoftnessOutChanged, the
        // Outer Soften slider and userChangedBorderSoftnessOut. Changing the order in one place
        // would wire a slider to another value.
        void (W::*const reports[5])(double) = {&W::borderWidthOutChanged, &W::borderWidthInChanged,
                                               &W::borderSoftnessOutChanged, &W::borderSoftnessInChanged,
                                               &W::borderOpacityChanged};
        void (D::*const requests[5])(double) = {&D::userChangedBorderWidthOut, &D::userChangedBorderWidthIn,
                                                &D::userChangedBorderSoftnessOut, &D::userChangedBorderSoftnessIn,
                                                &D::userChangedBorderOpacity};
        for (int i = 0; i < 5; ++i) {
            c << connect(dve, reports[i], m_sliders[i], &SidebarFragmentLabelSliderSpinBox::setValue);
            c << connect(m_sliders[i], &SidebarFragmentLabelSliderSpinBox::valueChanged, dve, requests[i]);
        }
        // A reported range replaces the 0 to 16 set in the constructor and applies to both widths,
        // so they share the same limits.
        c << connect(dve, &D::widthRangeChanged, m_sliders[OuterWidth], &SidebarFragmentLabelSliderSpinBox::setRange);
        c << connect(dve, &D::widthRangeChanged, m_sliders[InnerWidth], &SidebarFragmentLabelSliderSpinBox::setRange);

        // Without bevels the style and both bevel sliders are switched off here and get no
        // connections. borderEnabledChanged returns early for such products, so turning the border
        // on does not bring them back.
        if (!productHasBevels(model->productId())) {
            m_styleLabel->setEnabled(false);
            // setCurrentIndex would emit currentIndexChanged, so signals are held while the combo
            // is put on its first entry. The earlier blocking state is put back instead of
            // assuming it was off.
            const bool blocked = m_style->blockSignals(true);
            m_style->setCurrentIndex(0);
            m_style->blockSignals(blocked);
            m_style->setEnabled(false);
            m_sliders[BevelPosition]->setEnabled(false);
            m_sliders[BevelSoften]->setEnabled(false);
        } else {
            c << connect(dve, &D::borderBevelsChanged, m_style, &SidebarWidgetComboBox::setItems);
            c << connect(dve, &D::borderBevelIndexChanged, m_style,
                         [this](int index) { UpstreamKeyPage::showReportedIndex(m_style, index); });
            // activated fires for a user's choice and not for setCurrentIndex, so showing a
            // reported index does not send a request. The index arrives by value, so resetting the
            // combo first does not alter what is requested. With dve as context object, the
            // connection ends when dve is destroyed and the captured pointer is not used after
            // that.
            c << connect(m_style, QOverload<int>::of(&QComboBox::activated), dve, [this, dve](int index) {
                UpstreamKeyPage::restoreReportedIndex(m_style);
                dve->userChangedBorderBevelIndex(index);
            });
            c << connect(dve, &W::borderBevelPositionChanged, m_sliders[BevelPosition],
                         &SidebarFragmentLabelSliderSpinBox::setValue);
            c << connect(dve, &W::borderBevelSoftnessChanged, m_sliders[BevelSoften],
                         &SidebarFragmentLabelSliderSpinBox::setValue);
            c << connect(m_sliders[BevelPosition], &SidebarFragmentLabelSliderSpinBox::valueChanged, dve,
                         &D::userChangedBorderBevelPosition);
            c << connect(m_sliders[BevelSoften], &SidebarFragmentLabelSliderSpinBox::valueChanged, dve,
                         &D::userChangedBorderBevelSoftness);
        }
    }

    // The size link belongs to the key model, not to the DVE parameters. The transform's two link
    // signals act as relays, so the page never touches the size control inside it.
    c << connect(model, &SidebarModelUpstreamKey::sizeLinkChanged, m_transform,
                 &SidebarWidgetUpstreamFlyKeyTransform::sizeLinkChanged);
    c << connect(m_transform, &SidebarWidgetUpstreamFlyKeyTransform::userSizeLinkChanged, model,
                 &SidebarModelUpstreamKey::userChangedSizeLink);
}

void SidebarWidgetUpstreamDVEKey::disconnectFromModel(SidebarModelUpstreamKey* model)
{
    m_transform->disconnectFromModel(model);
    m_keyFrames->disconnectFromModel(model);
    m_menu->disconnectFromModel(model);
    // Covers the connections made by this page; the three calls above let the children drop
    // theirs.
    SidebarDisconnectAll(m_connections);
}

void SidebarWidgetUpstreamDVEKey::borderEnabledChanged(bool enabled)
{
    m_borderCheck->setChecked(enabled);
    m_colour->setEnabled(enabled);
    // Relies on the first five enum values being consecutive, OuterWidth at 0 to Opacity at 4. The
    // bevel sliders come after Opacity so that this loop leaves them out.
    for (int i = OuterWidth; i <= Opacity; ++i)
        m_sliders[i]->setEnabled(enabled);
    // On a product with bevels, the style and bevel sliders follow the border switch like the
    // rest; connectToModel does not enable them itself.
    if (!bevelsOffered())
        return;
    m_styleLabel->setEnabled(enabled);
    m_style->setEnabled(enabled);
    m_sliders[BevelPosition]->setEnabled(enabled);
    m_sliders[BevelSoften]->setEnabled(enabled);
}
