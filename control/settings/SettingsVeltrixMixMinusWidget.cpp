/*
 * Fills a stack of pages with boxes that mirror the audio mode of mix-minus outputs and write it
 * back on a click. setInterface clears the previous build, picks one of two enumerations and lays
 * out the boxes for the outputs found. One position number ties a build together: it indexes the
 * wrappers, labels and boxes and is the box's id in the button group. Reports go from a wrapper to
 * a handler that changes the box with signals blocked, while clicks go from the group to
 * SetAudioMode. The wrappers belong to m_scope, so deleting it ends a build's reports.
 */
#include "SettingsVeltrixMixMinusWidget.h"

#include "APIInput.h"
#include "APIRows.h"
#include "CheckBoxPages.h"
#include "ColourPalette.h"
#include "LineWidgets.h"
#include "StyledWidgets.h"
#include "SwitcherPager.h"
#include "VynSwitcherAudioAPI.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Twelve rows to a column make three columns on a full page of 36.
const int kBoxesPerPage = 36;
const int kRowsPerColumn = 12;
const uint32_t kEmbeddedVideo = VynFourCC("ewvd");
// The modes are single bits, so the same values serve as the current mode and as a mask on the
// available modes.
const uint32_t kModeMaster = 1;
const uint32_t kModeMixMinus = 2;

// Walks no list itself but asks a fresh iterator for the id. A null switcher, a failed iterator or
// an unknown id gives an empty pointer, which getInputName accepts and other callers must test.
COMPtr<IVynSwitcherInput> inputById(IVynSwitcher* switcher, VynSwitcherInputId id)
{
    COMPtr<IVynSwitcherInput> input;
    COMPtr<IVynSwitcherInputIterator> inputs;
    if (!switcher || switcher->CreateIterator(IID_IVynSwitcherInputIterator, inputs.outVoid()) != S_OK || !inputs)
        return input;
    if (inputs->GetById(id, input.out()) != S_OK)
        input.reset();
    return input;
}

} // namespace

SettingsVeltrixMixMinusWidget::SettingsVeltrixMixMinusWidget(QWidget* parent)
    : QWidget(parent), m_pager(new SwitcherPager(this)), m_pages(new QStackedWidget(this)),
      m_group(new QButtonGroup(this))
{
    // Several outputs can be in mix minus at once, so checking one box must not clear another.
    m_group->setExclusive(false);
    // idToggled fires for setChecked as well as for clicks, which is why
    // onMixMinusOutputAudioModeChanged blocks the group before it changes a box.
    connect(m_group, &QButtonGroup::idToggled, this, &SettingsVeltrixMixMinusWidget::onMixMinusCheckboxToggled);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* title = new StyledLabel(tr("Enable mix minus on: ", "mix minus settings title"), header);
    title->setFixedHeight(25);
    title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QPalette palette = title->palette();
    // Setting all three colour groups keeps the title the same grey when the window is inactive or
    // the widget disabled.
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setColor(g, QPalette::WindowText, ColourPalette::kBonesGrey);
    title->setPalette(palette);
    row->addWidget(title, 0, Qt::AlignVCenter);
    row->addSpacing(10);
    auto* line = new VLineWidget(ColourPalette::kSmokeGrey, header);
    line->setFixedHeight(20);
    row->addWidget(line, 0, Qt::AlignVCenter);
    row->addSpacing(10);
    // The master is tied to the group while it is still empty; boxes join the group later, in
    // addMixMinusCheckbox.
    m_master = new SwitcherMasterCheckbox(m_group, header);
    row->addWidget(m_master, 0, Qt::AlignVCenter);
    layout->addWidget(header, 0, Qt::AlignLeft);
    layout->addSpacing(20);
    layout->addWidget(m_pages, 10);
    m_pager->setCount(1);
    m_pager->setFixedHeight(23);
    // Stays hidden until createMixMinusLayout finds more than one page of boxes.
    m_pager->hide();
    layout->addWidget(m_pager, 0, Qt::AlignHCenter | Qt::AlignTop);
    connect(m_pager, &SwitcherPager::currentChanged, m_pages, &QStackedWidget::setCurrentIndex);
    m_master->updateMasterState();
}

