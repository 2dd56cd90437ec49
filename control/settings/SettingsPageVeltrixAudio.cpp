/*
 * Builds the audio settings tabs anew for the switcher it is given and ties their controls to it.
 * setSwitcher() clears the old state, creates the tab bar and page stack, labels the audio inputs,
 * adds the tabs that the switcher has a use for and reopens the remembered one. User actions go
 * out as calls on the switcher's interfaces; reports come back through callback objects and set
 * the controls with signals blocked, so a report is not sent out again as a command. Input ids are
 * the keys that link labels, name sources, check boxes and analog wrappers.
 */
#include "SettingsPageVeltrixAudio.h"

#include "APIAudioVeltrix.h"
#include "APIInput.h"
#include "CheckBoxPages.h"
#include "ColourPalette.h"
#include "LineWidgets.h"
#include "SettingsVeltrixMixMinusWidget.h"
#include "SettingsVeltrixTalkbackWidget.h"
#include "StretchPixmapButton.h"
#include "StyledWidgets.h"
#include "SwitcherPager.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// 36 boxes at 12 rows per column fill three columns.
const int kBoxesPerPage = 36;
const int kRowsPerColumn = 12;

const uint32_t kEmbedded = kVynVeltrixAudioInputTypeEmbeddedWithVideo;
const uint32_t kMediaPlayer = kVynVeltrixAudioInputTypeMediaPlayer;
const uint32_t kAudioIn = kVynVeltrixAudioInputTypeAudioIn;
const uint32_t kGenerator = kVynVeltrixAudioInputTypeInternalGenerator;
const uint32_t kMADI = kVynVeltrixAudioInputTypeMADI;
const uint32_t kMediaPlayerFill = VynFourCC("mpfl");

const uint32_t kStereo = kVynVeltrixAudioInputConfigurationStereo;
const uint32_t kDualMono = kVynVeltrixAudioInputConfigurationDualMono;

// Connectors of an 'adin' input.
const uint32_t kXLR = 64, kTRS = 2048, kRCA = 256, kAES = 128, kMIC = 512;

// Analog input levels and microphone power modes.
const uint32_t kLevelMicrophone = 1, kLevelConsumerLine = 2, kLevelProLine = 4;
const uint32_t kPowerNone = 1, kPowerPlugIn = 2;
// Button id for microphone level without plug-in power. The other buttons use their level, 1, 2 or
// 4, as id, and level 1 already stands for the microphone with plug-in power, so this choice needs
// a value outside the levels.
const int kMicrophoneWithoutPower = 9999;

// addNewTab() indexes this with a TabName, so the entries must keep the order of that enum. The
// macro just marks the texts for extraction; tr() translates them later.
const char* const kTabNames[] = {QT_TRANSLATE_NOOP("SettingsPageVeltrixAudio", "Split Audio"),
                                 QT_TRANSLATE_NOOP("SettingsPageVeltrixAudio", "Split MADI"),
                                 QT_TRANSLATE_NOOP("SettingsPageVeltrixAudio", "Talkback"),
                                 QT_TRANSLATE_NOOP("SettingsPageVeltrixAudio", "Mix Minus"),
                                 QT_TRANSLATE_NOOP("SettingsPageVeltrixAudio", "General")};

// The label tables, by VideoType: the only input of its kind, one of several, whether a name
// follows.
struct TypeName {
    // Used while Label::index is 0; %1 is the name, if there is one.
    const char* single;
    // %1 is the number and, for a named type, %2 is the name.
    const char* indexed;
    bool named;
};
// mapInputLabels() picks rows by position: 0 for embedded audio, 1 for media players, 2 to 6 for
// connectors and 8 for MADI. Its counters and first arrays have one slot per row, so they must
// grow with this table.
const TypeName kTypeNames[] = {
    {"Input: %1", "Input %1: %2", true},
    {"Media Player: %1", "MP %1: %2", true},
    {"XLR", "XLR %1", false},
    {"TRS", "TRS %1", false},
    {"RCA", "RCA %1", false},
    {"AES", "AES %1", false},
    {"MIC", "MIC %1", false},
    {"EXT", "EXT %1", false},
    {"MADI", "MADI %1", false},
};
// Entry 0 goes with named types and entry 1 with the others. The text is passed to translate() as
// the disambiguation, so rewording it can lose existing translations.
const char* const kSingleComment[] = {"name of audio input type, %1 refers to the input label set by the user",
                                      "name of audio input type"};
const char* const kIndexedComment[] = {
    "name of audio input type, %1 refers to the index number, %2 refers to the input label set by the user",
    "name of audio input type, %1 refers to the index number"};

// A free function has no tr() of the class, so the context is spelled out and must stay equal to
// the class name.
QString translated(const char* text, const char* comment)
{
    return QCoreApplication::translate("SettingsPageVeltrixAudio", text, comment);
}

// Gives the row of kTypeNames for a connector, such as 3 for kTRS. With -1 the input gets no
// label.
int videoTypeOfConnector(uint32_t connector)
{
    switch (connector) {
    case kXLR:
        return 2;
    case kTRS:
        return 3;
    case kRCA:
        return 4;
    case kAES:
        return 5;
    case kMIC:
        return 6;
    default:
        return -1;
    }
}

