/*
 * Runs the General tab: the video standard and the settings that depend on it, the split of media
 * pool frames between clips, and the output used for camera control monitoring. Switcher reports
 * arrive through callback wrappers and fill the controls, except where a bit in m_touched or the
 * flag m_splitTouched marks an unsent choice. The video and media pool sections each collect
 * changes behind a Set button that compares the controls with the switcher. A standard change may
 * have to wait in m_deferred until other settings are confirmed. Popups run nested event loops, so
 * m_generation tells whether the switcher was rebound meanwhile.
 */
#include "SettingsPageGeneral.h"

#include "ColourPalette.h"
#include "LineWidgets.h"
#include "Meters.h"
#include "PopupDialog.h"
#include "Settings.h"
#include "StyledWidgets.h"
#include "SwitcherCapabilities.h"
#include "SwitcherComboBox.h"
#include "SwitcherFrameRate.h"
#include "SwitcherInputComboBox.h"
#include "VideoModes.h"
#include "VynSwitcherAPI.h"
#include "VynSwitcherMediaAPI.h"
#include "VynSwitcherRecordingAPI.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLocale>
#include <QPointer>
#include <QSignalBlocker>
#include <QtDebug>

#include <algorithm>
#include <vector>

namespace {

// These codes serve both as the radio button ids and as the values compared with the level the
// switcher reports, so the two uses must stay in step.
const uint32_t kLevelA = VynFourCC("3gsa");
const uint32_t kLevelB = VynFourCC("3gsb");

// The 3G SDI level row is usable only while at least one usable box holds one of these three
// modes; enable3GSDIRadioButtons() asks this for each box in turn.
bool is1080pHighRate(uint32_t mode)
{
    return mode == VynFourCC("10p0") || mode == VynFourCC("10p9") || mode == VynFourCC("10ps");
}

// An empty box gives 0, and so does the "Auto Mode" entry. Callers that must tell the two apart
// ask holdsValue() first.
uint32_t comboValue(const QComboBox* combo)
{
    return combo->currentIndex() < 0 ? 0u : combo->currentData().toUInt();
}

// An empty box holds no choice of the operator's, so it changes nothing.
bool holdsValue(const QComboBox* combo) { return combo->currentIndex() >= 0; }

// Selects by item data, not by position, because the lists differ from switcher to switcher. A
// value that is not listed leaves the selection as it was, and the blocker keeps the change from
// being signalled.
void selectValue(QComboBox* combo, uint32_t value)
{
    const int index = combo->findData(value);
    if (index < 0)
        return;
    const QSignalBlocker blocker(combo);
    combo->setCurrentIndex(index);
}

// Runs a catalogue popup; true only for its accepting button.
bool askPopup(PopupDialog* popup)
{
    // A missing popup counts as a refusal, so nothing is erased or restarted without an answer.
    if (!popup)
        return false;
    // exec() runs a nested event loop: switcher reports, and even a call to setSwitcher(), can be
    // handled before it returns. Callers must check their state again afterwards.
    const int answer = popup->exec();
    delete popup;
    return answer == QDialog::Accepted;
}

} // namespace