// Runs before QObject deletes the children, so m_group and m_pages still exist while the boxes and
// pages are taken out.
SettingsVeltrixMixMinusWidget::~SettingsVeltrixMixMinusWidget() { freeResources(); }

void SettingsVeltrixMixMinusWidget::freeResources()
{
    // Goes first: it owns the wrappers and is the context of their connections, so no report can
    // reach a box that is being deleted below. The wrapper lists hold dangling pointers from here
    // until they are cleared.
    delete m_scope;
    m_auxWrappers.clear();
    m_outputNames.clear();
    m_sourceNames.clear();
    m_mixMinusWrappers.clear();
    m_labels.clear();
    // The boxes are children of the pages, so they leave the group and are deleted before the
    // pages go.
    for (StyledCheckBox* box : m_boxes) {
        m_group->removeButton(box);
        delete box;
    }
    m_boxes.clear();
    while (QWidget* page = m_pages->widget(0)) {
        // removeWidget only takes the page out of the stack and does not delete it, hence the
        // explicit delete. The loop ends when widget(0) returns null.
        m_pages->removeWidget(page);
        delete page;
    }
    m_pager->setCount(0);
    m_pager->hide();
    m_switcher.reset();
    m_auxMode = false;
}

void SettingsVeltrixMixMinusWidget::setInterface(IVynSwitcher* switcher)
{
    freeResources();
    if (!switcher)
        return;
    // A new scope for each build; the enumerations below parent their wrappers to it, so it must
    // exist before they run.
    m_scope = new QObject(this);
    m_switcher = COMPtr<IVynSwitcher>(switcher);
    m_auxMode = mixMinusOnAux();
    if (m_auxMode)
        enumerateMixMinusInputsOnAux();
    else
        enumerateMixMinusInputs();
    if (!m_mixMinusWrappers.isEmpty())
        createMixMinusLayout();
    // The master is brought into line with the new boxes without emitting signals of its own.
    const QSignalBlocker blocker(m_master);
    m_master->updateMasterState();
}

// Decides the mode from the first auxiliary output alone: the loop skips other inputs and returns
// at the first one that is an auxiliary. With no auxiliary, or no iterator, the answer is false
// and the plain output list is used.
bool SettingsVeltrixMixMinusWidget::mixMinusOnAux()
{
    COMPtr<IVynSwitcherInputIterator> inputs;
    if (m_switcher->CreateIterator(IID_IVynSwitcherInputIterator, inputs.outVoid()) != S_OK || !inputs)
        return false;
    COMPtr<IVynSwitcherInput> input;
    while (inputs->Next(input.out()) == S_OK && input) {
        COMPtr<IVynSwitcherInputAux> aux;
        if (!aux.queryFrom(input.get(), IID_IVynSwitcherInputAux))
            continue;
        COMPtr<IVynSwitcherMixMinusOutput> output;
        return output.queryFrom(aux.get(), IID_IVynSwitcherMixMinusOutput);
    }
    return false;
}