// Places the button in column 2 of a row at least 22 pixels high. addLayout() makes the grid the
// owner of the new layout, which is why it is created without a parent.
QHBoxLayout* radioRow(QGridLayout* grid, int row, QWidget* button)
{
    auto* layout = new QHBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(button);
    grid->addLayout(layout, row, 2);
    grid->setRowMinimumHeight(row, 22);
    return layout;
}

} // namespace

SettingsPageVeltrixAudio::SettingsPageVeltrixAudio(QWidget* parent) : TabbedDialogPage(parent)
{
    setObjectName(QStringLiteral("veltrixAudioSettingsPage"));
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedWidth(659);
}

// In a destructor the virtual call resolves to this class's own version, which clears everything
// and returns before building.
SettingsPageVeltrixAudio::~SettingsPageVeltrixAudio() { setSwitcher(nullptr); }

// Gives null for a tab that was not built for the current switcher, or when there is no page
// stack.
QWidget* SettingsPageVeltrixAudio::tabPage(TabName tab) const
{
    const auto it = m_tabPositions.constFind(tab);
    return it == m_tabPositions.constEnd() || !m_pageStack ? nullptr : m_pageStack->widget(it.value());
}

void SettingsPageVeltrixAudio::setSwitcher(IVynSwitcher* switcher)
{
    m_mixer.reset();
    // These containers refer to widgets and callback objects that go away with the page stack, so
    // they are emptied along with it and hold no stale pointers when the page is rebuilt.
    m_nameSources.clear();
    m_labels.clear();
    m_splitBoxesByInput.clear();
    m_tabPositions.clear();
    m_audioInputs.clear();
    m_buttonIds.clear();
    m_talkbackWidgets.clear();
    m_analogInputs.clear();
    m_levelGroups.clear();
    deleteMainLayout();
    // Without a switcher, or with one that lacks this mixer interface, the page stays empty.
    if (!switcher || !m_mixer.queryFrom(switcher, IID_IVynSwitcherVeltrixAudioMixer))
        return;
    createMainLayout();
    // Needs the page stack as parent for the name sources, and has to run before the split tabs,
    // whose boxes read m_labels and m_nameSources.
    mapInputLabels(switcher);
    createSplitAudioWidgets();
    createSplitMADIWidgets();
    createTalkbackWidgets(switcher);
    createMixMinusWidgets(switcher);
    // This tab is added whatever the switcher offers, so selectDefaultTab() has at least one
    // button to click.
    createGeneralWidgets();
    selectDefaultTab();
}

void SettingsPageVeltrixAudio::deleteMainLayout()
{
    delete m_tabBar;
    m_tabBar = nullptr;
    // Deletes the tab pages and the callback objects parented to the stack, which also ends the
    // connections that use the stack as their context.
    delete m_pageStack;
    m_pageStack = nullptr;
    // A widget accepts no second layout, so the old one must be gone before createMainLayout()
    // installs the next.
    delete m_mainLayout;
    m_mainLayout = nullptr;
    // What remains of the spacings and the line.
    for (QObject* child : children())
        if (auto* w = qobject_cast<QWidget*>(child))
            delete w;
}

void SettingsPageVeltrixAudio::createMainLayout()
{
    m_mainLayout = new QVBoxLayout(this);
    m_mainLayout->setContentsMargins(0, 0, 0, 0);
    m_mainLayout->setSpacing(0);
    m_tabBar = new StretchPixmapButtonGroup(this, ColourPalette::kDawnOrange, 0);
    m_pageStack = new QStackedWidget(this);
    m_mainLayout->addSpacing(20);
    m_mainLayout->addWidget(m_tabBar);
    m_mainLayout->addSpacing(17);
    m_mainLayout->addWidget(new HLineWidget(ColourPalette::kOwlGrey, this));
    m_mainLayout->addSpacing(15);
    m_mainLayout->addWidget(m_pageStack);
    m_mainLayout->addSpacing(20);
    // The clicked index selects the page directly, which works because buttons and pages are added
    // in the same order. The second connection records the choice for the next rebuild.
    connect(m_tabBar, &StretchPixmapButtonGroup::buttonClicked, m_pageStack, &QStackedWidget::setCurrentIndex);
    connect(m_tabBar, &StretchPixmapButtonGroup::buttonClicked, this, &SettingsPageVeltrixAudio::setCurrentIndex);
}

// The position is the number of tabs added so far, not the TabName value. On a switcher with split
// audio but no MADI inputs, for example, Talkback gets position 1. Button, page and map entry must
// share that position.
QWidget* SettingsPageVeltrixAudio::addNewTab(TabName tab)
{
    const int position = m_tabPositions.size();
    m_tabPositions.insert(tab, position);
    m_tabBar->addButton(tr(kTabNames[tab]));
    auto* page = new QWidget(m_pageStack);
    m_pageStack->insertWidget(position, page);
    return page;
}

// Remembers the tab by name because positions differ from switcher to switcher. A position that is
// not in the map falls back to SplitAudio.
void SettingsPageVeltrixAudio::setCurrentIndex(int index)
{
    m_rememberedTab = SplitAudio;
    for (auto it = m_tabPositions.constBegin(); it != m_tabPositions.constEnd(); ++it)
        if (it.value() == index) {
            m_rememberedTab = it.key();
            break;
        }
}

// If the remembered tab does not exist on this switcher, position 0 is used. Going through click()
// updates the button, the visible page and m_rememberedTab the same way as a user's click.
void SettingsPageVeltrixAudio::selectDefaultTab()
{
    const int position = m_tabPositions.value(m_rememberedTab, 0);
    if (QAbstractButton* b = m_tabBar->buttonGroup()->button(position))
        b->click();
}