SettingsPageGeneral::SettingsPageGeneral(QWidget* parent)
    : TabbedDialogPage(parent), m_api(new APISwitcher(this)), m_mediaPoolCallback(new APIMediaPoolCallback(this)),
      m_record(new APIRecordAV(this)), m_stream(new APIStreamRTMP(this))
{
    setObjectName(QStringLiteral("generalSettingsPage"));
    setFixedWidth(659);
    // Single shot, because one start covers one deferred change; applyVideoModeChange() starts it
    // again for the next.
    m_deferredTimer.setSingleShot(true);
    m_deferredTimer.setInterval(kDefaultDeferredTimeoutMs);
    connect(&m_deferredTimer, &QTimer::timeout, this, &SettingsPageGeneral::onDeferredTimeout);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setColumnMinimumWidth(0, 232);
    grid->setColumnStretch(2, 1);
    auto label = [this](const QString& text) {
        auto* l = new StyledLabel(text, this);
        l->setFixedHeight(22);
        return l;
    };
    auto combo = [this](int width) {
        auto* c = new SwitcherComboBox(this);
        c->setFixedWidth(width);
        return c;
    };
    auto setButton = [this]() {
        auto* b = new StyledPushButton(tr("Set", "apply new setting"), this);
        b->setFixedWidth(112);
        // Starts disabled, since there is nothing to send until a comparison with the switcher
        // finds a difference.
        b->setEnabled(false);
        return b;
    };
    // Widgets that share a line use row as it stands, and the last one on the line advances it. A
    // widget added in between must keep to this or it lands on its neighbour.
    int row = 0;

    // Video.
    grid->addWidget(createTitleLabel(tr("Video", "video settings options"), this), row++, 0, 1, 4);
    grid->addWidget(label(tr("Set video standard to:", "video mode")), row, 0);
    m_videoCombo = combo(160);
    grid->addWidget(m_videoCombo, row, 1);
    m_detectedLabel = label(QString());
    m_detectedLabel->setTextFormat(Qt::PlainText);
    m_detectedLabel->hide();
    grid->addWidget(m_detectedLabel, row, 2);
    m_videoSet = setButton();
    grid->addWidget(m_videoSet, row++, 3, Qt::AlignRight);
    m_multiViewLabel = label(tr("Set multi view video standard to:", "MultiView"));
    grid->addWidget(m_multiViewLabel, row, 0);
    m_multiViewCombo = combo(160);
    grid->addWidget(m_multiViewCombo, row++, 1);
    m_downConvertLabel = label(tr("Down convert as:", "video conversion"));
    grid->addWidget(m_downConvertLabel, row, 0);
    m_downConvertCombo = combo(160);
    grid->addWidget(m_downConvertCombo, row++, 1);
    m_sdi3GLabel = label(tr("Set 3G SDI output to:", "3G SDI"));
    grid->addWidget(m_sdi3GLabel, row, 0);
    m_levelA = new StyledRadioButton(this);
    m_levelA->setText(tr("Level A"));
    m_levelB = new StyledRadioButton(this);
    m_levelB->setText(tr("Level B (Normal)"));
    m_sdi3GGroup = new QButtonGroup(this);
    m_sdi3GGroup->addButton(m_levelA, int(kLevelA));
    m_sdi3GGroup->addButton(m_levelB, int(kLevelB));
    grid->addWidget(m_levelA, row++, 1, 1, 2);
    grid->addWidget(m_levelB, row++, 1, 1, 2);
    grid->addWidget(new HLineWidget(ColourPalette::kOwlGrey, this), row++, 0, 1, 4);

    // Media pool.
    grid->addWidget(createTitleLabel(tr("Media Pool", "Settings dialog, media pool"), this), row++, 0, 1, 4);
    m_mediaMessage = new StyledLabel(this);
    m_mediaMessage->setTextFormat(Qt::RichText);
    m_mediaMessage->setWordWrap(true);
    grid->addWidget(m_mediaMessage, row, 0, 1, 3);
    m_mediaSet = new StyledPushButton(tr("Set", "Settings dialog, media pool"), this);
    m_mediaSet->setFixedWidth(112);
    m_mediaSet->setEnabled(false);
    grid->addWidget(m_mediaSet, row++, 3, Qt::AlignRight);
    m_clipArea = new QWidget(this);
    m_clipGrid = new QGridLayout(m_clipArea);
    m_clipGrid->setContentsMargins(0, 0, 0, 0);
    m_clipGrid->setColumnMinimumWidth(0, 232);
    m_clipGrid->setColumnStretch(1, 1);
    grid->addWidget(m_clipArea, row++, 0, 1, 4);
    grid->addWidget(new HLineWidget(ColourPalette::kOwlGrey, this), row++, 0, 1, 4);

    // Camera control.
    grid->addWidget(createTitleLabel(tr("Camera Control", "camera settings options"), this), row++, 0, 1, 4);
    auto* auxRow = new QHBoxLayout;
    auxRow->setContentsMargins(0, 0, 0, 0);
    m_auxUseLabel = label(tr("Use:", "camera output setting"));
    m_auxCombo = new SwitcherAuxInputComboBox(this);
    m_auxCombo->setFixedWidth(100);
    m_auxForLabel = label(tr("for camera control monitoring", "camera output setting"));
    auxRow->addWidget(m_auxUseLabel);
    auxRow->addWidget(m_auxCombo);
    auxRow->addWidget(m_auxForLabel);
    auxRow->addStretch();
    grid->addLayout(auxRow, row++, 0, 1, 4);
    // row now points past the last line, so this empty row takes the spare height and the sections
    // stay packed at the top.
    grid->setRowStretch(row, 1);

    connect(Settings::getInstance(), &Settings::cameraPreviewOutputAuxChanged, this,
            &SettingsPageGeneral::updateCurrentAux);
    connect(m_api, &APISwitcherCallback::videoModeChanged, this, &SettingsPageGeneral::switcherVideoModeChanged);
    connect(m_api, &APISwitcherCallback::methodForDownConvertedSDChanged, this,
            &SettingsPageGeneral::switcherMethodForDownConvertedSDChanged);
    connect(m_api, &APISwitcherCallback::multiViewVideoModeChanged, this,
            &SettingsPageGeneral::switcherMultiViewVideoModeChanged);
    connect(m_api, &APISwitcherCallback::downConvertedHDVideoModeChanged, this,
            &SettingsPageGeneral::switcherDownConvertedHDVideoModeChanged);
    connect(m_api, &APISwitcherCallback::sdi3GOutputLevelChanged, this,
            &SettingsPageGeneral::switcher3GSDIOutputLevelChanged);
    connect(m_api, &APISwitcherCallback::autoVideoModeChanged, this, &SettingsPageGeneral::switcherAutoVideoModeChanged);
    connect(m_api, &APISwitcherCallback::autoVideoModeDetectedChanged, this,
            &SettingsPageGeneral::switcherAutoVideoModeDetectedChanged);
    connect(m_mediaPoolCallback, &APIMediaPoolCallback::clipFrameMaxCountsChanged, this,
            &SettingsPageGeneral::onClipFrameMaxCountsChanged);
    connect(m_mediaPoolCallback, &APIMediaPoolCallback::frameTotalForClipChanged, this,
            &SettingsPageGeneral::setTotalFrames);
    // activated() is emitted for the operator's picks only, not when code changes the index. That
    // lets the handlers treat each call as a choice and set a touched bit; currentIndexChanged()
    // would also fire for refills.
    connect(m_videoCombo, QOverload<int>::of(&QComboBox::activated), this, &SettingsPageGeneral::videoModeIndexActivated);
    connect(m_multiViewCombo, QOverload<int>::of(&QComboBox::activated), this,
            &SettingsPageGeneral::multiViewVideoModeIndexActivated);
    connect(m_downConvertCombo, QOverload<int>::of(&QComboBox::activated), this,
            &SettingsPageGeneral::downConverterModeIndexActivated);
    connect(m_videoSet, &QAbstractButton::clicked, this, &SettingsPageGeneral::applyVideoModeChange);
    connect(m_mediaSet, &QAbstractButton::clicked, this, &SettingsPageGeneral::applyMediaPoolChanges);
    connect(m_sdi3GGroup, &QButtonGroup::idClicked, this, &SettingsPageGeneral::sdi3GOutputLevelRadioButtonClicked);
    connect(m_auxCombo, QOverload<int>::of(&QComboBox::activated), this, &SettingsPageGeneral::onAuxComboChanged);

    // Brings the page into its unbound state through the same path as a real rebinding: empty,
    // disabled boxes and two disabled sliders.
    setSwitcher(nullptr);
}

SettingsPageGeneral::~SettingsPageGeneral()
{
    // The wrappers are detached while the page's members still exist, so that no report is
    // delivered to a half-destroyed page.
    m_api->setInterface(nullptr);
    m_record->setInterface(nullptr);
    m_stream->setInterface(nullptr);
    releaseMediaPool();
}

// A negative time becomes 0, with which a deferred change is given up as soon as the event loop
// gets to the timer.
void SettingsPageGeneral::setDeferredTimeout(int milliseconds) { m_deferredTimer.setInterval(std::max(0, milliseconds)); }

void SettingsPageGeneral::releaseMediaPool()
{
    // The callback wrapper lets go of the pool before the page drops its own reference. The
    // pointer is nulled afterwards, so a second call, as from the destructor after
    // setSwitcher(nullptr), releases nothing twice.
    m_mediaPoolCallback->setInterface(nullptr);
    if (m_mediaPool) {
        m_mediaPool->Release();
        m_mediaPool = nullptr;
    }
}

// ---- binding --------------------------------------------------------------------------------

