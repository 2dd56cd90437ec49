/*
 * Builds one page that holds the controls of both the plain and the advanced chroma keyer, and
 * shows the group that fits the connected model. The constructor only creates and arranges
 * widgets; connectToModel does the wiring, with the model's reports setting widgets and the user's
 * changes going back as requests. The page's own connections are collected in m_connections, which
 * disconnectFromModel releases. A page must be disconnected from its old model before it gets the
 * next, or both models would drive the same widgets.
 */
#include "SidebarWidgetUpstreamChromaKey.h"

#include "ColourPalette.h"
#include "SidebarChromaKeyColourPicker.h"
#include "SidebarFragments.h"
#include "SidebarLabels.h"
#include "SidebarModelUpstreamKey.h"
#include "StyledWidgets.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMarginsF>

namespace {
// The rows follow the order of the Adjustment enum, because the same index picks the name, the
// slider, the report and the request. QT_TRANSLATE_NOOP only marks the text for extraction; the
// constructor translates it with the same "upstream key" context, and a different context there
// would miss the translation.
const char* const kAdjustmentNames[SidebarWidgetUpstreamChromaKey::AdjustmentCount] = {
    QT_TRANSLATE_NOOP("upstream key", "Foreground:"),
    QT_TRANSLATE_NOOP("upstream key", "Background:"),
    QT_TRANSLATE_NOOP("upstream key", "Key Edge:"),
    QT_TRANSLATE_NOOP("upstream key", "Spill:"),
    QT_TRANSLATE_NOOP("upstream key", "Flare Suppression:"),
    QT_TRANSLATE_NOOP("upstream key", "Brightness:"),
    QT_TRANSLATE_NOOP("upstream key", "Contrast:"),
    QT_TRANSLATE_NOOP("upstream key", "Saturation:"),
    QT_TRANSLATE_NOOP("upstream key", "Red:"),
    QT_TRANSLATE_NOOP("upstream key", "Green:"),
    QT_TRANSLATE_NOOP("upstream key", "Blue:"),
};

// The range is given in the model's own units, since setValue and valueChanged are later wired to
// the model without scaling. The default suits values from 0 to 1; callers pass other limits for
// signed or wider ones.
SidebarFragmentLabelSliderSpinBox* percentSlider(const QString& text, QWidget* parent, double min = 0, double max = 1)
{
    auto* f = new SidebarFragmentLabelSliderSpinBox(text, parent);
    f->setSuffix(QStringLiteral("%"));
    f->setRange(min, max);
    f->updateLayout();
    return f;
}
} // namespace