// ---- Labels ----------------------------------------------------------------------------------

void SettingsPageVeltrixAudio::mapInputLabels(IVynSwitcher* switcher)
{
    // How many inputs of each row of kTypeNames were labelled so far.
    int counters[9] = {0};
    // Id of the first input of each row, needed to number it once a second one turns up.
    long long first[9] = {0};
    COMPtr<IVynSwitcherVeltrixAudioInputIterator> inputs;
    if (m_mixer->CreateIterator(IID_IVynSwitcherVeltrixAudioInputIterator, inputs.outVoid()) != S_OK || !inputs)
        return;
    COMPtr<IVynSwitcherVeltrixAudioInput> input;
    while (inputs->Next(input.out()) == S_OK && input) {
        uint32_t type = 0, connector = 0;
        int64_t id = 0;
        // An input that can't be read ends the pass; labels made before it stay.
        if (input->GetType(&type) != S_OK || input->GetId(&id) != S_OK ||
            input->GetCurrentExternalPortType(&connector) != S_OK)
            return;
        // Stored before the type is looked at, so an input that gets no label can still be found
        // when its box is toggled.
        m_audioInputs.insert(id, input);
        int videoType = -1;
        APIInputCallback* source = nullptr;
        if (type == kEmbedded) {
            videoType = 0;
            COMPtr<IVynSwitcherInput> video;
            // The audio input itself is asked for the video input interface, whose callback then
            // delivers the user's name.
            if (video.queryFrom(input.get(), IID_IVynSwitcherInput))
                source = new APIInputCallback(video.get(), m_pageStack);
        } else if (type == kMediaPlayer) {
            videoType = 1;
            COMPtr<IVynSwitcherInputIterator> videoInputs;
            if (switcher->CreateIterator(IID_IVynSwitcherInputIterator, videoInputs.outVoid()) != S_OK || !videoInputs)
                return;
            // Pairs the nth media player audio input with the nth media player fill input. For the
            // second player counters[1] is 1, so the fill counted as 0 is passed over and the next
            // one is taken. This relies on both iterators listing the players in the same order.
            int fills = 0;
            COMPtr<IVynSwitcherInput> video;
            while (videoInputs->Next(video.out()) == S_OK && video) {
                uint32_t port = 0;
                if (video->GetPortType(&port) == S_OK && port == kMediaPlayerFill && fills++ == counters[1]) {
                    source = new APIInputCallback(m_pageStack);
                    source->setInterface(video.get());
                    break;
                }
            }
        } else if (type == kAudioIn) {
            videoType = videoTypeOfConnector(connector);
        } else if (type == kMADI) {
            videoType = 8;
        }
        if (videoType < 0)
            continue;
        // Just the source is kept here; the name itself arrives through longNameChanged once a
        // check box is connected.
        if (source)
            m_nameSources.insert(id, source);
        const TypeName& names = kTypeNames[videoType];
        Label label;
        label.single = translated(names.single, kSingleComment[names.named ? 0 : 1]);
        label.indexed = translated(names.indexed, kIndexedComment[names.named ? 0 : 1]);
        label.named = names.named;
        // A lone input keeps index 0 and so its unnumbered text. With two XLR inputs, the first is
        // stored with index 0, then the second gets index 2 and sets the first to 1, which gives
        // "XLR 1" and "XLR 2".
        const int c = counters[videoType]++;
        if (c == 0) {
            first[videoType] = id;
        } else {
            label.index = c + 1;
            if (c == 1)
                m_labels[first[videoType]].index = 1;
        }
        m_labels.insert(id, label);
    }
}

// Index 0 selects the unnumbered text. Untranslated, a video input with index 2 and the name "Cam"
// reads "Input 2: Cam". An id without a label gives an empty string.
QString SettingsPageVeltrixAudio::labelText(long long id) const
{
    const auto it = m_labels.constFind(id);
    if (it == m_labels.constEnd())
        return QString();
    const Label& l = it.value();
    // One arg() call for all placeholders, so a name holding "%1" stays as it is.
    if (l.index == 0)
        return l.named ? l.single.arg(l.name) : l.single;
    return l.named ? l.indexed.arg(QString::number(l.index), l.name) : l.indexed.arg(QString::number(l.index));
}

void SettingsPageVeltrixAudio::checkBoxNameChanged(long long id, const QString& name)
{
    const auto it = m_labels.find(id);
    if (it == m_labels.end())
        return;
    // The name has to be stored first, because labelText() builds the text from the stored label.
    it.value().name = name;
    const QString text = labelText(id);
    for (StyledCheckBox* box : m_splitBoxesByInput.value(id))
        box->setText(text, true);
}

// ---- Split tabs ------------------------------------------------------------------------------