void SettingsPageGeneral::setSwitcher(IVynSwitcher* switcher)
{
    // Marks everything begun for the previous switcher as stale. applyVideoModeChange() and
    // applyMediaPoolChanges() note the number before a popup and give up if it has moved on.
    ++m_generation;
    // A change waiting for the previous switcher's reports never reaches this one.
    m_deferred = 0;
    m_deferredTimer.stop();
    m_touched = 0;
    m_splitTouched = false;
    releaseMediaPool();
    m_hasMultiView = false;
    // Detached even when a new switcher follows, because that one may offer neither interface and
    // the wrappers would otherwise stay on the old one.
    m_record->setInterface(nullptr);
    m_stream->setInterface(nullptr);

    // Emptying the boxes first also sets m_downConvertKind back to 0, so the down convert list is
    // built afresh for the new switcher.
    m_videoCombo->clear();
    populateMultiViewVideoModeCombo(nullptr);
    populateDownConvertCombo(nullptr);
    populateAuxCombo(nullptr);

    // Must come before the boxes are filled: the populate methods read support and current values
    // through m_api. The standard box goes first among them, as the multi view and down convert
    // lists depend on the standard it shows.
    m_api->setInterface(switcher);
    if (switcher) {
        m_hasMultiView = SwitcherCapabilities::HasMultiView(switcher);
        populateVideoStandardCombo(switcher);
        populateMultiViewVideoModeCombo(switcher);
        populateDownConvertCombo(switcher);
        // A successful QueryInterface hands over a reference, which m_mediaPool owns until
        // releaseMediaPool().
        if (switcher->QueryInterface(IID_IVynSwitcherMediaPool, reinterpret_cast<LPVOID*>(&m_mediaPool)) != S_OK)
            m_mediaPool = nullptr;
        m_mediaPoolCallback->setInterface(m_mediaPool);
        COMPtr<IVynSwitcherRecordAV> record;
        if (record.queryFrom(switcher, IID_IVynSwitcherRecordAV))
            m_record->setInterface(record.get());
        COMPtr<IVynSwitcherStreamRTMP> stream;
        if (stream.queryFrom(switcher, IID_IVynSwitcherStreamRTMP))
            m_stream->setInterface(stream.get());
        populateAuxCombo(switcher);
    }
    // The level row starts blank and greyed, so the previous switcher's level is not shown for
    // this one. The handlers enable it once a level and a fitting mode are known.
    uncheck3GSDIButtons();
    m_sdi3GLabel->setEnabled(false);
    m_levelA->setEnabled(false);
    m_levelB->setEnabled(false);
    m_detectedLabel->hide();
    m_videoSet->setEnabled(false);

    // Relied on to bring the current state in as ordinary reports, so binding needs no code of its
    // own for showing it. It runs last, when the lists hold the entries that the reports select.
    m_api->flush();
    m_mediaPoolCallback->flush();
    // A pool without clips reports no lengths: it still shows two disabled sliders.
    if (m_sliders.isEmpty())
        onClipFrameMaxCountsChanged({});
}

void SettingsPageGeneral::cancelChanges()
{
    // The marks have to go before the flush: while one is set, a report leaves the matching
    // control alone and the unsent choice would survive the cancel.
    m_touched = 0;
    m_splitTouched = false;
    m_api->flush();
    m_mediaPoolCallback->flush();
}

// ---- video section --------------------------------------------------------------------------

uint32_t SettingsPageGeneral::selectedStandard() const { return comboValue(m_videoCombo); }

// All three results start false and a failed read leaves the rest false, so on or detected can be
// true only if supported is. If support is confirmed but the on state can't be read, the answer is
// true, false, false.
void SettingsPageGeneral::getAutoVideoModeState(bool& supported, bool& on, bool& detected)
{
    supported = on = detected = false;
    bool s = false, o = false, d = false;
    if (!m_api->doesSupportAutoVideoMode(s) || !s)
        return;
    supported = true;
    if (!m_api->getAutoVideoMode(o))
        return;
    on = o;
    if (m_api->getAutoVideoModeDetected(d))
        detected = d;
}

void SettingsPageGeneral::setVideoStandardCombo(uint32_t mode) { selectValue(m_videoCombo, mode); }

// Gives the value the standard box should show: 0, the data of "Auto Mode", while auto mode is on,
// otherwise the current mode. It returns false if that mode can't be read, and standard is then
// left unset.
bool SettingsPageGeneral::switcherStandard(uint32_t& standard)
{
    bool supported, on, detected;
    getAutoVideoModeState(supported, on, detected);
    if (supported && on) {
        standard = 0;
        return true;
    }
    unsigned current = 0;
    if (!m_api->getVideoMode(current))
        return false;
    standard = current;
    return true;
}

void SettingsPageGeneral::followSwitcherStandard()
{
    uint32_t held = 0;
    if (!switcherStandard(held))
        return;
    // An unsent choice is kept against reports, but once the switcher holds the same value the
    // mark is dropped and the box follows again. With the box on mode X and the switcher on Y
    // nothing changes; when the switcher reaches X, the bit is cleared.
    if (m_touched & TouchedStandard) {
        if (selectedStandard() == held)
            m_touched &= ~uint32_t(TouchedStandard);
        return;
    }
    setVideoStandardCombo(held);
}

// Refills a dependent box unless it holds an unsent choice made for the same standard. Under "Auto
// Mode" the multi view box goes by m_lastCoreMode, so a new detected mode replaces even a touched
// choice: its list belonged to the former mode.
void SettingsPageGeneral::followStandardInDependentBoxes()
{
    IVynSwitcher* switcher = m_api->getInterface();
    const uint32_t s = selectedStandard();
    if (!(m_touched & TouchedMultiView) || (s ? s : m_lastCoreMode) != m_multiViewCore)
        populateMultiViewVideoModeCombo(switcher);
    if (!(m_touched & TouchedDownConvert) || s != m_downConvertCore)
        populateDownConvertCombo(switcher);
}

// Drops all unsent video choices and reads the section from the switcher. The standard is set
// first because the two lists are built for it, and the level row comes after them because its
// state depends on what all three boxes hold.
void SettingsPageGeneral::showSwitcherVideoState()
{
    m_touched = 0;
    followSwitcherStandard();
    populateMultiViewVideoModeCombo(m_api->getInterface());
    populateDownConvertCombo(m_api->getInterface());
    unsigned level = 0;
    if (m_api->get3GSDIOutputLevel(level)) {
        const QSignalBlocker blocker(m_sdi3GGroup);
        (level == kLevelA ? m_levelA : m_levelB)->setChecked(true);
    }
    // Disabled beforehand because enableVideoModeSetButton() returns early when a read fails and
    // then leaves the button as it finds it.
    m_videoSet->setEnabled(false);
    enable3GSDIRadioButtons();
    enableVideoModeSetButton();
}

void SettingsPageGeneral::populateVideoStandardCombo(IVynSwitcher* switcher)
{
    const QSignalBlocker blocker(m_videoCombo);
    m_videoCombo->clear();
    if (!switcher)
        return;
    bool autoMode = false;
    if (m_api->doesSupportAutoVideoMode(autoMode) && autoMode) {
        // Data 0 stands for auto mode throughout the page. The separator takes index 1, so the
        // first real mode lands at index 2, one more reason to go by data and not by position.
        m_videoCombo->addItem(tr("Auto Mode", "Name of the mode that sets Input Automatically"), 0u);
        m_videoCombo->insertSeparator(1);
    }
    for (uint32_t i = 0; i < kVideoModeCount; ++i) {
        bool supported = false;
        const uint32_t mode = kVideoModes[i].mode;
        if (switcher->DoesSupportVideoMode(mode, &supported) == S_OK && supported)
            m_videoCombo->addItem(VideoModeNameLookup(mode), mode);
    }
}

