/*
 * Shows a switcher's audio settings as radio pairs and tick boxes and sends the user's changes
 * straight to the switcher. The fixed widgets are built once; setSwitcher then drops what was held
 * for the previous switcher, has discover look up the new one's interfaces and add its per-input
 * and per-output boxes, and attaches callbacks to what was found. Control runs two ways: a click
 * passes through a slot to a Set call, while a callback's report passes through another slot that
 * updates the widget with signals blocked, so it does not go back out. For the generated boxes,
 * the button id ties a box to its input or output in both directions.
 */
#include "SettingsPageAudio.h"

#include "ColourPalette.h"
#include "LineWidgets.h"
#include "StyledWidgets.h"
#include "VynSwitcherAPI.h"
#include "VynSwitcherAudioAPI.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

// The input type that counts towards the SDI numbers in the box labels; see the two walks in
// discover.
const uint32_t kEmbeddedVideo = VynFourCC("ewvd");
const uint32_t kProductionChannel = VynFourCC("prod");
// The modes sent for an unticked and a ticked mix-minus box. A reported mode other than
// kModeMixMinus shows as unticked.
const uint32_t kModeMaster = 1;
const uint32_t kModeMixMinus = 2;

// Used for the page's grid and for the grid inside each radio pair, so that their columns line up:
// labels in column 0, controls in column 2. With column 0 at its minimum, controls start at x =
// 232 + 10 = 242 in both. Changing the widths for one grid alone would put the radios out of line
// with the tick boxes.
void setupGrid(QGridLayout* grid)
{
    grid->setSpacing(0);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setColumnMinimumWidth(0, 232);
    grid->setColumnMinimumWidth(1, 10);
    grid->setColumnMinimumWidth(3, 10);
    grid->setColumnStretch(2, 1);
}

// Unchecks both radios of a pair, whose group is exclusive again afterwards.
void uncheckPair(QButtonGroup* group)
{
    // An exclusive group refuses to uncheck its checked button, so exclusivity has to be off
    // during the loop. Group and buttons are blocked separately because the group emits toggle
    // signals of its own.
    const QSignalBlocker blocker(group);
    group->setExclusive(false);
    for (QAbstractButton* b : group->buttons()) {
        const QSignalBlocker buttonBlocker(b);
        b->setChecked(false);
    }
    group->setExclusive(true);
}

// Shows a reported state on a radio without its toggle signal. Blocking the button is enough here,
// as the page listens to the radios themselves and not to their groups.
void checkBlocked(QAbstractButton* button)
{
    const QSignalBlocker blocker(button);
    button->setChecked(true);
}

StyledCheckBox* makeBox(const QString& text, QWidget* parent)
{
    auto* box = new StyledCheckBox(text, false, parent);
    box->setFixedHeight(25);
    return box;
}

} // namespace

SettingsPageAudio::SettingsPageAudio(QWidget* parent) : TabbedDialogPage(parent), m_grid(new QGridLayout(this))
{
    setObjectName(QStringLiteral("audioSettingsPage"));
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedWidth(659);
    setupGrid(m_grid);
    createAudioMonitorWidgets();
    createTalkbackWidgets();
    createMixMinusWidgets();
    // The stretch goes in the row after the last one used, so spare height gathers at the bottom
    // instead of spreading the rows apart.
    m_grid->setRowStretch(m_grid->rowCount(), 1);
    // Puts the page in its state without a switcher. This must follow the create calls, because
    // setSwitcher uses the columns, groups and pairs they make.
    setSwitcher(nullptr);
}

// Drops the callbacks while the page's slots and the interfaces the callbacks were made from still
// exist; the members themselves are destroyed only after this body.
SettingsPageAudio::~SettingsPageAudio()
{
    m_mixMinusCallbacks.clear();
    m_talkbackCallback.reset();
    m_rcaCallback.reset();
    m_mixerCallback.reset();
    m_monitorCallback.reset();
}