bool SettingsPageVeltrixAudio::getInputs(const QVector<uint32_t>& types,
                                         QVector<COMPtr<IVynSwitcherVeltrixAudioInput>>& inputs)
{
    // Appends to the list, so calls for several type lists can build one sequence. It returns
    // false just when there is no iterator; finding no match is still a success.
    COMPtr<IVynSwitcherVeltrixAudioInputIterator> it;
    if (m_mixer->CreateIterator(IID_IVynSwitcherVeltrixAudioInputIterator, it.outVoid()) != S_OK || !it)
        return false;
    COMPtr<IVynSwitcherVeltrixAudioInput> input;
    while (it->Next(input.out()) == S_OK && input) {
        // Inputs that can't run as dual mono have nothing to split and are left out, as are those
        // whose type or configurations can't be read.
        uint32_t type = 0, configurations = 0;
        if (input->GetType(&type) == S_OK && types.contains(type) &&
            input->GetSupportedConfigurations(&configurations) == S_OK && (configurations & kDualMono))
            inputs.append(input);
    }
    return true;
}

void SettingsPageVeltrixAudio::createSplitAudioWidgets()
{
    // Two lists instead of one put the embedded inputs first. Within a list the inputs keep the
    // iterator's order, whatever their types.
    createSplitWidgets(SplitAudio, {{kEmbedded}, {kMediaPlayer, kAudioIn, kGenerator}},
                       tr("Split Audio Into Separate Mono Channels", "Split audio options"));
}

void SettingsPageVeltrixAudio::createSplitMADIWidgets()
{
    createSplitWidgets(SplitMADI, {{kMADI}}, tr("Split MADI Into Separate Mono Channels", "Split MADI options"));
}

void SettingsPageVeltrixAudio::createSplitWidgets(TabName tab, const QVector<QVector<uint32_t>>& typeLists,
                                                  const QString& title)
{
    // Inputs are gathered before anything is created, so a switcher with nothing to split gets no
    // empty tab.
    QVector<COMPtr<IVynSwitcherVeltrixAudioInput>> inputs;
    for (const QVector<uint32_t>& types : typeLists)
        if (!getInputs(types, inputs))
            return;
    if (inputs.isEmpty())
        return;
    QWidget* page = addNewTab(tab);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* group = new QButtonGroup(page);
    // The group serves to collect toggles under one signal and to feed the master box; the boxes
    // stay independent of each other.
    group->setExclusive(false);
    connect(group, &QButtonGroup::idToggled, this, &SettingsPageVeltrixAudio::splitAudioCheckboxToggled);

    auto* header = new QWidget(page);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(createTitleLabel(title, header), 0, Qt::AlignVCenter);
    row->addSpacing(10);
    auto* line = new VLineWidget(ColourPalette::kSmokeGrey, header);
    line->setFixedHeight(20);
    row->addWidget(line, 0, Qt::AlignVCenter);
    row->addSpacing(10);
    auto* master = new SwitcherMasterCheckbox(group, header);
    row->addWidget(master, 0, Qt::AlignVCenter);
    layout->addWidget(header, 0, Qt::AlignLeft);
    layout->addSpacing(20);
    // Must be set before the pages are filled, since addSplitAudioCheckbox() adds its boxes to
    // these member groups.
    if (tab == SplitMADI) {
        m_splitMADIGroup = group;
        m_splitMADIMaster = master;
    } else {
        m_splitAudioGroup = group;
        m_splitAudioMaster = master;
    }

    auto* pages = new QStackedWidget(page);
    layout->addWidget(pages);
    layout->addStretch();
    auto* pager = new SwitcherPager(page);
    pager->setFixedHeight(23);
    const int n = inputs.size();
    // Rounds up: 36 inputs give 71 / 36 = 1 page, 37 give 72 / 36 = 2. The pager is hidden until
    // there is a second page.
    const int count = (n + kBoxesPerPage - 1) / kBoxesPerPage;
    pager->setCount(count);
    pager->setVisible(n > kBoxesPerPage);
    layout->addWidget(pager, 0, Qt::AlignHCenter | Qt::AlignTop);
    connect(pager, &SwitcherPager::currentChanged, pages, &QStackedWidget::setCurrentIndex);
    // Pager and stack follow each other. The stack emits currentChanged just for a real change, so
    // the two connections do not keep triggering one another.
    connect(pages, &QStackedWidget::currentChanged, pager, &SwitcherPager::setCurrent);
    for (int p = 0; p < count; ++p) {
        auto* boxes = new QWidget(pages);
        pages->addWidget(boxes);
        populateSplitAudioLayout(newCheckBoxPageGrid(boxes), inputs, p);
    }
    // The state is derived from the boxes here, so the master must not announce it as if the user
    // had clicked.
    const QSignalBlocker blocker(master);
    master->updateMasterState();
}

void SettingsPageVeltrixAudio::populateSplitAudioLayout(QGridLayout* grid,
                                                        QVector<COMPtr<IVynSwitcherVeltrixAudioInput>>& inputs, int page)
{
    fillCheckBoxPage(grid, inputs.size(), page, kBoxesPerPage, kRowsPerColumn, [&](int i, int row, int column) {
        return addSplitAudioCheckbox(inputs[i], grid->parentWidget(), grid, row, column);
    });
}