// Refilling discards an unsent multi view choice, which is why the touched bit is cleared here.
// The core mode used is kept in m_multiViewCore, so that reports and reads about other core modes
// can be told apart.
void SettingsPageGeneral::populateMultiViewVideoModeCombo(IVynSwitcher* switcher)
{
    const QSignalBlocker blocker(m_multiViewCombo);
    m_multiViewCombo->clear();
    m_touched &= ~uint32_t(TouchedMultiView);
    m_multiViewCore = 0;
    if (switcher && m_hasMultiView) {
        const uint32_t s = selectedStandard();
        // With a standard chosen, its own modes are listed. Under "Auto Mode" s is 0, and the list
        // is built for the mode last reported by the switcher.
        const uint32_t core = s ? s : m_lastCoreMode;
        m_multiViewCore = core;
        unsigned current = 0;
        const bool read = m_api->getMultiViewVideoMode(core, current);
        for (uint32_t i = 0; i < kVideoModeCount; ++i) {
            bool supported = false;
            const uint32_t mode = kVideoModes[i].mode;
            if (switcher->DoesSupportMultiViewVideoMode(core, mode, &supported) == S_OK && supported)
                m_multiViewCombo->addItem(VideoModeNameLookup(mode), mode);
        }
        if (read)
            selectValue(m_multiViewCombo, current);
    }
    // With no entry or a single one there is nothing to choose, so the box is greyed.
    const bool enabled = m_hasMultiView && m_multiViewCombo->count() > 1;
    m_multiViewCombo->setEnabled(enabled);
    m_multiViewLabel->setEnabled(enabled);
}

// Picks one of three kinds. Kind 1 offers conversion methods and is taken when the switcher
// answers for a method; kind 2 offers output modes for the chosen standard and is tried only if
// that fails; kind 0 is an empty, disabled box. Kind 1 choices are sent at once, kind 2 choices
// wait for Set.
void SettingsPageGeneral::populateDownConvertCombo(IVynSwitcher* switcher)
{
    unsigned method = 0, mode = 0;
    const uint32_t s = selectedStandard();
    m_touched &= ~uint32_t(TouchedDownConvert);
    m_downConvertCore = s;
    if (switcher && m_api->getMethodForDownConvertedSD(method) && m_api->getVideoMode(mode)) {
        // The three methods don't depend on the standard, so the list is built only on entering
        // this kind.
        if (m_downConvertKind != 1) {
            const QSignalBlocker blocker(m_downConvertCombo);
            m_downConvertCombo->clear();
            m_downConvertCombo->addItem(tr("Centre cut"), uint32_t(VynFourCC("dmcc")));
            m_downConvertCombo->addItem(tr("Letterbox"), uint32_t(VynFourCC("dmlb")));
            m_downConvertCombo->addItem(tr("Anamorphic", "aspect ratio conversion"), uint32_t(VynFourCC("dmam")));
        }
        // The kind must be set before the handler is called, since
        // switcherMethodForDownConvertedSDChanged() ignores reports while it is not 1. The same
        // holds for kind 2 below.
        m_downConvertKind = 1;
        switcherMethodForDownConvertedSDChanged(method);
        m_downConvertCombo->setEnabled(VideoMode(mode)->colourSpace != 0);
    } else if (switcher && m_api->getDownConvertedHDVideoMode(s, mode)) {
        m_downConvertKind = 2;
        {
            const QSignalBlocker blocker(m_downConvertCombo);
            m_downConvertCombo->clear();
            for (uint32_t i = 0; i < kVideoModeCount; ++i) {
                bool supported = false;
                const uint32_t m = kVideoModes[i].mode;
                if (switcher->DoesSupportDownConvertedHDVideoMode(s, m, &supported) == S_OK && supported)
                    m_downConvertCombo->addItem(VideoModeNameLookup(m), m);
            }
        }
        switcherDownConvertedHDVideoModeChanged(s, mode);
        // This comes after the handler has already judged the level row by the box's old enabled
        // state. Callers that show a bound switcher's state therefore run
        // enable3GSDIRadioButtons() again after this method.
        m_downConvertCombo->setEnabled(m_downConvertCombo->count() > 1);
    } else {
        m_downConvertKind = 0;
        const QSignalBlocker blocker(m_downConvertCombo);
        m_downConvertCombo->clear();
        m_downConvertCombo->setEnabled(false);
    }
    m_downConvertLabel->setText(m_downConvertKind == 2 ? tr("Set down convert video standard to:")
                                                       : tr("Down convert as:", "video conversion"));
    m_downConvertLabel->setEnabled(m_downConvertCombo->isEnabled());
}

void SettingsPageGeneral::uncheck3GSDIButtons()
{
    const QSignalBlocker blocker(m_sdi3GGroup);
    // An exclusive group doesn't let its checked button be unchecked, so exclusivity is lifted
    // while both are cleared.
    m_sdi3GGroup->setExclusive(false);
    m_levelA->setChecked(false);
    m_levelB->setChecked(false);
    m_sdi3GGroup->setExclusive(true);
}

// The level matters if the standard, the multi view output or the down converted output is one of
// the high rate modes; one is enough. A disabled box doesn't count, and neither does down convert
// kind 1, whose data are methods and not modes. Without a readable level the row is blanked.
void SettingsPageGeneral::enable3GSDIRadioButtons()
{
    unsigned level = 0;
    if (!m_api->get3GSDIOutputLevel(level)) {
        uncheck3GSDIButtons();
        m_sdi3GLabel->setEnabled(false);
        m_levelA->setEnabled(false);
        m_levelB->setEnabled(false);
        return;
    }
    bool high = m_videoCombo->isEnabled() && is1080pHighRate(selectedStandard());
    high = high || (m_multiViewCombo->isEnabled() && is1080pHighRate(comboValue(m_multiViewCombo)));
    high = high || (m_downConvertKind == 2 && m_downConvertCombo->isEnabled() &&
                    is1080pHighRate(comboValue(m_downConvertCombo)));
    if (!high && (m_touched & TouchedLevel)) {
        // A greyed row holds no choice of the operator's: it shows the switcher's level.
        m_touched &= ~uint32_t(TouchedLevel);
        const QSignalBlocker blocker(m_sdi3GGroup);
        (level == kLevelA ? m_levelA : m_levelB)->setChecked(true);
    }
    m_sdi3GLabel->setEnabled(high);
    m_levelA->setEnabled(high);
    m_levelB->setEnabled(high);
}