// Many widgets name m_plain or m_advanced as their parent, so these two must be declared ahead of
// them in the class: members are initialised in declaration order, whatever order this list has.
SidebarWidgetUpstreamChromaKey::SidebarWidgetUpstreamChromaKey(QWidget* parent)
    : SidebarWidgetUpstreamKeyWidget(parent),
      m_menu(new UpstreamKeyMenuButton(UpstreamKeyMenuButton::Chroma, this)),
      m_fill(new SidebarWidgetComboBox(this)),
      m_plain(new QWidget(this)),
      m_hue(new SidebarFragmentHue(m_plain)),
      m_gain(percentSlider(tr("Gain:", "upstream key"), m_plain)),
      m_ySuppress(percentSlider(tr("Y Suppress:", "upstream key"), m_plain)),
      m_lift(percentSlider(tr("Lift:", "upstream key"), m_plain)),
      m_narrow(new SidebarWidgetCheckBox(tr("Narrow Chroma Key Range", "upstream key"), m_plain)),
      m_advanced(new QWidget(this)),
      m_sample(new SidebarWidgetPropertyCheckBox(tr("Chroma Sample", "upstream key"), m_advanced)),
      m_swatch(new SidebarWidgetColourButton(m_advanced, false)),
      m_preview(new StyledPushButton(tr("Preview", "upstream key"), m_advanced)),
      m_picker(new SidebarWidgetChromaKeyColourPicker(QMarginsF(-4, -3, 4, 3), m_advanced)),
      m_maskCheck(new SidebarWidgetPropertyCheckBox(tr("Mask", "upstream key"), this)),
      m_mask(new SidebarFragmentMask(this)),
      m_flyKey(new SidebarWidgetUpstreamFlyKey(this))
{
    m_fill->setFixedWidth(178);
    m_mask->updateLayout();

    // Plain chroma keyer.
    auto* plain = new QGridLayout(m_plain);
    // Layout spacing is off, so gaps are rows of their own: even rows hold only a minimum height
    // and odd rows hold the controls. A new control needs both.
    plain->setSpacing(0);
    plain->setContentsMargins(0, 0, 0, 0);
    plain->setColumnMinimumWidth(0, 11);
    plain->setColumnMinimumWidth(1, 5);
    plain->setColumnMinimumWidth(2, 0);
    plain->setColumnStretch(3, 1);
    plain->setColumnMinimumWidth(4, 16);
    plain->setRowMinimumHeight(0, 10);
    // Starts one column before the sliders, which puts the hue control a little further left than
    // they are.
    plain->addWidget(m_hue, 1, 1, 1, 3);
    plain->setRowMinimumHeight(2, 10);
    plain->addWidget(m_gain, 3, 2, 1, 2);
    plain->setRowMinimumHeight(4, 10);
    plain->addWidget(m_ySuppress, 5, 2, 1, 2);
    plain->setRowMinimumHeight(6, 10);
    plain->addWidget(m_lift, 7, 2, 1, 2);
    plain->setRowMinimumHeight(8, 5);
    plain->addWidget(m_narrow, 9, 2, 1, 2);

    // Advanced chroma keyer.
    m_swatch->setCheckable(true);
    m_swatch->setFixedSize(27, 27);
    m_preview->setContentsMargins(12, 0, 12, 0);
    m_preview->setMinimumWidth(87);
    m_preview->setCheckable(true);
    QPalette pal = m_preview->palette();
    pal.setColor(QPalette::All, QPalette::BrightText, ColourPalette::kDawnOrange);
    m_preview->setPalette(pal);
    // An explicit hide outlasts showing the parent, so the picker stays away when m_advanced
    // appears and comes up only once a report says that sampling mode is on.
    m_picker->hide();
    for (int i = 0; i < AdjustmentCount; ++i) {
        double min = 0, max = 1;
        // Five adjustments work in both directions and run from -1 to 1, with 0 in the middle.
        // Saturation runs from 0 to 2, so 1 is its middle. The rest, such as Spill, keep 0 to 1.
        if (i == Brightness || i == Contrast || i == Red || i == Green || i == Blue)
            min = -1;
        else if (i == Saturation)
            max = 2;
        m_adjustments[i] = percentSlider(QCoreApplication::translate("upstream key", kAdjustmentNames[i]), m_advanced,
                                         min, max);
    }

    auto* adv = new QGridLayout(m_advanced);
    adv->setSpacing(0);
    adv->setContentsMargins(0, 0, 0, 0);
    adv->setColumnMinimumWidth(0, 16);
    adv->setColumnMinimumWidth(1, 0);
    adv->setColumnStretch(2, 1);
    adv->setColumnMinimumWidth(3, 15);
    adv->setRowMinimumHeight(0, 15);
    // Separators span all four columns, including the margins at both sides, while the controls
    // stay in columns 1 and 2.
    adv->addWidget(UpstreamKeyPage::separator(m_advanced), 1, 0, 1, 4);
    adv->setRowMinimumHeight(2, 14);
    auto* sampleRow = new QHBoxLayout;
    sampleRow->setContentsMargins(0, 0, 0, 0);
    sampleRow->setSpacing(0);
    sampleRow->addWidget(m_sample);
    sampleRow->addStretch();
    sampleRow->addWidget(m_swatch);
    sampleRow->addSpacing(8);
    sampleRow->addWidget(m_preview);
    adv->addLayout(sampleRow, 3, 1, 1, 2);
    // Row 4 has no minimum height, so it takes up no space while the picker is hidden.
    adv->addWidget(m_picker, 4, 1, 1, 2);
    adv->setRowMinimumHeight(5, 14);
    adv->addWidget(UpstreamKeyPage::separator(m_advanced), 6, 0, 1, 4);
    adv->setRowMinimumHeight(7, 15);
    auto title = [this](const QString& text) {
        auto* l = new SidebarWidgetLabel(LabelSubSectionTitle, m_advanced);
        l->setText(text);
        return l;
    };
    adv->addWidget(title(tr("Key Adjustments", "upstream key")), 8, 1, 1, 2);
    int row = 9;
    // Each slider uses two rows, a gap of 10 and then the slider itself. The lambda advances row
    // by reference, so the caller has to set row to the first free row before each group.
    auto addSliders = [&](int first, int last) {
        for (int i = first; i <= last; ++i) {
            adv->setRowMinimumHeight(row++, 10);
            adv->addWidget(m_adjustments[i], row++, 1, 1, 2);
        }
    };
    // Starting at row 9, the three sliders land on 10, 12 and 14 and row ends at 15. The separator
    // and title rows that follow are fixed numbers, so one more slider in this group means moving
    // them all down by two.
    addSliders(Foreground, KeyEdge); // rows 10, 12, 14
    adv->setRowMinimumHeight(15, 15);
    adv->addWidget(UpstreamKeyPage::separator(m_advanced), 16, 0, 1, 4);
    adv->setRowMinimumHeight(17, 15);
    adv->addWidget(title(tr("Chroma Correction", "upstream key")), 18, 1, 1, 2);
    row = 19;
    addSliders(Spill, FlareSuppression); // rows 20, 22
    adv->setRowMinimumHeight(23, 15);
    adv->addWidget(UpstreamKeyPage::separator(m_advanced), 24, 0, 1, 4);
    adv->setRowMinimumHeight(25, 15);
    adv->addWidget(title(tr("Color Adjustments", "upstream key")), 26, 1, 1, 2);
    // The title sits on row 26, so the first gap is row 27; six sliders then fill the even rows
    // from 28 to 38.
    row = 27;
    addSliders(Brightness, Blue); // rows 28 .. 38

    auto* fillLabel = new SidebarWidgetLabel(LabelText, this);
    fillLabel->setText(tr("Fill Source:", "upstream key"));

    auto* grid = new QGridLayout(this);
    grid->setSpacing(0);
    grid->setContentsMargins(0, 15, 0, 0);
    grid->setColumnMinimumWidth(0, 16);
    grid->setColumnMinimumWidth(1, 0);
    grid->setColumnStretch(2, 1);
    grid->setColumnMinimumWidth(3, 16);
    grid->addLayout(UpstreamKeyPage::settingsRow(this, m_menu), 0, 1, 1, 2);
    grid->addWidget(fillLabel, 1, 1);
    grid->addWidget(m_fill, 1, 2);
    // The two groups have a row each, and only the visible one takes up height. The gap above the
    // controls is inside each group, so it disappears along with a hidden group.
    grid->addWidget(m_plain, 2, 0, 1, 4);
    grid->addWidget(m_advanced, 3, 0, 1, 4);
    grid->setRowMinimumHeight(4, 15);
    grid->addWidget(UpstreamKeyPage::separator(this), 5, 0, 1, 4);
    grid->setRowMinimumHeight(6, 15);
    grid->addWidget(m_maskCheck, 7, 1, 1, 2);
    grid->setRowMinimumHeight(8, 10);
    grid->addWidget(m_mask, 9, 1, 1, 2);
    grid->setRowMinimumHeight(10, 15);
    grid->addWidget(UpstreamKeyPage::separator(this), 11, 0, 1, 4);
    grid->setRowMinimumHeight(12, 15);
    grid->addWidget(m_flyKey, 13, 0, 1, 4);
}