// Builds a label with two radios below one another and returns the container, which lets
// setSwitcher disable or hide label and radios in one call. The label shares row 2 with the first
// radio; the second is in row 4, after a gap of 8. The caller receives the group and both radios
// through the pointers and connects the radios itself.
QWidget* SettingsPageAudio::createRadioPair(QButtonGroup** group, const QString& label, RadioButtonWithId** first,
                                            const QString& firstText, RadioButtonWithId** second,
                                            const QString& secondText, unsigned int topGap)
{
    auto* container = new QWidget(this);
    auto* grid = new QGridLayout(container);
    setupGrid(grid);
    grid->setRowMinimumHeight(1, int(topGap));
    auto* title = new StyledLabel(label, container);
    title->setFixedHeight(16);
    title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    grid->addWidget(title, 2, 0, Qt::AlignRight | Qt::AlignVCenter);
    // Each radio has a holder as its parent, so the two are not siblings and Qt's automatic
    // exclusion among siblings cannot link them. The button group made below does that.
    auto radio = [container](const QString& text, int id) {
        auto* holder = new QWidget(container);
        holder->setFixedHeight(16);
        auto* row = new QHBoxLayout(holder);
        row->setContentsMargins(0, 0, 0, 0);
        auto* button = new StyledRadioButton(holder);
        button->setText(text);
        button->setId(id);
        row->addWidget(button);
        return std::make_pair(holder, static_cast<RadioButtonWithId*>(button));
    };
    // Id 0 is the option sent as false and id 1 the one sent as true, because the click slots pass
    // on `id != 0`. Swapping the two texts in a call would therefore reverse the setting.
    auto a = radio(firstText, 0);
    auto b = radio(secondText, 1);
    grid->addWidget(a.first, 2, 2);
    grid->setRowMinimumHeight(3, 8);
    grid->addWidget(b.first, 4, 2);
    *group = new QButtonGroup(this);
    (*group)->setExclusive(true);
    (*group)->addButton(a.second, 0);
    (*group)->addButton(b.second, 1);
    *first = a.second;
    *second = b.second;
    return container;
}

void SettingsPageAudio::createAudioMonitorWidgets()
{
    // Each create method appends its block from rowCount(). An empty QGridLayout already counts
    // one row, so this block takes rows 1 to 7, the talkback block starts at 8 and the mix-minus
    // block at 16. The order of the calls in the constructor is thus the order on screen.
    const int r = m_grid->rowCount();
    m_grid->setRowMinimumHeight(r, 15);
    m_grid->addWidget(createTitleLabel(tr("Audio", "audio settings options"), this), r + 1, 0, Qt::AlignLeft);
    m_monitorPair = createRadioPair(&m_monitorGroup, tr("Audio monitor outputs are:", "audio settings options"),
                                    &m_programAudio, tr("Program audio"), &m_monitorAudio, tr("Monitor audio"), 6);
    m_grid->addWidget(m_monitorPair, r + 2, 0, 1, -1);
    m_afvPair = createRadioPair(&m_afvGroup, tr("Audio Follow Video:", "audio settings options"), &m_afvNormal,
                                tr("Normal"), &m_afvTransition, tr("Transition"), 16);
    m_grid->addWidget(m_afvPair, r + 3, 0, 1, -1);
    m_levelPair = createRadioPair(&m_levelGroup, tr("Set analog audio input level to:", "Analog audio input level title"),
                                  &m_levelNormal, tr("+4dBu (Normal)", "Option from analog audio input level menu"),
                                  &m_levelLow, tr("-10dBV", "Option from analog audio input level menu"), 16);
    m_grid->addWidget(m_levelPair, r + 4, 0, 1, -1);
    m_grid->setRowMinimumHeight(r + 5, 19);
    m_grid->addWidget(new HLineWidget(ColourPalette::kOwlGrey, this), r + 6, 0, 1, -1);
    for (RadioButtonWithId* b : {m_programAudio, m_monitorAudio})
        connect(b, &RadioButtonWithId::toggledOnId, this, &SettingsPageAudio::audioRadioButtonClicked);
    for (RadioButtonWithId* b : {m_afvNormal, m_afvTransition})
        connect(b, &RadioButtonWithId::toggledOnId, this, &SettingsPageAudio::afvRadioButtonClicked);
    for (RadioButtonWithId* b : {m_levelNormal, m_levelLow})
        connect(b, &RadioButtonWithId::toggledOnId, this, &SettingsPageAudio::rcaToXlrRadioButtonClicked);
}