// Enables Set if any control differs from the switcher. A failed read of the mode, the multi view
// mode or the down converted mode ends the check and leaves the button as it was, so callers that
// need a definite state disable it first.
void SettingsPageGeneral::enableVideoModeSetButton()
{
    unsigned mode = m_lastCoreMode;
    bool changed = false;
    bool supported, on, detected;
    getAutoVideoModeState(supported, on, detected);
    const uint32_t s = selectedStandard();
    if (supported) {
        m_detectedLabel->setVisible(on && s == 0);
        // Compares the auto state with the box. Auto on and box on "Auto Mode" gives true != true,
        // no change; auto on and a fixed mode in the box gives true != false, a change even if
        // that mode is the one already running.
        changed = on != (s == 0);
    }
    if (!on && s != 0) {
        mode = s;
        unsigned current = 0;
        if (!m_api->getVideoMode(current))
            return;
        changed = changed || s != current;
    }
    // An empty box reads as 0, which would differ from the switcher's mode and enable Set for
    // nothing.
    if (m_hasMultiView && holdsValue(m_multiViewCombo)) {
        unsigned mv = 0;
        if (!m_api->getMultiViewVideoMode(m_multiViewCore, mv))
            return;
        changed = changed || comboValue(m_multiViewCombo) != mv;
    }
    unsigned level = 0;
    // A greyed level row doesn't count, so the level by itself can't enable Set while no box holds
    // a high rate mode.
    if (m_api->get3GSDIOutputLevel(level) && m_levelA->isEnabled()) {
        const uint32_t checked = m_levelA->isChecked() ? kLevelA : kLevelB;
        changed = changed || level != checked;
    }
    if (!changed && m_downConvertKind == 2 && holdsValue(m_downConvertCombo)) {
        unsigned hd = 0;
        if (!m_api->getDownConvertedHDVideoMode(mode, hd))
            return;
        changed = comboValue(m_downConvertCombo) != hd;
    }
    m_videoSet->setEnabled(changed);
}

void SettingsPageGeneral::revertVideoSection() { showSwitcherVideoState(); }

// Works in three stages: compare the controls with the switcher, ask the operator, then send. A
// failed read in the first stage returns before anything has been asked or sent.
void SettingsPageGeneral::applyVideoModeChange()
{
    unsigned current = 0;
    if (!m_api->getVideoMode(current))
        return;
    bool supported, on, detected;
    getAutoVideoModeState(supported, on, detected);
    const uint32_t s = selectedStandard();
    uint32_t target = 0;
    bool switchAuto = false, modeChange = false;
    // Splits the choice into an auto switch and a mode change. Auto on, running X, box on X:
    // switchAuto only. Auto on, running X, box on Y: both. Auto off, box on "Auto Mode":
    // switchAuto only, with target left at 0.
    if (supported && s == 0) {
        switchAuto = !on;
    } else {
        target = s;
        modeChange = target != current;
        switchAuto = supported && on;
    }
    bool multiViewChange = false;
    // Under "Auto Mode" there is no fixed target to set the multi view mode for, so it is left out
    // of what Set sends.
    if (s != 0 && m_hasMultiView && holdsValue(m_multiViewCombo)) {
        unsigned mv = 0;
        if (!m_api->getMultiViewVideoMode(target, mv))
            return;
        multiViewChange = comboValue(m_multiViewCombo) != mv;
    }
    bool downConvertChange = false;
    if (m_downConvertKind == 2 && holdsValue(m_downConvertCombo)) {
        unsigned hd = 0;
        if (!m_api->getDownConvertedHDVideoMode(target, hd))
            return;
        downConvertChange = comboValue(m_downConvertCombo) != hd;
    }
    bool levelChange = false;
    uint32_t newLevel = kLevelB;
    unsigned level = 0;
    if (m_api->get3GSDIOutputLevel(level)) {
        newLevel = m_levelA->isChecked() ? kLevelA : kLevelB;
        levelChange = newLevel != level;
    }
    unsigned productId = 0;
    if (!m_api->getProductId(productId))
        return;

    // Captured before the first popup. After each popup the page may have been deleted, bound to
    // another switcher or left without one; stillBound() tests the page pointer first, so no
    // member is read through a deleted page.
    const unsigned generation = m_generation;
    QPointer<SettingsPageGeneral> self(this);
    auto stillBound = [&] { return self && m_generation == generation && m_api->isBound(); };
    // Only a change of the standard (or to the standard detected) erases the pool, restarts the
    // switcher or stops a recording; the dependent settings alone are set without asking.
    const bool standardMayChange = modeChange || (switchAuto && s == 0);
    bool reconfigure = false;
    if (standardMayChange && needsMediaPoolEraseWarning()) {
        // "Auto Mode" has no target mode to ask about.
        if (target != 0 && !m_api->doesVideoModeChangeRequireReconfig(target, reconfigure))
            return;
        const bool accepted = askPopup(PopupDialog::createDialog(
            reconfigure ? PopupDialog::ChangeVideoModeReboot : PopupDialog::ChangeVideoMode, this));
        if (!stillBound())
            return;
        if (!accepted) {
            revertVideoSection();
            return;
        }
    }
    // Read only after the first popup has closed, because a recording or a stream may have started
    // or ended while it was open.
    const bool recording = m_record->isRecording();
    const bool streaming = m_stream->isStreaming();
    if (standardMayChange && (recording || streaming)) {
        const bool accepted = askPopup(PopupDialog::createRecordingStreamingWarningDialog(recording, streaming, this));
        if (!stillBound())
            return;
        if (!accepted) {
            revertVideoSection();
            return;
        }
    }

    // If the new standard needs a reconfiguration, the settings that depend on it are sent first
    // and the standard waits for their confirmation. Each flag stands for one report still to
    // come.
    if (reconfigure && modeChange) {
        if (multiViewChange)
            m_deferred |= DeferredMultiView;
        if (downConvertChange)
            m_deferred |= DeferredDownConvert;
        if (levelChange)
            m_deferred |= Deferred3GSDI;
    }
    // Leaving auto mode for a different standard also takes two steps, reconfiguration or not: the
    // new mode is sent only when the switcher has reported auto mode off.
    if (switchAuto && modeChange)
        m_deferred |= DeferredAutoMode;
    // What the boxes hold is on its way: the switcher's reports take them over from here.
    m_touched = 0;
    // Flags, target and timer are in place before the first setter call, so that even a report
    // arriving during that call finds its flag.
    if (m_deferred) {
        m_deferredTarget = target;
        m_deferredTimer.start();
    }

    // A setter that fails ends the sequence and the later ones are not called. Flags already set
    // then stay until onDeferredTimeout() clears them.
    if (switchAuto && !m_api->setAutoVideoMode(s == 0))
        return;
    // While flags are pending the mode is not sent here; applyCoreVideoMode() sends it when the
    // last one is cleared.
    if (modeChange && !m_deferred && !m_api->setVideoMode(target))
        return;
    if (multiViewChange && !m_api->setMultiViewVideoMode(target, comboValue(m_multiViewCombo)))
        return;
    if (downConvertChange && !m_api->setDownConvertedHDVideoMode(target, comboValue(m_downConvertCombo)))
        return;
    if (levelChange)
        m_api->set3GSDIOutputLevel(newLevel);
}

// Called by the report handlers, each with its own flag. With multi view and level pending, the
// multi view report clears one flag and returns, and the level report clears the other and sends
// the standard. A report nobody waits for finds its flag unset and has no effect.
void SettingsPageGeneral::applyCoreVideoMode(int currentCallbackFlag)
{
    const uint32_t flag = uint32_t(currentCallbackFlag);
    if (!(m_deferred & flag))
        return;
    m_deferred &= ~flag;
    if (m_deferred)
        return;
    m_deferredTimer.stop();
    unsigned current = 0;
    // The mode is read again because the switcher may have reached the target in the meantime;
    // then there is nothing left to send. A target of 0 is no mode and is not sent either.
    if (m_api->getVideoMode(current) && m_deferredTarget != 0 && m_deferredTarget != current)
        m_api->setVideoMode(m_deferredTarget);
}