// Adds to m_connections without clearing it, so calling it twice in a row would make every report
// and request run twice. A null model is passed on to the fly key and menu widgets, and then
// nothing else is bound.
void SidebarWidgetUpstreamChromaKey::connectToModel(SidebarModelUpstreamKey* model)
{
    // Kept for onPreviewPressed, which has to look up the model at the moment of the press.
    m_model = model;
    m_flyKey->connectToModel(model);
    m_menu->connectToModel(model);
    if (!model)
        return;
    // A reference, so the connections made by the UpstreamKeyPage helpers land in the same list as
    // those made here and are released with them.
    SidebarConnections& c = m_connections;
    UpstreamKeyPage::bindFillCombo(c, model, m_fill);

    // Tested first, so the advanced controls win when a keyer offers both parameter sets.
    if (SidebarModelUpstreamAdvancedChromaKey* adv = model->advancedChroma()) {
        m_plain->hide();
        m_advanced->show();
        using A = SidebarModelUpstreamAdvancedChromaKey;
        using W = APIKeyAdvancedChromaParametersCallback;
        // The casts give the three different widget classes one common type, without which the
        // braced list could not be looped over.
        for (QWidget* w : {static_cast<QWidget*>(m_sample), static_cast<QWidget*>(m_swatch),
                           static_cast<QWidget*>(m_preview)})
            c << connect(adv, &A::samplingAvailableChanged, w, &QWidget::setEnabled);
        // One report drives the check box, the swatch and the picker. A change made with either
        // control therefore reaches the other through the switcher's answer and not through a
        // direct link between them.
        c << connect(adv, &W::samplingModeEnabledChanged, m_sample, &QAbstractButton::setChecked);
        c << connect(adv, &W::samplingModeEnabledChanged, m_swatch, &QAbstractButton::setChecked);
        c << connect(adv, &W::samplingModeEnabledChanged, m_picker, &QWidget::setVisible);
        c << SidebarConnectRequest(m_sample, adv, &A::userChangedSamplingModeEnabled);
        c << SidebarConnectRequest(m_swatch, adv, &A::userChangedSamplingModeEnabled);
        c << connect(adv, &W::sampledColourChanged, this, &SidebarWidgetUpstreamChromaKey::onSampledColorChanged);
        c << connect(adv, &W::previewEnabledChanged, m_preview, &QAbstractButton::setChecked);
        c << connect(m_preview, &QAbstractButton::pressed, this, &SidebarWidgetUpstreamChromaKey::onPreviewPressed);

        // Both arrays must list their members in Adjustment order. All entries have the same type,
        // so two swapped rows would still compile and a slider would quietly control the wrong
        // value.
        void (W::*const reports[AdjustmentCount])(double) = {
            &W::foregroundLevelChanged, &W::backgroundLevelChanged, &W::keyEdgeChanged, &W::spillSuppressChanged,
            &W::flareSuppressChanged,   &W::brightnessChanged,      &W::contrastChanged, &W::saturationChanged,
            &W::redChanged,             &W::greenChanged,           &W::blueChanged};
        void (A::*const requests[AdjustmentCount])(double) = {
            &A::userChangedForegroundLevel, &A::userChangedBackgroundLevel, &A::userChangedKeyEdge,
            &A::userChangedSpillSuppress,   &A::userChangedFlareSuppress,   &A::userChangedBrightness,
            &A::userChangedContrast,        &A::userChangedSaturation,      &A::userChangedRed,
            &A::userChangedGreen,           &A::userChangedBlue};
        // For KeyEdge, the third entry, keyEdgeChanged sets the third slider, and that slider's
        // valueChanged calls userChangedKeyEdge.
        for (int i = 0; i < AdjustmentCount; ++i) {
            c << connect(adv, reports[i], m_adjustments[i], &SidebarFragmentLabelSliderSpinBox::setValue);
            c << connect(m_adjustments[i], &SidebarFragmentLabelSliderSpinBox::valueChanged, adv, requests[i]);
        }
        c << connect(adv, &W::cursorPositionChanged, m_picker, &SidebarWidgetChromaKeyColourPicker::cursorPositionChanged);
        c << connect(m_picker, &SidebarWidgetChromaKeyColourPicker::userChangedCursorPosition, adv,
                     &A::userChangedCursorPosition);
        c << connect(adv, &W::cursorSizeChanged, m_picker, &SidebarWidgetChromaKeyColourPicker::cursorSizeChanged);
        c << connect(m_picker, &SidebarWidgetChromaKeyColourPicker::userChangedCursorSize, adv,
                     &A::userChangedCursorSize);
        // The picker's range and the video size are reported by the keyer's model and not by the
        // advanced chroma sub-model, hence the different sender.
        c << connect(model, &SidebarModelUpstreamKey::maskRangeChanged, m_picker,
                     &SidebarWidgetChromaKeyColourPicker::setRange);
        c << connect(model, &SidebarModelUpstreamKey::videoDimensionsChanged, m_picker,
                     &SidebarWidgetChromaKeyColourPicker::videoDimensionsChanged);
    } else if (SidebarModelUpstreamChromaKey* chroma = model->chroma()) {
        // Reached only when the keyer has no advanced set. If it has no plain set either, both
        // groups keep the visibility they had, and just the fill, mask and size link are bound.
        m_plain->show();
        m_advanced->hide();
        using C = SidebarModelUpstreamChromaKey;
        using W = APIKeyChromaParametersCallback;
        c << connect(chroma, &W::hueChanged, m_hue, &SidebarFragmentHue::setHue);
        c << connect(m_hue, &SidebarFragmentHue::hueChanged, chroma, &C::userChangedHue);
        c << connect(chroma, &W::gainChanged, m_gain, &SidebarFragmentLabelSliderSpinBox::setValue);
        c << connect(chroma, &W::ySuppressChanged, m_ySuppress, &SidebarFragmentLabelSliderSpinBox::setValue);
        c << connect(chroma, &W::liftChanged, m_lift, &SidebarFragmentLabelSliderSpinBox::setValue);
        c << connect(m_gain, &SidebarFragmentLabelSliderSpinBox::valueChanged, chroma, &C::userChangedGain);
        c << connect(m_ySuppress, &SidebarFragmentLabelSliderSpinBox::valueChanged, chroma, &C::userChangedYSuppress);
        c << connect(m_lift, &SidebarFragmentLabelSliderSpinBox::valueChanged, chroma, &C::userChangedLift);
        c << connect(chroma, &W::narrowChanged, m_narrow, &QAbstractButton::setChecked);
        c << SidebarConnectRequest(m_narrow, chroma, &C::userChangedNarrow);
    }

    // Mask and size link belong to the keyer and not to a chroma variant, so they are bound after
    // either branch.
    UpstreamKeyPage::bindKeyerMask(c, model, m_maskCheck, m_mask);
    UpstreamKeyPage::bindSizeLink(c, model, m_flyKey);
}