void SettingsPageAudio::createTalkbackWidgets()
{
    const int r = m_grid->rowCount();
    m_grid->setRowMinimumHeight(r + 1, 15);
    m_grid->addWidget(createTitleLabel(tr("Talkback via SDI Channels 15 and 16", "audio settings options"), this),
                      r + 2, 0, 1, -1, Qt::AlignLeft);
    m_grid->setRowMinimumHeight(r + 3, 3);
    m_talkbackEnable = makeBox(tr("Enable all talkback on SDI inputs and outputs", "audio settings options"), this);
    m_grid->addWidget(m_talkbackEnable, r + 4, 2, 1, -1, Qt::AlignLeft);
    m_grid->setRowMinimumHeight(r + 5, 8);
    m_talkbackMuteGroup = new QButtonGroup(this);
    // Not exclusive: each input is muted independently of the others.
    m_talkbackMuteGroup->setExclusive(false);
    m_talkbackColumn = new QVBoxLayout;
    m_talkbackColumn->setContentsMargins(0, 0, 0, 0);
    m_talkbackColumn->setSpacing(0);
    m_grid->addLayout(m_talkbackColumn, r + 6, 2, 1, -1);
    m_talkbackSeparator = new HLineWidget(ColourPalette::kOwlGrey, this);
    m_grid->addWidget(m_talkbackSeparator, r + 7, 0, 1, -1);
    connect(m_talkbackEnable, &QAbstractButton::toggled, this, &SettingsPageAudio::talkbackEnableCheckboxToggled);
    // Connected to the group, once, so the boxes that discover adds for each new switcher need no
    // connection of their own. The id that arrives is the audio input id given to addButton.
    connect(m_talkbackMuteGroup, &QButtonGroup::idToggled, this, &SettingsPageAudio::talkbackInputMuteCheckboxToggled);
}

void SettingsPageAudio::createMixMinusWidgets()
{
    const int r = m_grid->rowCount();
    m_grid->setRowMinimumHeight(r, 15);
    m_mixMinusTitle = createTitleLabel(tr("Mix Minus Settings", "audio settings options"), this);
    m_grid->addWidget(m_mixMinusTitle, r + 1, 0, 1, -1, Qt::AlignLeft);
    m_grid->setRowMinimumHeight(r + 2, 3);
    m_mixMinusGroup = new QButtonGroup(this);
    m_mixMinusGroup->setExclusive(false);
    m_mixMinusColumn = new QVBoxLayout;
    m_mixMinusColumn->setContentsMargins(0, 0, 0, 0);
    m_mixMinusColumn->setSpacing(0);
    m_grid->addLayout(m_mixMinusColumn, r + 3, 2, 1, -1);
    m_grid->setRowMinimumHeight(r + 4, 19);
    // Here the id is the SDI output number, which is also the key in m_mixMinusOutputs.
    connect(m_mixMinusGroup, &QButtonGroup::idToggled, this, &SettingsPageAudio::mixMinusEnableCheckboxToggled);
}

// Removes both the boxes and the spacings that discover added. A layout item does not own its
// widget, so the two are deleted separately; a spacing has no widget and only its item goes.
void SettingsPageAudio::emptyColumn(QVBoxLayout* column, QButtonGroup* group)
{
    while (QLayoutItem* item = column->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            if (auto* b = qobject_cast<QAbstractButton*>(w))
                group->removeButton(b);
            delete w;
        }
        delete item;
    }
}