// Gives up a deferred change. The flags are cleared before the flush, otherwise the reports it
// brings could count as the awaited confirmations and send the standard after all.
void SettingsPageGeneral::onDeferredTimeout()
{
    if (!m_deferred)
        return;
    qWarning("Settings: the switcher confirmed no video standard change within %d ms (pending 0x%x); the change "
             "is dropped",
             m_deferredTimer.interval(), unsigned(m_deferred));
    m_deferred = 0;
    m_touched = 0;
    m_api->flush();
    showSwitcherVideoState();
}

void SettingsPageGeneral::switcherVideoModeChanged(VynSwitcherVideoMode newMode)
{
    QString known;
    if (!VideoModeNameLookup(newMode, known))
        return; // a mode the table does not know changes nothing
    // Stored before the boxes are updated, because under "Auto Mode" the multi view list and the
    // Set check work from this value.
    m_lastCoreMode = newMode;
    bool supported, on, detected;
    getAutoVideoModeState(supported, on, detected);
    followSwitcherStandard();
    // With no unsent standard the button is reset, in case the check at the end stops at a failed
    // read and leaves it alone.
    if (!(m_touched & TouchedStandard))
        m_videoSet->setEnabled(false);
    m_detectedLabel->setText(detected ? VideoModeNameLookup(newMode) : tr("None Detected"));
    followStandardInDependentBoxes();
    enable3GSDIRadioButtons();
    enableVideoModeSetButton();
}

void SettingsPageGeneral::switcherMethodForDownConvertedSDChanged(VynSwitcherDownConversionMethod newMethod)
{
    // There is no touched bit to respect here: a method is sent as soon as it is picked, so the
    // report can simply be shown.
    if (m_downConvertKind == 1)
        selectValue(m_downConvertCombo, newMethod);
}

void SettingsPageGeneral::switcherMultiViewVideoModeChanged(VynSwitcherVideoMode coreMode,
                                                            VynSwitcherVideoMode newMode)
{
    // Tested before the filter below, since a deferred change must go on even if the box now shows
    // another standard. Only a report for the target standard confirms it.
    if (coreMode == m_deferredTarget)
        applyCoreVideoMode(DeferredMultiView);
    // The box lists the modes of the standard shown, or of the core mode under "Auto Mode".
    if (!m_hasMultiView || coreMode != m_multiViewCore)
        return;
    // An untouched box takes the reported mode. A touched one keeps its choice, and loses its mark
    // once the report equals that choice.
    if (!(m_touched & TouchedMultiView))
        selectValue(m_multiViewCombo, newMode);
    else if (comboValue(m_multiViewCombo) == newMode)
        m_touched &= ~uint32_t(TouchedMultiView);
    enable3GSDIRadioButtons();
    enableVideoModeSetButton();
}

void SettingsPageGeneral::switcherDownConvertedHDVideoModeChanged(VynSwitcherVideoMode coreMode,
                                                                  VynSwitcherVideoMode newMode)
{
    if (m_downConvertKind != 2)
        return;
    // As with multi view, the confirmation is handled before reports for a standard not on display
    // are dropped.
    if (coreMode == m_deferredTarget)
        applyCoreVideoMode(DeferredDownConvert);
    if (coreMode != selectedStandard())
        return;
    if (!(m_touched & TouchedDownConvert))
        selectValue(m_downConvertCombo, newMode);
    else if (comboValue(m_downConvertCombo) == newMode)
        m_touched &= ~uint32_t(TouchedDownConvert);
    enable3GSDIRadioButtons();
    enableVideoModeSetButton();
}

void SettingsPageGeneral::switcher3GSDIOutputLevelChanged(VynSwitcher3GSDIOutputLevel level)
{
    // Level reports carry no core mode, so any of them counts as the confirmation.
    applyCoreVideoMode(Deferred3GSDI);
    // Blank buttons give 0, which matches neither level, so a blank row isn't mistaken for a
    // choice the switcher has confirmed.
    const uint32_t shown = m_levelA->isChecked() ? kLevelA : m_levelB->isChecked() ? kLevelB : 0u;
    if (!(m_touched & TouchedLevel)) {
        const QSignalBlocker blocker(m_sdi3GGroup);
        (level == kLevelA ? m_levelA : m_levelB)->setChecked(true);
    } else if (shown == level) {
        m_touched &= ~uint32_t(TouchedLevel);
    }
    enable3GSDIRadioButtons();
    enableVideoModeSetButton();
}

void SettingsPageGeneral::switcherAutoVideoModeChanged(bool enabled)
{
    // First of all, a standard that was waiting for auto mode to end may now be sent; the rest
    // only updates the display.
    applyCoreVideoMode(DeferredAutoMode);
    bool supported, on, detected;
    getAutoVideoModeState(supported, on, detected);
    if (enabled && !detected)
        m_detectedLabel->setText(tr("None Detected"));
    // On, the box shows "Auto Mode"; off, the mode the switcher stays in. The boxes that depend
    // on the standard and the 3G-SDI row follow, as they do when the operator picks it.
    followSwitcherStandard();
    followStandardInDependentBoxes();
    enable3GSDIRadioButtons();
    enableVideoModeSetButton();
}

void SettingsPageGeneral::switcherAutoVideoModeDetectedChanged(bool detected)
{
    bool supported, on, d;
    getAutoVideoModeState(supported, on, d);
    // The detected mode is of interest only while auto mode is running and the box shows it; with
    // a fixed mode picked but not yet sent, the label stays hidden.
    m_detectedLabel->setVisible(on && selectedStandard() == 0);
    unsigned current = 0;
    if (on && m_api->getVideoMode(current))
        m_detectedLabel->setText(detected ? VideoModeNameLookup(current) : tr("None Detected"));
}

void SettingsPageGeneral::videoModeIndexActivated(int)
{
    // Picking the value the switcher already holds is no change, so the mark is removed and the
    // box follows reports again. If the switcher can't be read, the pick counts as unsent.
    uint32_t held = 0;
    if (switcherStandard(held) && selectedStandard() == held)
        m_touched &= ~uint32_t(TouchedStandard);
    else
        m_touched |= TouchedStandard;
    // Both lists are rebuilt for the picked standard, which discards unsent choices in them. The
    // level row and the Set button come after, as they are judged by the new contents.
    populateMultiViewVideoModeCombo(m_api->getInterface());
    populateDownConvertCombo(m_api->getInterface());
    enable3GSDIRadioButtons();
    enableVideoModeSetButton();
}

void SettingsPageGeneral::multiViewVideoModeIndexActivated(int)
{
    // Compared under m_multiViewCore, the mode the list was built for, and not under
    // selectedStandard(), which is 0 in "Auto Mode".
    unsigned mv = 0;
    if (m_api->getMultiViewVideoMode(m_multiViewCore, mv) && comboValue(m_multiViewCombo) == mv)
        m_touched &= ~uint32_t(TouchedMultiView);
    else
        m_touched |= TouchedMultiView;
    enable3GSDIRadioButtons();
    enableVideoModeSetButton();
}