// Creates one box and connects it to its input's name and configuration. If the input can't be
// read, it returns false before a widget is made.
bool SettingsPageVeltrixAudio::addSplitAudioCheckbox(COMPtr<IVynSwitcherVeltrixAudioInput> audioInput,
                                                     QWidget* parentWidget, QGridLayout* gridLayout, int row,
                                                     int column)
{
    uint32_t configurations = 0, type = 0;
    int64_t id = 0;
    if (!audioInput || audioInput->GetSupportedConfigurations(&configurations) != S_OK ||
        audioInput->GetId(&id) != S_OK || audioInput->GetType(&type) != S_OK)
        return false;
    auto* box = new StyledCheckBox(parentWidget);
    box->setFixedSize(209, 20); // before the text, which is elided to this width
    box->setText(labelText(id), true);
    // Inputs without a name source have a fixed text and need no entry in m_splitBoxesByInput.
    if (APIInputCallback* source = m_nameSources.value(id)) {
        m_splitBoxesByInput[id].append(box);
        // With the page stack as context, the connection ends when the stack is deleted. It is
        // made before flush() so that a name reported there is received.
        connect(source, &APIInputCallback::longNameChanged, m_pageStack,
                [this, id](const QString& name) { checkBoxNameChanged(id, name); });
        source->flush();
    }
    // Toggling switches between the two configurations, so both must be supported. An input that
    // offers dual mono but not stereo is listed with a greyed box.
    box->setEnabled((configurations & kStereo) && (configurations & kDualMono));
    QButtonGroup* group = type == kMADI ? m_splitMADIGroup : m_splitAudioGroup;
    // Button ids are int while input ids are 64 bits wide. m_buttonIds leads from the narrowed id
    // back to the full one.
    group->addButton(box, int(id));
    m_buttonIds.insert(int(id), id);
    auto* wrapper = new APIVeltrixAudioInput(audioInput.get(), parentWidget);
    connect(wrapper, &APIVeltrixAudioInput::configurationChanged, m_pageStack,
            [this, id](VynSwitcherVeltrixAudioInputConfiguration c) { inputConfigurationChanged(id, c); });
    // Comes after addButton(), because inputConfigurationChanged() finds the box through its
    // group.
    wrapper->flush();
    gridLayout->addWidget(box, row, column, Qt::AlignLeft);
    return true;
}

// Looks in both split groups, either of which may be missing. When a box is found and group is not
// null, *group receives the group that holds it; otherwise *group is left untouched.
QAbstractButton* SettingsPageVeltrixAudio::splitBox(long long id, QButtonGroup** group) const
{
    for (QButtonGroup* g : {m_splitAudioGroup.data(), m_splitMADIGroup.data()}) {
        if (!g)
            continue;
        if (QAbstractButton* b = g->button(int(id))) {
            if (group)
                *group = g;
            return b;
        }
    }
    return nullptr;
}

// Sends the wish to the switcher and puts the box back. Checking a stereo input's box sends
// kDualMono and returns the box to unchecked; inputConfigurationChanged() checks it once dual mono
// is reported. If no change is reported, the box still shows the old state.
void SettingsPageVeltrixAudio::splitAudioCheckboxToggled(int id, bool checked)
{
    const auto full = m_buttonIds.constFind(id);
    if (full == m_buttonIds.constEnd())
        return;
    if (COMPtr<IVynSwitcherVeltrixAudioInput> input = m_audioInputs.value(full.value()))
        input->SetConfiguration(checked ? kDualMono : kStereo);
    // The box shows what the switcher reports, not the click.
    QButtonGroup* group = nullptr;
    if (QAbstractButton* box = splitBox(full.value(), &group)) {
        // A button's toggle is emitted by the button and, separately, by its group. Blocking the
        // group keeps setChecked() from calling this slot again; blocking the box silences its own
        // listeners.
        const QSignalBlocker blocker(group);
        const QSignalBlocker boxBlocker(box);
        box->setChecked(!checked);
    }
}

void SettingsPageVeltrixAudio::inputConfigurationChanged(long long id, unsigned int configuration)
{
    QButtonGroup* group = nullptr;
    QAbstractButton* box = splitBox(id, &group);
    if (!box)
        return;
    {
        // The group is blocked so that a reported state does not reach splitAudioCheckboxToggled()
        // and go out as a new request.
        const QSignalBlocker blocker(group);
        const QSignalBlocker boxBlocker(box);
        box->setChecked((configuration & kDualMono) != 0);
    }
    // The group that held the box tells which tab's master box has to be recomputed.
    SwitcherMasterCheckbox* master = group == m_splitMADIGroup ? m_splitMADIMaster : m_splitAudioMaster;
    if (master) {
        const QSignalBlocker blocker(master);
        master->updateMasterState();
    }
}

// ---- Talkback and mix minus ------------------------------------------------------------------