void SettingsVeltrixMixMinusWidget::enumerateMixMinusInputsOnAux()
{
    COMPtr<IVynSwitcherInputIterator> inputs;
    if (m_switcher->CreateIterator(IID_IVynSwitcherInputIterator, inputs.outVoid()) != S_OK || !inputs)
        return;
    int number = 0;
    COMPtr<IVynSwitcherInput> input;
    while (inputs->Next(input.out()) == S_OK && input) {
        COMPtr<IVynSwitcherInputAux> aux;
        COMPtr<IVynSwitcherMixMinusOutput> output;
        if (!aux.queryFrom(input.get(), IID_IVynSwitcherInputAux) ||
            !output.queryFrom(aux.get(), IID_IVynSwitcherMixMinusOutput))
            continue;
        // The index this output will have in every list of the build. All the lists must therefore
        // grow together, with one entry for each output accepted.
        const int position = m_labels.size();
        // Auxiliaries without a mix-minus output are skipped before this and use up no number, so
        // number is always position + 1.
        ++number;
        const QString label = constructLabelText(aux, number);
        auto* outputName = new APIInputCallback(input.get(), m_scope);
        // The new name in the signal is ignored; updateCheckboxLabel reads both names again and
        // rebuilds the whole label.
        connect(outputName, &APIInputCallback::longNameChanged, m_scope, [this, position] { updateCheckboxLabel(position); });
        connect(outputName, &APIInputCallback::shortNameChanged, m_scope, [this, position] { updateCheckboxLabel(position); });
        m_outputNames.append(outputName);
        m_auxWrappers.append(new APIInputAuxCallback(aux.get(), m_scope));
        // Created without an input; onAuxInputSourceChanged attaches the current source and moves
        // it whenever the source changes.
        m_sourceNames.append(new APIInputCallback(m_scope));
        m_mixMinusWrappers.append(new APIMixMinusOutputCallback(output.get(), m_scope));
        m_labels.append(label);
    }
}

// Pairs each output with the embedded video input it leaves out, by walking the two iterators side
// by side. With video inputs 1, 2, 3, 4 and outputs leaving out 1 and 3, the labels are "SDI
// output 1" and "SDI output 3". This relies on both lists having the same order, as the input
// iterator is not restarted.
void SettingsVeltrixMixMinusWidget::enumerateMixMinusInputs()
{
    COMPtr<IVynSwitcherVeltrixAudioMixer> mixer;
    if (!mixer.queryFrom(m_switcher.get(), IID_IVynSwitcherVeltrixAudioMixer))
        return;
    COMPtr<IVynSwitcherVeltrixAudioInputIterator> inputs;
    if (mixer->CreateIterator(IID_IVynSwitcherVeltrixAudioInputIterator, inputs.outVoid()) != S_OK || !inputs)
        return;
    COMPtr<IVynSwitcherMixMinusOutputIterator> outputs;
    if (m_switcher->CreateIterator(IID_IVynSwitcherMixMinusOutputIterator, outputs.outVoid()) != S_OK || !outputs)
        return;
    int count = 0;
    bool walking = true;
    COMPtr<IVynSwitcherMixMinusOutput> output;
    while (outputs->Next(output.out()) == S_OK && output) {
        int64_t minus = 0;
        if (output->GetMinusAudioInputId(&minus) != S_OK)
            return;
        m_mixMinusWrappers.append(new APIMixMinusOutputCallback(output.get(), m_scope));
        // The one walk goes on where the previous output left it. An output whose input is not
        // found gets the number reached.
        bool failed = false;
        COMPtr<IVynSwitcherVeltrixAudioInput> input;
        while (walking && inputs->Next(input.out()) == S_OK && input) {
            uint32_t type = 0;
            int64_t id = 0;
            if (input->GetType(&type) != S_OK || input->GetId(&id) != S_OK) {
                failed = true;
                break;
            }
            // Other input types are passed over without being counted.
            if (type != kEmbeddedVideo)
                continue;
            ++count;
            if (id == minus)
                break;
        }
        // Added before the failure check, so that m_labels stays as long as m_mixMinusWrappers
        // even when the enumeration stops here.
        m_labels.append(tr("SDI output %L1", "audio settings options, %L1 is output number").arg(count));
        if (failed)
            return;
        // An empty input means the walk ran out instead of stopping at a match, so later outputs
        // do not call Next again and take the last count.
        if (!input)
            walking = false;
    }
}