void SettingsPageGeneral::sdi3GOutputLevelRadioButtonClicked(int)
{
    unsigned level = 0;
    const uint32_t shown = m_levelA->isChecked() ? kLevelA : kLevelB;
    if (m_api->get3GSDIOutputLevel(level) && level == shown)
        m_touched &= ~uint32_t(TouchedLevel);
    else
        m_touched |= TouchedLevel;
    // The level doesn't influence whether its own row is usable, so only the Set button is checked
    // again.
    enableVideoModeSetButton();
}

void SettingsPageGeneral::downConverterModeIndexActivated(int newIndex)
{
    // An output mode is only marked and waits for Set, while a conversion method goes to the
    // switcher immediately and needs neither a mark nor the button.
    if (m_downConvertKind == 2) {
        unsigned hd = 0;
        if (m_api->getDownConvertedHDVideoMode(selectedStandard(), hd) && comboValue(m_downConvertCombo) == hd)
            m_touched &= ~uint32_t(TouchedDownConvert);
        else
            m_touched |= TouchedDownConvert;
        enable3GSDIRadioButtons();
        enableVideoModeSetButton();
    } else if (m_downConvertKind == 1 && newIndex >= 0) {
        m_api->setMethodForDownConvertedSD(m_downConvertCombo->itemData(newIndex).toUInt());
    }
}

// ---- media pool -----------------------------------------------------------------------------

bool SettingsPageGeneral::needsMediaPoolEraseWarning()
{
    // Errs towards warning: no pool or an unreadable clip count is treated as if something could
    // be lost.
    uint32_t clips = 0;
    if (!m_mediaPool || m_mediaPool->GetClipCount(&clips) != S_OK)
        return true;
    if (clips > 0)
        return true;
    bool supported, on, detected;
    getAutoVideoModeState(supported, on, detected);
    const uint32_t s = selectedStandard();
    // With no clips in the pool, turning auto mode on needs no warning of its own; there is no
    // definite mode to ask the pool about.
    if (s == 0 && !on)
        return false;
    // Starts as true and the call's result is not looked at, so if the call leaves the value alone
    // the operator is still warned.
    bool clear = true;
    m_mediaPool->DoesVideoModeChangeClearMediaPool(s, &clear);
    return clear;
}

int SettingsPageGeneral::remainingFrames() const
{
    // Summed in 64 bits so that several large lengths can't overflow. Negative slider values count
    // as 0 and the result is never below 0: with 1000 frames in total and sliders at 700 and 400,
    // 0 are left and not -100.
    qint64 used = 0;
    for (const SliderLineEdit* slider : m_sliders)
        used += std::max(0, slider->value());
    return int(std::max<qint64>(0, m_totalFrames - used));
}

void SettingsPageGeneral::setSlidersMaximumValue(int max)
{
    for (SliderLineEdit* slider : m_sliders)
        slider->setMaximumValue(max);
}

// Without auto-balance no slider may go past its value plus the frames left.
void SettingsPageGeneral::setSlidersToFramesLeft()
{
    // Taken once, before any limit changes. With 1000 frames and sliders at 300, 200, 100 and 100,
    // 300 are left and the limits become 600, 500, 400 and 400, so each slider could take all the
    // free frames, but not more.
    const int left = remainingFrames();
    for (SliderLineEdit* slider : m_sliders)
        slider->setMaximumValue(std::max(0, slider->value()) + left);
}

void SettingsPageGeneral::setTotalFrames(uint32_t total)
{
    // Clamped because the sliders and m_totalFrames work with int, and a larger unsigned count
    // would turn negative.
    m_totalFrames = int(std::min<uint32_t>(total, 0x7FFFFFFF));
    const bool enabled = m_totalFrames > 0 && m_slidersUsable;
    for (SliderLineEdit* slider : m_sliders)
        slider->setEnabled(enabled);
    for (QLabel* label : m_sliderLabels)
        label->setEnabled(enabled);
    m_mediaSet->setEnabled(false);
    if (m_totalFrames <= 0) {
        clearMediaPoolMessage();
        return;
    }
    // The range has to follow the new total before the limits inside it are set.
    for (SliderLineEdit* slider : m_sliders)
        slider->setMaximumRange(m_totalFrames);
    if (m_autoBalance)
        setSlidersMaximumValue(m_totalFrames);
    else
        setSlidersToFramesLeft();
    setMediaPoolMessage();
    ensureApplyButtonEnabled();
}

void SettingsPageGeneral::onClipFrameMaxCountsChanged(QList<uint32_t> maxFrameCounts)
{
    const int n = maxFrameCounts.size();
    // Applies only if the clip count is unchanged, since otherwise the sliders no longer match the
    // clips. The new lengths become the basis for comparison, and if they equal the sliders the
    // split no longer counts as touched.
    if (m_splitTouched && n > 1 && n == m_sliders.size()) {
        // The operator's unsent split stays; Set compares it with the switcher's.
        m_clipLengths = maxFrameCounts;
        m_mediaSet->setEnabled(false);
        ensureApplyButtonEnabled();
        m_splitTouched = slidersDiffer();
        return;
    }
    m_splitTouched = false;
    // Frames can be shared only between two or more clips. With fewer, two sliders are still
    // shown, but disabled.
    m_slidersUsable = n > 1;
    if (m_sliders.isEmpty() || n != m_sliders.size())
        recreateSliders(n > 1 ? n : 2);
    const bool enabled = m_slidersUsable && m_totalFrames > 0;
    for (SliderLineEdit* slider : m_sliders)
        slider->setEnabled(enabled);
    for (QLabel* label : m_sliderLabels)
        label->setEnabled(enabled);
    // With two sliders one determines the other, so they are balanced against each other. With
    // more, each is limited by the frames left.
    m_autoBalance = m_sliders.size() == 2;
    if (m_autoBalance)
        setSlidersMaximumValue(m_totalFrames);
    setMediaPoolMessage();
    {
        // The switcher's own split: shown as it is, not balanced.
        m_fillingSliders = true;
        // The limits are opened to the full total first, because those of the previous split might
        // be lower than the new lengths. While m_fillingSliders is set, the value handler neither
        // balances nor tightens them after each single slider.
        if (!m_autoBalance)
            setSlidersMaximumValue(m_totalFrames);
        for (int i = 0; i < n && i < m_sliders.size(); ++i)
            m_sliders[i]->setValue(int(std::min<uint32_t>(maxFrameCounts[i], 0x7FFFFFFF)));
        m_fillingSliders = false;
    }
    // Tightened only now that all values are in place; a half-filled set would give a wrong number
    // of frames left.
    if (!m_autoBalance)
        setSlidersToFramesLeft();
    setMediaPoolMessage();
    m_clipLengths = maxFrameCounts;
    m_mediaSet->setEnabled(false);
}