void SettingsPageVeltrixAudio::createTalkbackWidgets(IVynSwitcher* switcher)
{
    // The channels are collected first because their number decides the header: one gives a fixed
    // title, several give a selector.
    QVector<COMPtr<IVynSwitcherTalkback>> channels;
    {
        COMPtr<IVynSwitcherTalkbackIterator> it;
        if (switcher->CreateIterator(IID_IVynSwitcherTalkbackIterator, it.outVoid()) != S_OK || !it)
            return;
        COMPtr<IVynSwitcherTalkback> channel;
        while (it->Next(channel.out()) == S_OK && channel)
            channels.append(channel);
    }
    if (channels.isEmpty())
        return;
    QWidget* page = addNewTab(Talkback);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* header = new QWidget(page);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    if (channels.size() == 1) {
        row->addWidget(createTitleLabel(tr("Talkback via SDI Channels 15 and 16", "talkback options title"), header),
                       0, Qt::AlignLeft);
        row->addSpacing(25);
    } else {
        row->addWidget(createTitleLabel(tr("Talkback via", "talkback options title"), header), 0, Qt::AlignLeft);
        row->addSpacing(10);
        m_channelSelector = new StretchPixmapButtonGroup(header, ColourPalette::kDawnOrange, 0);
        for (const COMPtr<IVynSwitcherTalkback>& channel : channels) {
            // Stays 0 if GetId() fails, which leads to the "Unknown" text.
            uint32_t kind = 0;
            channel->GetId(&kind);
            const char* text = kind == VynFourCC("prod")   ? QT_TRANSLATE_NOOP("talkback channel option", "Production")
                               : kind == VynFourCC("engg") ? QT_TRANSLATE_NOOP("talkback channel option", "Engineering")
                                                           : QT_TRANSLATE_NOOP("talkback channel option", "Unknown");
            m_channelSelector->addButton(QCoreApplication::translate("talkback channel option", text));
        }
        row->addWidget(m_channelSelector);
        row->addSpacing(25);
    }
    m_talkbackEnable =
        new StyledCheckBox(tr("Enable all talkback on SDI inputs and outputs", "Enable talkback checkbox"), false, header);
    m_talkbackEnable->setFixedHeight(20);
    row->addWidget(m_talkbackEnable, 1);
    // A checked box means that talkback is not muted, so the state is inverted wherever it is read
    // from a channel.
    connect(m_talkbackEnable, &QAbstractButton::toggled, this, &SettingsPageVeltrixAudio::talkbackEnableCheckboxToggled);
    layout->addWidget(header, 0, Qt::AlignLeft);
    layout->addSpacing(15);
    auto* muteTitle = new StyledLabel(tr("Mute incoming talkback on:", "mute talkback title"), page);
    muteTitle->setFixedHeight(25);
    muteTitle->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    layout->addWidget(muteTitle);
    layout->addSpacing(13);
    m_talkbackStack = new QStackedWidget(page);
    m_talkbackStack->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_talkbackStack);
    if (m_channelSelector) {
        connect(m_channelSelector, &StretchPixmapButtonGroup::buttonClicked, m_talkbackStack,
                &QStackedWidget::setCurrentIndex);
        connect(m_channelSelector, &StretchPixmapButtonGroup::buttonClicked, this,
                &SettingsPageVeltrixAudio::setTalkbackEnableCheck);
    }
    for (int i = 0; i < channels.size(); ++i) {
        // The loop index is the widget's own index, its page in the stack and its place in the
        // selector. onTalkbackMuteSDIChanged() depends on this when it compares with the current
        // page.
        auto* widget = new SettingsVeltrixTalkbackWidget(i, m_talkbackStack);
        m_talkbackWidgets.append(widget);
        connect(widget, &SettingsVeltrixTalkbackWidget::talkbackMuteSDIChanged, this,
                &SettingsPageVeltrixAudio::onTalkbackMuteSDIChanged);
        m_talkbackStack->addWidget(widget);
        // Called after the connection and after the widget is in the stack, so a mute state
        // reported during the call can be matched to its page.
        widget->setInterface(switcher, m_mixer.get(), channels[i].get());
    }
    // Clicking the first button selects its page and sets the enable box in one go. Without a
    // selector there is nothing to click, so the box is set directly for channel 0.
    if (m_channelSelector) {
        if (QAbstractButton* b = m_channelSelector->buttonGroup()->button(0))
            b->click();
    } else {
        setTalkbackEnableCheck(0);
    }
}

void SettingsPageVeltrixAudio::setTalkbackEnableCheck(int index)
{
    if (!m_talkbackEnable || index < 0 || index >= m_talkbackWidgets.size())
        return;
    // Switching channels must not look like the user turning talkback on or off, so toggled is
    // kept back.
    const QSignalBlocker blocker(m_talkbackEnable);
    m_talkbackEnable->setChecked(!m_talkbackWidgets[index]->isTalkbackMuted());
}

void SettingsPageVeltrixAudio::onTalkbackMuteSDIChanged(int index, bool sdiMuted)
{
    // The enable box is shared by the channels and shows the visible one. A report for another
    // channel is ignored here; setTalkbackEnableCheck() reads that channel's state when it is
    // selected.
    if (!m_talkbackEnable || !m_talkbackStack || index != m_talkbackStack->currentIndex())
        return;
    const QSignalBlocker blocker(m_talkbackEnable);
    m_talkbackEnable->setChecked(!sdiMuted);
}

void SettingsPageVeltrixAudio::talkbackEnableCheckboxToggled(bool checked)
{
    if (!m_talkbackStack)
        return;
    // The change goes to the visible channel alone, even though the box stands above the stack.
    const int index = m_talkbackStack->currentIndex();
    if (index >= 0 && index < m_talkbackWidgets.size())
        m_talkbackWidgets[index]->userChangedTalkbackEnabled(checked);
}

void SettingsPageVeltrixAudio::createMixMinusWidgets(IVynSwitcher* switcher)
{
    COMPtr<IVynSwitcherMixMinusOutputIterator> it;
    if (switcher->CreateIterator(IID_IVynSwitcherMixMinusOutputIterator, it.outVoid()) != S_OK || !it)
        return;
    COMPtr<IVynSwitcherMixMinusOutput> output;
    // One output is enough to justify the tab; the output itself isn't used further, as the widget
    // receives the whole switcher.
    if (it->Next(output.out()) != S_OK || !output)
        return;
    QWidget* page = addNewTab(MixMinus);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    m_mixMinusWidget = new SettingsVeltrixMixMinusWidget(page);
    layout->addWidget(m_mixMinusWidget);
    m_mixMinusWidget->setInterface(switcher);
}