void SettingsVeltrixMixMinusWidget::createMixMinusLayout()
{
    const int n = m_mixMinusWrappers.size();
    if (n == 0 || (m_auxMode && m_auxWrappers.isEmpty()))
        return;
    // Gives each position an empty slot first, since boxes are stored by index and the report
    // handlers test the slot for null.
    m_boxes.fill(nullptr, n);
    // Rounds up: 36 outputs give 71 / 36 = 1 page, 37 give 72 / 36 = 2.
    const int pages = (n + kBoxesPerPage - 1) / kBoxesPerPage;
    m_pager->setCount(pages);
    m_pager->setVisible(n > kBoxesPerPage);
    for (int p = 0; p < pages; ++p) {
        auto* page = new QWidget(m_pages);
        m_pages->addWidget(page);
        populateMixMinusLayout(newCheckBoxPageGrid(page), p);
    }
}

void SettingsVeltrixMixMinusWidget::populateMixMinusLayout(QGridLayout* grid, int page)
{
    fillCheckBoxPage(grid, m_mixMinusWrappers.size(), page, kBoxesPerPage, kRowsPerColumn,
                     [&](int i, int row, int column) {
                         addMixMinusCheckbox(i, grid->parentWidget(), grid, row, column);
                         return true;
                     });
}

void SettingsVeltrixMixMinusWidget::addMixMinusCheckbox(int position, QWidget* parent, QGridLayout* grid, int row,
                                                        int column)
{
    auto* box = new StyledCheckBox(parent);
    box->setFixedSize(209, 20); // before the text, which is elided to this width
    box->setText(m_labels.value(position), true);
    grid->addWidget(box, row, column, Qt::AlignLeft);
    m_group->addButton(box, position);
    // Stored before the connections and flushes below, because the handlers find the box through
    // this list.
    m_boxes[position] = box;
    // m_auxWrappers is empty outside auxiliary mode, so those boxes keep the label made during
    // enumeration.
    if (position < m_auxWrappers.size()) {
        APIInputAuxCallback* aux = m_auxWrappers[position];
        connect(aux, &APIInputAuxCallback::inputSourceChanged, m_scope,
                [this, position](VynSwitcherInputId source) { onAuxInputSourceChanged(position, source); });
        aux->flush();
    }
    APIMixMinusOutputCallback* output = m_mixMinusWrappers[position];
    connect(output, &APIMixMinusOutputCallback::availableAudioModesChanged, m_scope,
            [this, position](VynSwitcherMixMinusOutputAudioMode modes) {
                onMixMinusOutputAvailableModesChanged(position, modes);
            });
    connect(output, &APIMixMinusOutputCallback::audioModeChanged, m_scope,
            [this, position](VynSwitcherMixMinusOutputAudioMode mode) { onMixMinusOutputAudioModeChanged(position, mode); });
    // Flushed after connecting, so that the reports it gives find their handlers and set the box's
    // first state.
    output->flush();
}

// Prefers the long name and falls back to the short one when the long name is unreadable or empty.
// An empty result means no name, and the caller supplies the substitute.
QString SettingsVeltrixMixMinusWidget::getInputName(COMPtr<IVynSwitcherInput> input)
{
    QString name;
    if (!input)
        return name;
    IVynSwitcherInput* i = input.get();
    if (!apiReadString([i](CFStringRef* s) { return i->GetLongName(s); }, name) || name.isEmpty()) {
        name.clear();
        if (!apiReadString([i](CFStringRef* s) { return i->GetShortName(s); }, name))
            name.clear();
    }
    return name;
}

