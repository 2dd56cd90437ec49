/*
 * Binds each downstream keyer to a section of controls and stacks the sections in one palette. The
 * keyer's callback signals pass through the model to the section, and the operator's changes
 * return through the model's userChanged... slots, which call the keyer. Source choices take a
 * detour through two InputSourceModel lists, which turn list positions into switcher inputs.
 * Connecting sends no values, so the model's flush() has to follow it to fill the controls. Layout
 * runs from the top down, since a control's place depends on the one above it.
 */
#include "SidebarDownstreamKeys.h"

#include "APISwitcher.h"
#include "APIVideoObjects.h"
#include "InputSourceModel.h"
#include "SidebarButtons.h"
#include "SidebarFragments.h"
#include "SidebarLabels.h"
#include "SidebarValueControls.h"
#include "SidebarView.h"
#include "VideoModes.h"

// ---- model ----------------------------------------------------------------------------------

SidebarModelDownstreamKey::SidebarModelDownstreamKey(int index, IVynSwitcherDownstreamKey* key, IVynSwitcher* switcher,
                                                     QObject* parent)
    : QObject(parent), m_index(index), m_key(key)
{
    m_callback = new APIDownstreamKeyCallback(key, index, this);
    // The mask's range depends on the video mode, which belongs to the switcher and not to the
    // keyer, hence a second callback.
    m_switcherCallback = new APISwitcherCallback(switcher, this);
    connect(m_switcherCallback, &APISwitcherCallback::videoModeChanged, this,
            &SidebarModelDownstreamKey::onVideoModeChanged);
    connect(m_callback, &APIDownstreamKeyCallback::rateChanged, this, &SidebarModelDownstreamKey::rateChanged);
    connect(m_callback, &APIDownstreamKeyCallback::inverseChanged, this, &SidebarModelDownstreamKey::inverseChanged);
    connect(m_callback, &APIDownstreamKeyCallback::maskedChanged, this, &SidebarModelDownstreamKey::maskEnabledChanged);
    connect(m_callback, &APIDownstreamKeyCallback::maskRectChanged, this, &SidebarModelDownstreamKey::maskRectChanged);
    connect(m_callback, &APIDownstreamKeyCallback::premultipliedChanged, this,
            &SidebarModelDownstreamKey::premultipliedEnabledChanged);
    connect(m_callback, &APIDownstreamKeyCallback::clipChanged, this, &SidebarModelDownstreamKey::clipChanged);
    connect(m_callback, &APIDownstreamKeyCallback::gainChanged, this, &SidebarModelDownstreamKey::gainChanged);

    unsigned int cutMask = 0, fillMask = 0;
    // Without a keyer, or if either availability mask can't be read, construction ends before the
    // source lists are made. The connections above are already in place by then, and the methods
    // that use the lists test for them.
    if (!key || key->GetCutInputAvailabilityMask(&cutMask) < 0 || key->GetFillInputAvailabilityMask(&fillMask) < 0)
        return;
    m_keySources = new InputSourceModel(switcher, cutMask, 0, this);
    m_fillSources = new InputSourceModel(switcher, fillMask, 0, this);
    // The keyer's report goes to the list model first. The section hears of the choice from the
    // model's activated signal and not from the keyer directly. The fill source below works the
    // same way.
    connect(m_callback, &APIDownstreamKeyCallback::inputCutChanged, m_keySources, &InputSourceModel::setCurrentInput);
    connect(m_keySources, &InputSourceModel::activated, this, &SidebarModelDownstreamKey::keySourceChanged);
    connect(m_keySources, &InputSourceModel::inputsChanged, this, &SidebarModelDownstreamKey::keySourcesChanged);
    connect(m_callback, &APIDownstreamKeyCallback::inputFillChanged, m_fillSources, &InputSourceModel::setCurrentInput);
    connect(m_fillSources, &InputSourceModel::activated, this, &SidebarModelDownstreamKey::fillSourceChanged);
    connect(m_fillSources, &InputSourceModel::inputsChanged, this, &SidebarModelDownstreamKey::fillSourcesChanged);
}

// Deleting a QObject child early takes it off its parent's list, so the base destructor won't
// delete it a second time.
SidebarModelDownstreamKey::~SidebarModelDownstreamKey()
{
    // The wrappers unbind before the keyer reference goes.
    delete m_callback;
    m_callback = nullptr;
}

// The source lists are flushed before the keyer's callback, so they have reported their entries by
// the time the current cut and fill inputs are selected in them. The title counts from one: index
// 0 reads "Key 1".
void SidebarModelDownstreamKey::flush()
{
    emit titleChanged(tr("Key %L1", "dsk palette").arg(m_index + 1));
    if (m_fillSources)
        m_fillSources->flush();
    if (m_keySources)
        m_keySources->flush();
    m_callback->flush();
    m_switcherCallback->flush();
}

// The index is a position in the fill list, not an input id. The list has to select it first,
// because currentInput() then supplies the id that the keyer takes.
void SidebarModelDownstreamKey::userChangedFillSource(int index)
{
    if (!m_fillSources || !m_key)
        return;
    m_fillSources->setCurrentIndex(index);
    m_key->SetInputFill(m_fillSources->currentInput());
}