// ---- General tab -----------------------------------------------------------------------------

void SettingsPageVeltrixAudio::createGeneralWidgets()
{
    // Odd rows in this grid are spacers and the radio buttons sit in column 2. Audio follow video
    // takes rows 0 to 4, and any analog settings start at row 5.
    QWidget* page = addNewTab(General);
    auto* grid = new QGridLayout(page);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    grid->setColumnMinimumWidth(0, 232);
    grid->setColumnMinimumWidth(1, 10);
    grid->addWidget(createTitleLabel(tr("Audio Follow Video Settings", "Audio follow video settings"), page), 0, 0,
                    1, -1, Qt::AlignLeft);
    grid->setRowMinimumHeight(1, 15);
    m_afvHardCut = new StyledRadioButton(page);
    m_afvHardCut->setText(tr("Hard cut audio when switching", "Audio follow video setting"));
    // The ids 0 and 1 carry the meaning: afvRadioButtonClicked() turns any id but 0 into a
    // crossfade.
    m_afvHardCut->setId(0);
    radioRow(grid, 2, m_afvHardCut);
    grid->setRowMinimumHeight(3, 1);
    m_afvTransition = new StyledRadioButton(page);
    m_afvTransition->setText(tr("Add a transition to audio when switching", "Audio follow video setting"));
    m_afvTransition->setId(1);
    radioRow(grid, 4, m_afvTransition);
    m_afvGroup = new QButtonGroup(page);
    m_afvGroup->setExclusive(true);
    m_afvGroup->addButton(m_afvHardCut, 0);
    m_afvGroup->addButton(m_afvTransition, 1);
    connect(m_afvHardCut, &RadioButtonWithId::toggledOnId, this, &SettingsPageVeltrixAudio::afvRadioButtonClicked);
    connect(m_afvTransition, &RadioButtonWithId::toggledOnId, this, &SettingsPageVeltrixAudio::afvRadioButtonClicked);
    auto* mixerCallback = new APIVeltrixAudioMixerCallback(m_mixer.get(), m_pageStack);
    connect(mixerCallback, &APIVeltrixAudioMixerCallback::afvTransitionChanged, m_pageStack,
            [this](bool transition) { afvTransitionSelectionChanged(transition); });
    // Follows the connection so that a transition setting reported by the call reaches the radio
    // buttons.
    mixerCallback->flush();

    // First row below the audio follow video buttons; it takes the spare height when there are no
    // analog settings.
    int stretchRow = 5;
    COMPtr<IVynSwitcherVeltrixAudioInputIterator> inputs;
    if (m_mixer->CreateIterator(IID_IVynSwitcherVeltrixAudioInputIterator, inputs.outVoid()) == S_OK && inputs) {
        COMPtr<IVynSwitcherVeltrixAudioInput> input;
        while (inputs->Next(input.out()) == S_OK && input) {
            COMPtr<IVynSwitcherVeltrixAnalogAudioInput> analog;
            if (!analog.queryFrom(input.get(), IID_IVynSwitcherVeltrixAnalogAudioInput))
                continue;
            int64_t id = 0;
            uint32_t levels = 0;
            if (input->GetId(&id) != S_OK)
                continue;
            if (analog->GetSupportedInputLevels(&levels) != S_OK)
                levels = 0;
            int supported = 0;
            // Counts the set bits; the loop ends when the bit is shifted out of the 32-bit value.
            // Levels 6 (2 and 4) count as two and are kept, while 4 alone leaves nothing to choose
            // and is skipped.
            for (uint32_t bit = 1; bit; bit <<= 1)
                supported += (levels & bit) ? 1 : 0;
            if (supported <= 1)
                continue;
            auto* group = new QButtonGroup(page);
            group->setExclusive(true);
            // The group and the wrapper are stored under the same id, so the layout loop below can
            // fetch one for the other.
            m_levelGroups.insert(id, group);
            m_analogInputs.insert(id, new APIVeltrixAnalogAudioInput(analog.get(), m_pageStack));
        }
    }
    if (!m_levelGroups.isEmpty()) {
        grid->setRowMinimumHeight(5, 15);
        grid->addWidget(new HLineWidget(ColourPalette::kOwlGrey, page), 6, 0, 1, -1);
        grid->setRowMinimumHeight(7, 15);
        grid->addWidget(createTitleLabel(m_levelGroups.size() == 1
                                             ? tr("Analog Input", "Analog audio input level settings")
                                             : tr("Analog Audio Inputs", "Analog audio inputs level settings"),
                                         page),
                        8, 0, 1, -1, Qt::AlignLeft);
        grid->setRowMinimumHeight(9, 15);
        // Row 10 follows the separator, the title and their spacers. The microphone number counts
        // MIC inputs in the order of this loop.
        int row = 10, microphones = 0;
        for (auto it = m_analogInputs.constBegin(); it != m_analogInputs.constEnd(); ++it) {
            const long long id = it.key();
            APIVeltrixAnalogAudioInput* wrapper = it.value();
            QButtonGroup* group = m_levelGroups.value(id);
            COMPtr<IVynSwitcherVeltrixAudioInput> input;
            uint32_t connector = 0;
            // The iterator is used again for lookup by id. It can't be null here, since
            // m_levelGroups is filled just when the iterator was created.
            if (inputs->GetById(id, input.out()) != S_OK || !input ||
                input->GetCurrentExternalPortType(&connector) != S_OK)
                continue;
            QString text;
            if (connector == kXLR || connector == kTRS)
                text = tr("Set analog audio input level to:", "Level title");
            else if (connector == kMIC)
                text = tr("Set MIC %L1 input to:", "audio settings options, %L1 is input number").arg(++microphones);
            else
                continue;
            auto* label = new StyledLabel(text, page);
            label->setFixedHeight(22);
            grid->addWidget(label, row, 0, Qt::AlignRight | Qt::AlignVCenter);

            unsigned int levels = 0, powerModes = 0;
            if (!wrapper->getSupportedInputLevels(levels))
                levels = 0;
            if (!wrapper->getSupportedMicPowerModes(powerModes))
                powerModes = 0;
            struct Choice {
                QString text;
                int id;
            };
            QVector<Choice> choices;
            // Microphone choices need the microphone level plus an alternative to plug-in power:
            // no power, or consumer line level. Levels 3 with power mode 1 offered give three
            // buttons; levels 6 fail this test and give the +4dBu and -10dBV pair.
            const bool microphone = (levels & kLevelMicrophone) &&
                                    ((powerModes & kPowerNone) || (levels & kLevelConsumerLine));
            if (microphone) {
                choices.append({tr("Microphone + Plug in power (normal)", "Option for analog audio input"), 1});
                if (powerModes & kPowerNone)
                    choices.append({tr("Microphone", "Option for analog audio input"), kMicrophoneWithoutPower});
                if (levels & kLevelConsumerLine)
                    choices.append({tr("Line", "Option for analog audio input"), 2});
            } else if ((levels & kLevelConsumerLine) && (levels & kLevelProLine)) {
                choices.append({tr("+4dBu (Normal)", "Option from analog audio input level menu"), 4});
                choices.append({tr("-10dBV", "Option from analog audio input level menu"), 2});
            }
            // Buttons take every second row, with a one-pixel row between. Three choices from row
            // 10 land on 10, 12 and 14; next is then 16, the 14-pixel gap, and the next input
            // starts at row 17.
            int next = row;
            for (const Choice& c : choices) {
                auto* button = new StyledRadioButton(page);
                button->setText(c.text);
                button->setId(c.id);
                group->addButton(button, c.id);
                radioRow(grid, next, button);
                grid->setRowMinimumHeight(next + 1, 1);
                next += 2;
            }
            grid->setRowMinimumHeight(next, 14);
            // idPressed fires when the button goes down and not for setChecked(), so redrawing the
            // choice sends nothing. Both microphone buttons set level 1 and differ in the power
            // mode; the other ids are the level itself.
            connect(group, &QButtonGroup::idPressed, wrapper, [wrapper](int pressed) {
                if (pressed == kMicrophoneWithoutPower) {
                    wrapper->setMicPowerMode(kPowerNone);
                    wrapper->setInputLevel(kLevelMicrophone);
                } else if (pressed == 1) {
                    wrapper->setMicPowerMode(kPowerPlugIn);
                    wrapper->setInputLevel(kLevelMicrophone);
                } else {
                    wrapper->setInputLevel(unsigned(pressed));
                }
            });
            // The choice shows the level and, for a microphone, the power mode: either report redraws it.
            auto show = [wrapper, group] {
                unsigned int level = 0, mode = 0;
                if (!wrapper->getInputLevel(level))
                    return;
                const QSignalBlocker blocker(group);
                // Reverses the mapping of the press handler: level 1 with power mode 1 selects
                // button 9999, level 1 with another or unreadable mode selects button 1, and level
                // 2 or 4 selects the button of that number. A level without a button changes
                // nothing.
                int id = int(level);
                if (level == kLevelMicrophone && wrapper->getMicPowerMode(mode) && mode == kPowerNone)
                    id = kMicrophoneWithoutPower;
                if (QAbstractButton* b = group->button(id))
                    b->setChecked(true);
            };
            connect(wrapper, &APIVeltrixAnalogAudioInputCallback::levelChanged, group, show);
            connect(wrapper, &APIVeltrixAnalogAudioInputCallback::micPowerModeChanged, group, show);
            // Runs after the buttons exist and both reports are connected, so show() can find the
            // button to check.
            wrapper->flush();
            row = next + 1;
        }
        // The row after the last analog block now takes the spare height instead of row 5.
        stretchRow = row;
    }
    grid->setColumnStretch(2, 1);
    grid->setRowStretch(stretchRow, 1);
}

void SettingsPageVeltrixAudio::afvRadioButtonClicked(int id)
{
    // Id 0 sends false for a hard cut and id 1 sends true for a transition.
    if (m_mixer)
        m_mixer->SetAudioFollowVideoCrossfadeTransition(id != 0);
}

void SettingsPageVeltrixAudio::afvTransitionSelectionChanged(bool transition)
{
    // The buttons are held through guarded pointers, so a report that finds no button is dropped.
    QAbstractButton* button = transition ? m_afvTransition.data() : m_afvHardCut.data();
    if (!button)
        return;
    // Keeps the newly checked button from emitting toggledOnId, which would send the reported
    // setting back to the mixer.
    const QSignalBlocker blocker(button);
    button->setChecked(true);
}