SliderLineEdit* SettingsPageGeneral::createSlider(QWidget* parent)
{
    auto* slider = new SliderLineEdit(parent);
    slider->setMaximumRange(m_totalFrames);
    connect(slider, &SliderLineEdit::valueChanged, this, &SettingsPageGeneral::onSliderValueChanged);
    return slider;
}

void SettingsPageGeneral::recreateSliders(int count)
{
    // Deleting the widgets also takes them out of m_clipGrid, so the new ones can use the same
    // cells. The lists are cleared right after, as they would otherwise hold dangling pointers.
    qDeleteAll(m_sliders);
    qDeleteAll(m_sliderLabels);
    m_sliders.clear();
    m_sliderLabels.clear();
    for (int i = 0; i < count; ++i) {
        auto* label = new StyledLabel(tr("Clip %1 length:").arg(QLocale().toString(i + 1)), m_clipArea);
        label->setFixedHeight(25);
        SliderLineEdit* slider = createSlider(m_clipArea);
        m_clipGrid->addWidget(label, i, 0);
        m_clipGrid->addWidget(slider, i, 1, Qt::AlignLeft);
        m_sliderLabels.append(label);
        m_sliders.append(slider);
    }
}

void SettingsPageGeneral::onSliderValueChanged(int)
{
    // sender() tells which slider moved, so that the other one is adjusted. Outside a signal it is
    // null, which balanceSliders() accepts by doing nothing.
    auto* moved = qobject_cast<SliderLineEdit*>(sender());
    updateRemainingFrameCount();
    ensureApplyButtonEnabled();
    if (!m_fillingSliders) {
        balanceSliders(moved);
        m_splitTouched = slidersDiffer();
    }
}

bool SettingsPageGeneral::slidersDiffer() const
{
    // Before lengths have been reported, or when the counts differ, there is nothing to compare
    // with, and that counts as no difference.
    if (m_sliders.size() != m_clipLengths.size())
        return false;
    for (int i = 0; i < m_sliders.size(); ++i)
        if (uint32_t(std::max(0, m_sliders[i]->value())) != m_clipLengths[i])
            return true;
    return false;
}

void SettingsPageGeneral::updateRemainingFrameCount()
{
    setMediaPoolMessage();
    if (!m_autoBalance && !m_fillingSliders)
        setSlidersToFramesLeft();
}

void SettingsPageGeneral::ensureApplyButtonEnabled()
{
    // During a fill, or while sliders and lengths don't match in number, a comparison would mean
    // nothing, so the button keeps its state.
    if (m_fillingSliders || m_sliders.size() != m_clipLengths.size())
        return;
    m_mediaSet->setEnabled(slidersDiffer() && m_totalFrames > 0 && m_slidersUsable);
}

void SettingsPageGeneral::balanceSliders(SliderLineEdit* moved)
{
    if (!m_autoBalance || !moved || m_sliders.size() != 2)
        return;
    SliderLineEdit* other = m_sliders[0] == moved ? m_sliders[1] : m_sliders[0];
    // Setting the other slider brings onSliderValueChanged() back here with the roles swapped, and
    // the exchange settles by itself. With 1000 frames and one slider moved to 300, the other gets
    // 700, and 1000 - 700 gives the first one the 300 it already has.
    other->setValue(std::max(0, m_totalFrames - std::max(0, moved->value())));
}

void SettingsPageGeneral::setMediaPoolMessage()
{
    if (m_totalFrames <= 0) {
        clearMediaPoolMessage();
        return;
    }
    // Balanced sliders share out the whole total, so a count of remaining frames is shown only for
    // the other case.
    if (m_autoBalance) {
        m_mediaMessage->setText(tr("The %L1 available frames are shared between media pool clips.").arg(m_totalFrames));
    } else {
        m_mediaMessage->setText(
            tr("Frames are shared between media pool clips. <font color='%3'>%L1</font> of %L2 frames available.")
                .arg(remainingFrames())
                .arg(m_totalFrames)
                .arg(ColourPalette::toHtmlQString(ColourPalette::kBonesGrey)));
    }
}

void SettingsPageGeneral::clearMediaPoolMessage() { m_mediaMessage->clear(); }

void SettingsPageGeneral::applyMediaPoolChanges()
{
    // As with the video Set, the page may be deleted or rebound while the popup is open; then the
    // split on display no longer belongs to the switcher that was asked about.
    const unsigned generation = m_generation;
    QPointer<SettingsPageGeneral> self(this);
    const bool accepted = askPopup(PopupDialog::createDialog(PopupDialog::ChangeMediaPoolSplit, this));
    if (!self || m_generation != generation || !accepted)
        return;
    std::vector<uint32_t> values;
    for (const SliderLineEdit* slider : m_sliders)
        values.push_back(uint32_t(std::max(0, slider->value())));
    // Cleared before sending, so that the switcher's report is shown as its own split and not held
    // off as if the operator's were still unsent. If the call fails, the last reported lengths are
    // put back.
    m_splitTouched = false;
    if (!m_mediaPool || m_mediaPool->SetClipMaxFrameCounts(uint32_t(values.size()), values.data()) != S_OK)
        onClipFrameMaxCountsChanged(m_clipLengths);
}

// ---- camera control -------------------------------------------------------------------------

void SettingsPageGeneral::populateAuxCombo(IVynSwitcher* switcher)
{
    {
        const QSignalBlocker blocker(m_auxCombo);
        m_auxCombo->clear();
        // Queried only to learn whether the switcher offers camera control at all; without it the
        // box stays empty and disabled.
        COMPtr<IUnknown> camera;
        if (switcher && camera.queryFrom(switcher, IID_IVynSwitcherCameraControl))
            m_auxCombo->populate(switcher);
    }
    const bool enabled = m_auxCombo->count() > 1;
    m_auxCombo->setEnabled(enabled);
    m_auxUseLabel->setEnabled(enabled);
    m_auxForLabel->setEnabled(enabled);
    updateCurrentAux();
}

void SettingsPageGeneral::updateCurrentAux()
{
    if (m_auxCombo->count() == 0)
        return;
    // Falls back to the first entry if the product can't be read or the stored output isn't in
    // this switcher's list.
    int index = 0;
    unsigned productId = 0;
    if (m_api->getProductId(productId)) {
        const int found =
            m_auxCombo->findData(qlonglong(Settings::getInstance()->getCameraPreviewOutputAux(productId)));
        if (found >= 0)
            index = found;
    }
    const QSignalBlocker blocker(m_auxCombo);
    m_auxCombo->setCurrentIndex(index);
}

void SettingsPageGeneral::onAuxComboChanged(int comboIndex)
{
    unsigned productId = 0;
    if (comboIndex < 0 || !m_api->getProductId(productId))
        return;
    // The choice is stored in Settings per product and not sent to the switcher from here. It also
    // serves as the value updateCurrentAux() selects again later.
    Settings::getInstance()->setCameraPreviewOutputAux(productId, m_auxCombo->itemData(comboIndex).toInt());
}