// Builds the label from what the switcher says now. An output named "Aux 2" fed by "Camera 1"
// gives "Aux 2: Camera 1"; without either name, number 2 gives "Output 2: <unnamed>".
QString SettingsVeltrixMixMinusWidget::constructLabelText(COMPtr<IVynSwitcherInputAux> aux, int number)
{
    COMPtr<IVynSwitcherMixMinusOutput> output;
    COMPtr<IVynSwitcherInput> own;
    if (!aux || !output.queryFrom(aux.get(), IID_IVynSwitcherMixMinusOutput) ||
        !own.queryFrom(aux.get(), IID_IVynSwitcherInput))
        return QString();
    QString outputName = getInputName(own);
    if (outputName.isEmpty())
        outputName = tr("Output %L1", "Default name for a output. %L1 is the index of the output.").arg(number);
    QString sourceName;
    VynSwitcherInputId source = 0;
    if (aux->GetInputSource(&source) == S_OK)
        sourceName = getInputName(inputById(m_switcher.get(), source));
    if (sourceName.isEmpty())
        sourceName = tr("<unnamed>", "Used for output with no name.");
    return outputName + QStringLiteral(": ") + sourceName;
}

void SettingsVeltrixMixMinusWidget::updateCheckboxLabel(int position)
{
    // Also turns away calls outside auxiliary mode, where there are no auxiliary wrappers.
    if (position < 0 || position >= m_auxWrappers.size())
        return;
    COMPtr<IVynSwitcherInputAux> aux(m_auxWrappers[position]->getInterface());
    const QString label = constructLabelText(aux, position + 1);
    m_labels[position] = label;
    if (position < m_boxes.size() && m_boxes[position])
        m_boxes[position]->setText(label, true);
}

void SettingsVeltrixMixMinusWidget::onAuxInputSourceChanged(int position, long long source)
{
    if (position < 0 || position >= m_auxWrappers.size())
        return;
    COMPtr<IVynSwitcherInput> input = inputById(m_switcher.get(), source);
    if (input) {
        APIInputCallback* names = m_sourceNames[position];
        // Drops the connections made for the previous source; without this each change of source
        // would add another pair and rebuild the label more often.
        names->disconnect(m_scope);
        names->setInterface(input.get());
        connect(names, &APIInputCallback::longNameChanged, m_scope, [this, position] { updateCheckboxLabel(position); });
        connect(names, &APIInputCallback::shortNameChanged, m_scope, [this, position] { updateCheckboxLabel(position); });
        names->flush();
    }
    // Needed even when the input was not found: the label then shows the unnamed text in place of
    // the old source.
    updateCheckboxLabel(position);
    // The output is flushed too, so that the box's enabled and checked states are reported again
    // after a change of source.
    m_mixMinusWrappers[position]->flush();
}

void SettingsVeltrixMixMinusWidget::onMixMinusCheckboxToggled(int position, bool checked)
{
    if (position < 0 || position >= m_mixMinusWrappers.size())
        return;
    if (IVynSwitcherMixMinusOutput* output = m_mixMinusWrappers[position]->getInterface())
        output->SetAudioMode(checked ? kModeMixMinus : kModeMaster);
}

void SettingsVeltrixMixMinusWidget::onMixMinusOutputAvailableModesChanged(int position, unsigned int modes)
{
    if (position < 0 || position >= m_boxes.size() || !m_boxes[position])
        return;
    // Tests the mix-minus bit: modes 3 enables the box (3 & 2 = 2), modes 1 disables it (1 & 2 =
    // 0).
    m_boxes[position]->setEnabled((modes & kModeMixMinus) != 0);
    const QSignalBlocker blocker(m_master);
    m_master->updateMasterState();
}

void SettingsVeltrixMixMinusWidget::onMixMinusOutputAudioModeChanged(int position, unsigned int mode)
{
    if (position < 0 || position >= m_boxes.size() || !m_boxes[position])
        return;
    {
        // Without the block, setChecked would fire idToggled and send the reported mode straight
        // back to the switcher.
        const QSignalBlocker blocker(m_group);
        const QSignalBlocker boxBlocker(m_boxes[position]);
        m_boxes[position]->setChecked(mode == kModeMixMinus);
    }
    // With the group and box silenced above, their signals cannot prompt the master, so it is
    // updated directly.
    const QSignalBlocker blocker(m_master);
    m_master->updateMasterState();
}