// Same path as the fill source, through the list built from the cut availability mask.
void SidebarModelDownstreamKey::userChangedKeySource(int index)
{
    if (!m_keySources || !m_key)
        return;
    m_keySources->setCurrentIndex(index);
    m_key->SetInputCut(m_keySources->currentInput());
}

void SidebarModelDownstreamKey::userChangedRate(int frames)
{
    // A negative count becomes 0. Converted directly, -1 would wrap to 4294967295 frames with a
    // 32-bit unsigned.
    if (m_key)
        m_key->SetRate(frames < 0 ? 0u : unsigned(frames));
}

void SidebarModelDownstreamKey::userChangedInverse(bool inverse)
{
    if (m_key)
        m_key->SetInverse(inverse);
}

void SidebarModelDownstreamKey::userChangedMaskEnabled(bool enabled)
{
    if (m_key)
        m_key->SetMasked(enabled);
}

// Sends the four edges even if one moved. They go as separate calls, so the keyer can hold a mix
// of old and new edges until the last one.
void SidebarModelDownstreamKey::userChangedMaskRect(double left, double top, double right, double bottom)
{
    if (!m_key)
        return;
    m_key->SetMaskLeft(left);
    m_key->SetMaskTop(top);
    m_key->SetMaskRight(right);
    m_key->SetMaskBottom(bottom);
}

void SidebarModelDownstreamKey::userChangedPremultiplied(bool on)
{
    if (m_key)
        m_key->SetPreMultiplied(on);
}

void SidebarModelDownstreamKey::userChangedClip(double clip)
{
    if (m_key)
        m_key->SetClip(clip);
}

void SidebarModelDownstreamKey::userChangedGain(double gain)
{
    if (m_key)
        m_key->SetGain(gain);
}

void SidebarModelDownstreamKey::userResetMask()
{
    if (m_key)
        m_key->ResetMask();
}

// The mask range is the picture's aspect ratio on both sides of zero: an aspect of 16 to 9 gives
// -16..16 across and -9..9 up and down.
void SidebarModelDownstreamKey::onVideoModeChanged(VynSwitcherVideoMode mode)
{
    const VideoModeRow* row = VideoMode(uint32_t(mode));
    // Held as doubles before the minus sign is applied, so the negative limits come out right even
    // from unsigned table fields.
    const double h = row->aspectNumerator, v = row->aspectDenominator;
    emit maskRangeChanged(-h, h, -v, v);
}

// ---- one section ----------------------------------------------------------------------------

SidebarWidgetDownstreamKey::SidebarWidgetDownstreamKey(QWidget* parent) : SidebarWidgetFragmentBase(parent)
{
    m_title = new SidebarWidgetLabel(LabelSectionTitle, this);
    m_menu = new SidebarWidgetMenuButton(this);
    // The single item, with id 0. connectToModel() ties itemClicked straight to userResetMask()
    // and drops the id, so a second item would reset the mask too unless the id is tested there.
    m_menu->addItem(tr("Reset Mask", "Sidebar Downstream Menu"), 0, true);
    m_rateLabel = new SidebarWidgetRateEditLabel(LabelText, this);
    m_rateLabel->setText(tr("Rate:", "downstream key"));
    m_rateLabel->setFixedHeight(25);
    m_rate = new SidebarRateEdit(this);
    m_rateLabel->setTarget(m_rate);
    m_sources = new SidebarFragmentKeySources(this);
    m_maskSwitch = new SidebarWidgetPropertyCheckBox(tr("Mask", "downstream key"), this);
    m_mask = new SidebarFragmentMask(this);
    m_premultiplied = new SidebarWidgetPropertyCheckBox(tr("Pre Multiplied Key", "downstream key"), this);
    m_keying = new SidebarFragmentKeying(this);
    // The mask fragment sets the section's width, and layoutControls() uses that width to put the
    // menu button at the right edge.
    setFixedWidth(m_mask->width());
    setFixedHeight(440);
}