// Fills the interface members and creates the boxes. What was found before an early return stays,
// and setSwitcher goes by which members are set. It expects members and columns already emptied,
// since it appends to them.
void SettingsPageAudio::discover(IVynSwitcher* switcher, QVector<VynSwitcherAudioInputId>& talkbackInputs)
{
    if (!m_mixer.queryFrom(switcher, IID_IVynSwitcherAudioMixer))
        return;
    {
        COMPtr<IVynSwitcherAudioMonitorOutputIterator> outputs;
        if (m_mixer->CreateIterator(IID_IVynSwitcherAudioMonitorOutputIterator, outputs.outVoid()) != S_OK || !outputs)
            return;
        // Only the first monitor output is used; with none, the monitor radios end up disabled.
        if (outputs->Next(m_monitor.out()) != S_OK)
            m_monitor.reset();
    }
    COMPtr<IVynSwitcherTalkbackIterator> channels;
    if (switcher->CreateIterator(IID_IVynSwitcherTalkbackIterator, channels.outVoid()) == S_OK && channels) {
        if (channels->GetById(kProductionChannel, m_talkback.out()) != S_OK || !m_talkback) {
            m_talkback.reset();
            return;
        }
    }
    if (m_talkback) {
        COMPtr<IVynSwitcherAudioInputIterator> inputs;
        if (m_mixer->CreateIterator(IID_IVynSwitcherAudioInputIterator, inputs.outVoid()) != S_OK || !inputs)
            return;
        int sdi = 0;
        bool made = false;
        COMPtr<IVynSwitcherAudioInput> input;
        while (inputs->Next(input.out()) == S_OK && input) {
            int64_t id = 0;
            if (input->GetAudioInputId(&id) != S_OK)
                return;
            // Collected before the mute check, so the list handed to the talkback flush also holds
            // inputs that get no box. Reports for those are ignored in
            // talkbackInputMuteSDIChanged.
            talkbackInputs.append(id);
            uint32_t type = 0;
            // Counted whether or not the input can be muted, so a label keeps the input's
            // position. If three embedded inputs exist and the second cannot be muted, the boxes
            // read 1 and 3.
            if (input->GetType(&type) == S_OK && type == kEmbeddedVideo)
                ++sdi;
            bool canMute = false;
            if (m_talkback->InputCanMuteSDI(id, &canMute) == S_OK && canMute) {
                StyledCheckBox* box = makeBox(
                    tr("Mute incoming talkback on SDI input %L1", "audio settings options, %L1 is input number").arg(sdi),
                    this);
                m_talkbackColumn->addWidget(box);
                // The report slot finds the box with the same cast to int, so the two must stay
                // alike.
                m_talkbackMuteGroup->addButton(box, int(id));
                made = true;
            }
        }
        // The spacing is added only around real boxes; without any, the column stays empty and
        // takes no height.
        if (made) {
            m_talkbackColumn->insertSpacing(0, 3);
            m_talkbackColumn->addSpacing(19);
        }
    }
    {
        COMPtr<IVynSwitcherAudioInputIterator> inputs;
        if (m_mixer->CreateIterator(IID_IVynSwitcherAudioInputIterator, inputs.outVoid()) != S_OK || !inputs)
            return;
        COMPtr<IVynSwitcherMixMinusOutputIterator> outputs;
        if (switcher->CreateIterator(IID_IVynSwitcherMixMinusOutputIterator, outputs.outVoid()) != S_OK || !outputs)
            return;
        // Number of embedded video inputs passed so far, used as label, button id and map key. It
        // is kept across outputs because the input walk is never restarted. With inputs E1, E2, X,
        // E3, where X is of another type, outputs subtracting E1 and E3 get 1 and 3. This relies
        // on the outputs coming in the order of their inputs.
        long long k = 0;
        COMPtr<IVynSwitcherMixMinusOutput> output;
        while (outputs->Next(output.out()) == S_OK && output) {
            int64_t minus = 0;
            if (output->GetMinusAudioInputId(&minus) != S_OK)
                return;
            // The walk goes on where the previous output left it.
            COMPtr<IVynSwitcherAudioInput> input;
            while (inputs->Next(input.out()) == S_OK && input) {
                uint32_t type = 0;
                int64_t id = 0;
                if (input->GetType(&type) != S_OK || input->GetAudioInputId(&id) != S_OK)
                    return;
                if (type == kEmbeddedVideo)
                    ++k;
                if (id == minus)
                    break;
            }
            StyledCheckBox* box = makeBox(
                tr("Enable mix minus on SDI output %L1", "audio settings options, %L1 is output number").arg(k), this);
            m_mixMinusColumn->addWidget(box);
            m_mixMinusGroup->addButton(box, int(k));
            // Box, map entry and connection are all in place before flush, because the report slot
            // needs the map to find the output and the group to find its box.
            m_mixMinusOutputs.insert(k, output);
            auto callback = QSharedPointer<APIMixMinusOutputCallback>::create(output.get());
            connect(callback.data(), &APIMixMinusOutputCallback::audioModeChanged, this,
                    &SettingsPageAudio::mixMinusOutputAudioModeChanged);
            m_mixMinusCallbacks.append(callback);
            callback->flush();
        }
    }
    COMPtr<IVynSwitcherAudioInputIterator> inputs;
    if (m_mixer->CreateIterator(IID_IVynSwitcherAudioInputIterator, inputs.outVoid()) != S_OK || !inputs)
        return;
    COMPtr<IVynSwitcherAudioInput> input;
    // The level radios drive a single input. The loop runs to the end, so if several inputs have
    // the RCA option the last one is kept.
    while (inputs->Next(input.out()) == S_OK && input) {
        COMPtr<IVynSwitcherAudioInputXLR> xlr;
        bool has = false;
        if (xlr.queryFrom(input.get(), IID_IVynSwitcherAudioInputXLR) && xlr->HasRCAToXLR(&has) == S_OK && has)
            m_rcaInput = xlr;
    }
}