// The fly key and menu widgets were connected through their own calls, so they have to be
// disconnected the same way; the list below covers only what this page and its helpers connected.
void SidebarWidgetUpstreamChromaKey::disconnectFromModel(SidebarModelUpstreamKey* model)
{
    m_flyKey->disconnectFromModel(model);
    m_menu->disconnectFromModel(model);
    SidebarDisconnectAll(m_connections);
}

void SidebarWidgetUpstreamChromaKey::onSampledColorChanged(double y, double cb, double cr)
{
    // Scales components given as fractions to the 0 to 255 scale the swatch is fed with: a y of
    // 0.5 is passed on as 127.5.
    m_swatch->setColourYCbCr(y * 255, cb * 255, cr * 255);
}

// Asks for the opposite of the state the switcher reports, without looking at the button's own
// checked state, which previewEnabledChanged sets. If the switcher cannot be asked,
// getPreviewEnabled() gives false and the press requests preview on.
void SidebarWidgetUpstreamChromaKey::onPreviewPressed()
{
    if (!m_model)
        return;
    // Looked up again at each press, and null for a keyer without the advanced set, in which case
    // the press does nothing.
    SidebarModelUpstreamAdvancedChromaKey* adv = m_model->advancedChroma();
    if (!adv)
        return;
    adv->userChangedPreviewEnabled(!adv->getPreviewEnabled());
}