// Call once per section and model: the connections aren't unique ones, so a second call would
// double each of them and send every request twice.
void SidebarWidgetDownstreamKey::connectToModel(SidebarModelDownstreamKey* model)
{
    using M = SidebarModelDownstreamKey;
    connect(model, &M::titleChanged, m_title, &QLabel::setText);
    connect(m_menu, &SidebarWidgetMenuButton::itemClicked, model, &M::userResetMask);
    connect(model, &M::rateChanged, m_rate, &SidebarRateEdit::setFrames);
    connect(m_rate, &SidebarRateEdit::framesChanged, model, &M::userChangedRate);
    connect(model, &M::keySourcesChanged, m_sources, &SidebarFragmentKeySources::setCutSources);
    connect(model, &M::fillSourcesChanged, m_sources, &SidebarFragmentKeySources::setFillSources);
    connect(model, &M::keySourceChanged, m_sources, &SidebarFragmentKeySources::setCut);
    connect(model, &M::fillSourceChanged, m_sources, &SidebarFragmentKeySources::setFill);
    connect(m_sources, &SidebarFragmentKeySources::cutChanged, model, &M::userChangedKeySource);
    connect(m_sources, &SidebarFragmentKeySources::fillChanged, model, &M::userChangedFillSource);
    connect(model, &M::maskEnabledChanged, m_maskSwitch, &QAbstractButton::setChecked);
    // One report drives both the check box and the mask fields, so the fields can be edited only
    // while the keyer says its mask is on.
    connect(model, &M::maskEnabledChanged, m_mask, &QWidget::setEnabled);
    // clicked comes from the operator's click and not from setChecked(), so a state reported by
    // the keyer isn't sent back to it as a request. The pre-multiplied box relies on the same
    // difference.
    connect(m_maskSwitch, &QAbstractButton::clicked, model, &M::userChangedMaskEnabled);
    connect(model, &M::maskRangeChanged, m_mask, &SidebarFragmentMask::setRange);
    connect(model, &M::maskRectChanged, m_mask, &SidebarFragmentMask::setRect);
    connect(m_mask, &SidebarFragmentMask::rectChanged, model, &M::userChangedMaskRect);
    connect(model, &M::premultipliedEnabledChanged, m_premultiplied, &QAbstractButton::setChecked);
    // Connected to setDisabled, the reverse of the mask above: while the key is pre-multiplied,
    // the clip, gain and invert controls can't be used.
    connect(model, &M::premultipliedEnabledChanged, m_keying, &QWidget::setDisabled);
    connect(m_premultiplied, &QAbstractButton::clicked, model, &M::userChangedPremultiplied);
    connect(model, &M::inverseChanged, m_keying, &SidebarFragmentKeying::setInvert);
    connect(model, &M::clipChanged, m_keying, &SidebarFragmentKeying::setClip);
    connect(model, &M::gainChanged, m_keying, &SidebarFragmentKeying::setGain);
    connect(m_keying, &SidebarFragmentKeying::invertChanged, model, &M::userChangedInverse);
    connect(m_keying, &SidebarFragmentKeying::clipChanged, model, &M::userChangedClip);
    connect(m_keying, &SidebarFragmentKeying::gainChanged, model, &M::userChangedGain);
}

// Places the controls in the section's own coordinates and adds the separators to the palette's
// border. Each call to below() reads a position set just before, so the order of the moves
// matters: a control moved too early would be placed from its neighbour's old position.
void SidebarWidgetDownstreamKey::layoutControls(SidebarWidgetBorder* border, QWidget*)
{
    auto below = [](QWidget* w, int gap) { return w->y() + w->height() + gap; };
    m_title->move(0, 0);
    m_menu->move(width() - m_menu->width(), 5);
    m_rateLabel->move(0, 35);
    m_rate->move(94, 35);
    m_sources->move(0, below(m_rate, 10));
    border->addSeparatorAfter(m_sources, 15);
    // The gap of 31 in place of the usual 10 makes room for the separator added above with a
    // distance of 15.
    m_maskSwitch->move(0, below(m_sources, 31));
    m_mask->move(0, below(m_maskSwitch, 10));
    border->addSeparatorAfter(m_mask, 15);
    m_premultiplied->move(0, below(m_mask, 31));
    m_keying->move(0, below(m_premultiplied, 10));
}

// ---- palette --------------------------------------------------------------------------------

SidebarWidgetDownstreamKeys::SidebarWidgetDownstreamKeys(QWidget* parent) : SidebarWidgetBase(parent)
{
    setAutoFillBackground(false);
    setAttribute(Qt::WA_NoSystemBackground);
    m_border = new SidebarWidgetBorder(this, true);
    setFixedWidth(304);
}

// Adds one section per model, in list order, to those already there. The height is one pitch per
// section plus one pixel, counted after the loop so that it includes the new ones.
void SidebarWidgetDownstreamKeys::connectToModels(QList<SidebarModelDownstreamKey*> models)
{
    for (SidebarModelDownstreamKey* model : models) {
        auto* section = new SidebarWidgetDownstreamKey(this);
        section->connectToModel(model);
        m_sections.append(section);
    }
    setFixedHeight(kPitch * m_sections.size() + 1);
    updateLayout();
}

void SidebarWidgetDownstreamKeys::updateLayout()
{
    // The border keeps its separators between calls, and the loop adds the whole set again, so the
    // old ones have to go first.
    m_border->clearSeparators();
    for (int i = 0; i < m_sections.size(); ++i) {
        SidebarWidgetDownstreamKey* section = m_sections[i];
        // The section is moved before layoutControls() runs, so it is already in its final place
        // when its controls are handed to the border.
        section->move(16, 16 + kPitch * i);
        section->layoutControls(m_border, this);
        // Separators stand between sections and not after the last: three sections get two, at one
        // and two pitches, and a single section gets none.
        if (i + 1 < m_sections.size())
            m_border->addSeparator(kPitch * (i + 1));
    }
    update();
}