// May be called repeatedly, and with null for no switcher. Callbacks are released before the
// interfaces they were made from, and the old boxes go before discover adds new ones, whose ids
// may be the same as the old.
void SettingsPageAudio::setSwitcher(IVynSwitcher* switcher)
{
    m_monitorCallback.reset();
    m_mixerCallback.reset();
    m_rcaCallback.reset();
    m_talkbackCallback.reset();
    m_mixMinusCallbacks.clear();
    m_mixMinusOutputs.clear();
    m_mixer.reset();
    m_talkback.reset();
    m_monitor.reset();
    m_rcaInput.reset();
    emptyColumn(m_talkbackColumn, m_talkbackMuteGroup);
    emptyColumn(m_mixMinusColumn, m_mixMinusGroup);

    QVector<VynSwitcherAudioInputId> talkbackInputs;
    if (switcher)
        discover(switcher, talkbackInputs);

    // The same pattern for each part: create the callback, connect it, then flush, so that
    // whatever flush reports reaches the slot. A part that was not found is cleared instead, so it
    // does not go on showing the previous switcher's state.
    if (m_monitor) {
        m_monitorCallback = QSharedPointer<APIAudioMonitorOutputCallback>::create(m_monitor.get());
        connect(m_monitorCallback.data(), &APIAudioMonitorOutputCallback::monitorEnabledChanged, this,
                &SettingsPageAudio::audioMonitorEnabledChanged);
        m_monitorCallback->flush();
    } else {
        uncheckPair(m_monitorGroup);
    }
    if (m_mixer) {
        m_mixerCallback = QSharedPointer<APIAudioMixerCallback>::create(m_mixer.get());
        connect(m_mixerCallback.data(), &APIAudioMixerCallback::afvTransitionChanged, this,
                &SettingsPageAudio::afvTransitionSelectionChanged);
        m_mixerCallback->flush();
    } else {
        uncheckPair(m_afvGroup);
    }
    if (m_rcaInput) {
        m_rcaCallback = QSharedPointer<APIAudioInputXLRCallback>::create(m_rcaInput.get());
        connect(m_rcaCallback.data(), &APIAudioInputXLRCallback::inputRCAToXLREnabledChanged, this,
                &SettingsPageAudio::rcaToXlrSelectionChanged);
        m_rcaCallback->flush();
    } else {
        uncheckPair(m_levelGroup);
    }
    if (m_talkback) {
        m_talkbackCallback = QSharedPointer<APITalkbackCallback>::create(m_talkback.get());
        connect(m_talkbackCallback.data(), &APITalkbackCallback::muteSDIChanged, this,
                &SettingsPageAudio::talkbackMuteSDIChanged);
        connect(m_talkbackCallback.data(), &APITalkbackCallback::inputMuteSDIChanged, this,
                &SettingsPageAudio::talkbackInputMuteSDIChanged);
        // Comes after discover has made the mute boxes, since the slots behind it look for them in
        // m_talkbackMuteGroup.
        m_talkbackCallback->flush(talkbackInputs);
    } else {
        const QSignalBlocker blocker(m_talkbackEnable);
        m_talkbackEnable->setChecked(false);
    }
    // Monitor, audio-follow-video and talkback controls stay visible but disabled when
    // unavailable, whereas the level pair and the mix-minus title disappear. The line under the
    // talkback block depends on the mix-minus outputs because it divides the two blocks.
    m_monitorPair->setEnabled(bool(m_monitor));
    m_afvPair->setEnabled(bool(m_mixer));
    m_levelPair->setVisible(bool(m_rcaInput));
    m_talkbackEnable->setEnabled(bool(m_talkback));
    m_talkbackSeparator->setVisible(!m_mixMinusOutputs.isEmpty());
    m_mixMinusTitle->setVisible(!m_mixMinusOutputs.isEmpty());
}

void SettingsPageAudio::audioRadioButtonClicked(int id)
{
    if (m_monitor)
        m_monitor->SetMonitorEnable(id != 0);
}

void SettingsPageAudio::afvRadioButtonClicked(int id)
{
    if (m_mixer)
        m_mixer->SetAudioFollowVideoCrossfadeTransition(id != 0);
}

void SettingsPageAudio::rcaToXlrRadioButtonClicked(int id)
{
    if (m_rcaInput)
        m_rcaInput->SetRCAToXLREnabled(id != 0);
}

void SettingsPageAudio::talkbackEnableCheckboxToggled(bool checked)
{
    // The box says enable and the interface says mute, so the value is inverted: ticking sends
    // SetMuteSDI(false). The per-input boxes below are worded as mute and pass their value
    // unchanged.
    if (m_talkback)
        m_talkback->SetMuteSDI(!checked);
}

void SettingsPageAudio::talkbackInputMuteCheckboxToggled(int id, bool checked)
{
    if (m_talkback)
        m_talkback->SetInputMuteSDI(id, checked);
}

void SettingsPageAudio::mixMinusEnableCheckboxToggled(int id, bool checked)
{
    if (!m_mixMinusGroup->button(id))
        return;
    // constFind leaves the map alone when the id is unknown, where operator[] on a non-const map
    // would insert an empty output.
    const auto it = m_mixMinusOutputs.constFind(id);
    if (it != m_mixMinusOutputs.constEnd() && it.value())
        it.value()->SetAudioMode(checked ? kModeMixMinus : kModeMaster);
}

void SettingsPageAudio::audioMonitorEnabledChanged(bool enabled)
{
    checkBlocked(enabled ? m_monitorAudio : m_programAudio);
}

void SettingsPageAudio::afvTransitionSelectionChanged(bool transition)
{
    checkBlocked(transition ? m_afvTransition : m_afvNormal);
}

void SettingsPageAudio::rcaToXlrSelectionChanged(bool enabled) { checkBlocked(enabled ? m_levelLow : m_levelNormal); }

void SettingsPageAudio::talkbackMuteSDIChanged(bool muteSDI)
{
    {
        // A report is shown, never sent back.
        const QSignalBlocker blocker(m_talkbackEnable);
        m_talkbackEnable->setChecked(!muteSDI);
    }
    // Only availability changes here. With muteSDI true the enable box is cleared and the input
    // boxes turn grey, keeping their ticks.
    for (QAbstractButton* box : m_talkbackMuteGroup->buttons())
        box->setEnabled(!muteSDI);
}

void SettingsPageAudio::talkbackInputMuteSDIChanged(VynSwitcherAudioInputId inputId, bool muted)
{
    // A box disabled while talkback is off still shows what the switcher holds, so turning
    // talkback on again shows the inputs as a program started then would.
    QAbstractButton* box = m_talkbackMuteGroup->button(int(inputId));
    // Inputs that cannot be muted have no box.
    if (!box)
        return;
    // Both blockers are needed. QButtonGroup emits idToggled itself, not through the button's
    // signal, so with the box alone blocked the report would still reach
    // talkbackInputMuteCheckboxToggled and be sent to the switcher.
    const QSignalBlocker blocker(m_talkbackMuteGroup);
    const QSignalBlocker boxBlocker(box);
    box->setChecked(muted);
}

void SettingsPageAudio::mixMinusOutputAudioModeChanged(VynSwitcherMixMinusOutputAudioMode audioMode)
{
    // The signal carries only the mode, so the output is identified by the callback that sent it.
    // sender() is null when the slot is called directly, and nothing happens then.
    auto* callback = qobject_cast<APIMixMinusOutputCallback*>(sender());
    if (!callback)
        return;
    for (auto it = m_mixMinusOutputs.constBegin(); it != m_mixMinusOutputs.constEnd(); ++it) {
        // The callback was created from the pointer stored in the map, so comparing addresses
        // finds the entry; its key then gives the box.
        if (it.value().get() != callback->getInterface())
            continue;
        if (QAbstractButton* box = m_mixMinusGroup->button(int(it.key()))) {
            const QSignalBlocker blocker(m_mixMinusGroup);
            const QSignalBlocker boxBlocker(box);
            box->setChecked(audioMode == kModeMixMinus);
        }
        return;
    }
}
