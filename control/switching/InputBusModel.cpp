/*
 * Decides which switcher input sits on which button of one program or preview row of a mix-effect
 * block, and reports positions, names, enabled states and colours through signals. The constructor
 * collects the inputs available to the block; setButtonLayout must then supply the dimensions, as
 * pages depend on them. updateButtonMappings rebuilds the map, with a page of external inputs on
 * the left and the fixed columns on the right. Presses go to the switcher through that map, and
 * the colours follow when the program/preview callback reports the change.
 */
#include "InputBusModel.h"

#include "APIInput.h"
#include "APIMixEffectBlock.h"
#include "Settings.h"
#include "SwitcherControlButton.h"
#include "VynSwitcherPrivate.h"

#include <algorithm>

namespace {

// Port types that can reach a button: the mapping code looks inputs up by these values, so an
// input of another type is held but not shown.
constexpr uint32_t kPortExternal = VynFourCC("extn");
constexpr uint32_t kPortBlack = VynFourCC("blak");
constexpr uint32_t kPortMixEffectOutput = VynFourCC("mebo");
constexpr uint32_t kPortColourGenerator = VynFourCC("colg");
constexpr uint32_t kPortTessara = VynFourCC("ssrc");
constexpr uint32_t kPortColourBars = VynFourCC("colb");
constexpr uint32_t kPortMediaPlayerFill = VynFourCC("mpfl");

} // namespace

InputBusModel::InputBusModel(IVynSwitcher* switcher, int meIndex, bool isProgram, int fixedColumns, QObject* parent)
    : QObject(parent), m_meIndex(meIndex), m_isProgram(isProgram), m_fixedColumns(fixedColumns), m_switcher(switcher)
{
    // Lets the list travel as a signal argument through queued connections.
    qRegisterMetaType<InputBusModel::ButtonMappingList>("InputBusModel::ButtonMappingList");
    connect(Settings::getInstance(), &Settings::buttonExternalInputChanged, this,
            &InputBusModel::onExternalInputButtonMappingChanged);
    createAPIObjects();
}

InputBusModel::~InputBusModel()
{
    // The map borrows pointers to the Input records, so it is emptied before they are deleted; the
    // API references go last.
    m_buttons.clear();
    m_programPreview.reset();
    qDeleteAll(m_inputs);
    m_inputs.clear();
    m_block.reset();
    m_switcher.reset();
}

// Bit to test in an input's availability. The values are not a plain shift of the index (block 2
// uses 128, not 4), and 0 for other indexes means that no input matches.
unsigned int InputBusModel::getAvailabilityFromMeIndex(int meIndex)
{
    switch (meIndex) {
    case 0: return 1;
    case 1: return 2;
    case 2: return 128;
    case 3: return 256;
    default: return 0;
    }
}

VynSwitcherInputId InputBusModel::inputOfButton(ButtonId id) const
{
    // Gives -1 for an unknown id as well as for a button without an input.
    const Input* input = m_buttons.value(id, nullptr);
    return input ? input->id : -1;
}

// Leaves m_block null when the block or its inputs cannot be had; the colour and press methods use
// that as their sign to do nothing.
void InputBusModel::createAPIObjects()
{
    if (!m_switcher)
        return;
    COMPtr<IVynSwitcherMixEffectBlockIterator> blocks;
    if (m_switcher->CreateIterator(IID_IVynSwitcherMixEffectBlockIterator, blocks.outVoid()) != S_OK || !blocks)
        return;
    int position = 0;
    IVynSwitcherMixEffectBlock* block = nullptr;
    while (blocks->Next(&block) == S_OK && block) {
        auto held = COMPtr<IVynSwitcherMixEffectBlock>::adopt(block);
        block = nullptr;
        if (position++ == m_meIndex) {
            m_block = held;
            break;
        }
    }
    if (!m_block)
        return;

    const unsigned int mask = getAvailabilityFromMeIndex(m_meIndex);
    COMPtr<IVynSwitcherInputIterator> inputs;
    if (mask && m_switcher->CreateIterator(IID_IVynSwitcherInputIterator, inputs.outVoid()) == S_OK && inputs) {
        IVynSwitcherInput* raw = nullptr;
        while (inputs->Next(&raw) == S_OK && raw) {
            auto input = COMPtr<IVynSwitcherInput>::adopt(raw);
            raw = nullptr;
            uint32_t availability = 0, portType = 0;
            VynSwitcherInputId id = 0;
            // An input whose properties cannot all be read is left out.
            if (input->GetInputAvailability(&availability) != S_OK || input->GetPortType(&portType) != S_OK ||
                input->GetInputId(&id) != S_OK)
                continue;
            // An input may serve several blocks: availability 3 passes masks 1 and 2 but not 128.
            // Skipping an id already present keeps the first record, which insert would otherwise
            // replace without deleting it.
            if (!(availability & mask) || m_inputs.contains(id))
                continue;
            auto* record = new Input;
            record->id = id;
            record->portType = portType;
            record->input = input;
            record->wrapper = QSharedPointer<APIInput>(new APIInput(input.get(), nullptr));
            connect(record->wrapper.data(), &APIInputCallback::shortNameChanged, this,
                    &InputBusModel::onInputShortNameChanged);
            m_inputs.insert(id, record);
        }
    }

    if (m_inputs.isEmpty()) {
        m_block.reset();
        return;
    }
    m_programPreview = QSharedPointer<APIMixEffectBlockProgramPreviewCallback>(
        new APIMixEffectBlockProgramPreviewCallback(m_block.get(), nullptr));
    // The three flags name what changed (program, preview, preview live), so a row can ignore
    // reports that do not concern its bus.
    connect(m_programPreview.data(), &APIMixEffectBlockProgramPreviewCallback::previewInputChanged, this,
            [this] { updateButtonsFromAPI(false, true, false); });
    connect(m_programPreview.data(), &APIMixEffectBlockProgramPreviewCallback::programInputChanged, this,
            [this] { updateButtonsFromAPI(true, false, false); });
    connect(m_programPreview.data(), &APIMixEffectBlockProgramPreviewCallback::previewLiveChanged, this,
            [this] { updateButtonsFromAPI(false, false, true); });
}

// The position in this list matters: the settings and the fixed columns pick inputs by index.
QList<InputBusModel::Input*> InputBusModel::getInputsOfType(unsigned int portType) const
{
    QList<Input*> out;
    for (Input* input : m_inputs)
        if (input->portType == portType)
            out.append(input);
    return out;
}

InputBusModel::ButtonId InputBusModel::createPositionMapping(ButtonMappingList& list, int row, int column)
{
    const ButtonId id = makeButtonId(row, column);
    // QPoint takes x first, so the order is column, row, the reverse of makeButtonId.
    list.append(qMakePair(QPoint(column, row), id));
    return id;
}

// External slots on one page: 10 columns with 4 fixed and 2 rows give 12. It is 0 when the fixed
// columns use up the width.
int InputBusModel::pageSize() const { return std::max(0, (m_columns - m_fixedColumns) * m_rows); }

void InputBusModel::updateButtonMappings()
{
    // Cleared before the early returns, so after one of them a press finds no input.
    m_buttons.clear();
    if (!m_switcher)
        return;
    COMPtr<IVynSwitcherPrivate> priv;
    uint32_t productId = 0;
    if (!priv.queryFrom(m_switcher.get(), IID_IVynSwitcherPrivate) || priv->GetProductId(&productId) != S_OK)
        return;

    const QList<Input*> external = getInputsOfType(kPortExternal);
    const int n = external.size();
    // Zero must stop here, because the layer below is found by dividing by the page size.
    const int page = pageSize();
    if (page == 0)
        return;

    // start is the first external slot to show; reported is what listeners are told. With 20
    // inputs and 12 a page, Shift shows slot 12 from the first page and slot 0 from the second. If
    // one page holds everything, start stays 0.
    int start, reported;
    if (!m_shifted) {
        start = reported = m_pageOffset;
    } else if (n > page) {
        start = reported = m_pageOffset == 0 ? page : 0;
    } else {
        start = 0;
        reported = 10;
    }
    // Odd pages use the alternate layer for the fixed columns: start 12 with 12 a page is page 1.
    // When all external inputs fit on one page, Shift leaves them in place and switches just the
    // layer.
    m_alternateLayer = (start / page) % 2 == 1;
    if (m_shifted && !m_alternateLayer)
        m_alternateLayer = n <= page;
    emit inputOffsetChanged(reported);

    Settings* settings = Settings::getInstance();
    QList<Input*> shown;
    for (int i = start; i < start + page; ++i) {
        // The settings translate a slot into an index in the external list. A result outside 0 to
        // n - 1 leaves the button empty.
        const int t = settings->getButtonExternalInput(productId, i);
        shown.append(t >= 0 && t < n ? external[t] : nullptr);
    }

    ButtonMappingList list;
    // Slots are dealt out row by row, from left to right.
    int next = 0;
    for (int r = 0; r < m_rows; ++r)
        for (int c = 0; c < m_columns - m_fixedColumns; ++c)
            m_buttons.insert(createPositionMapping(list, r, c), shown.value(next++, nullptr));
    updateSpecialMappings(list);
    // Positions go out ahead of the enabled, name and colour signals, which refer to the ids
    // introduced here.
    emit buttonMappingsChanged(list);

    // Snapshot: a name change handled below must not see the map change under it.
    const QMap<ButtonId, Input*> buttons = m_buttons;
    for (auto it = buttons.cbegin(); it != buttons.cend(); ++it) {
        // A mapped button gets its name indirectly: flushing the wrapper leads to
        // onInputShortNameChanged, which passes the name on. An empty button has no wrapper, so
        // its name is cleared directly.
        emit buttonEnabledChanged(it.key(), it.value() != nullptr);
        if (it.value())
            it.value()->wrapper->flush();
        else
            emit buttonNameChanged(it.key(), QString());
    }
    updateButtonsFromAPI(true, true, true);
}

// Fills the two rows of fixed columns. With three columns the top row holds black, colour, output
// and the lower one Tessara, player, player. Otherwise the top row is black and three outputs, the
// lower one Tessara, colour and two players. Missing outputs and players give empty buttons.
void InputBusModel::updateSpecialMappings(ButtonMappingList& list)
{
    const int x0 = m_columns - m_fixedColumns;
    const int S = m_alternateLayer ? 1 : 0;
    const bool three = m_fixedColumns == 3;

    // Black.
    const QList<Input*> black = getInputsOfType(kPortBlack);
    const ButtonId blackId = createPositionMapping(list, 0, x0);
    if (!black.isEmpty())
        m_buttons.insert(blackId, black.first());

    // Mix-effect outputs: programme outputs, or preview outputs on the alternate layer.
    const QList<Input*> outputs = getInputsOfType(kPortMixEffectOutput);
    const int first = three ? x0 + 2 : x0 + 1;
    const int count = three ? 1 : 3;
    for (int k = 0; k < count; ++k) {
        // Steps in twos with the layer as offset: indexes 0, 2, 4 on the normal layer and 1, 3, 5
        // on the alternate one.
        const int index = 2 * k + S;
        m_buttons.insert(createPositionMapping(list, 0, first + k), index < outputs.size() ? outputs[index] : nullptr);
    }

    // Colour generators, only as a pair.
    const QList<Input*> colours = getInputsOfType(kPortColourGenerator);
    if (colours.size() == 2) {
        // With fewer than two outputs both colours are shown in the top row, replacing the map
        // entries made there above. Otherwise they share one button, and the layer picks which.
        if (outputs.size() < 2) {
            m_buttons.insert(createPositionMapping(list, 0, x0 + 1), colours[0]);
            m_buttons.insert(createPositionMapping(list, 0, x0 + 2), colours[1]);
        } else {
            m_buttons.insert(createPositionMapping(list, three ? 0 : 1, x0 + 1), colours[S]);
        }
    }

    // Tessara outputs and colour bars.
    const QList<Input*> tessara = getInputsOfType(kPortTessara);
    const QList<Input*> bars = getInputsOfType(kPortColourBars);
    const ButtonId lowerFirst = createPositionMapping(list, 1, x0);
    // With one Tessara input the button keeps it on both layers unless bars replace it below; with
    // more, the layer picks the first or the second.
    if (!tessara.isEmpty())
        m_buttons.insert(lowerFirst, tessara.size() == 1 || !S ? tessara[0] : tessara[1]);
    // Without Tessara inputs the bars own the lower button. With one, they take it on the
    // alternate layer; with several, that button is in use on both layers, so the bars take over
    // the black button there.
    if (!bars.isEmpty()) {
        if (tessara.isEmpty())
            m_buttons.insert(lowerFirst, bars[0]);
        else if (tessara.size() == 1 && S)
            m_buttons.insert(lowerFirst, bars[0]);
        else if (tessara.size() > 1 && S)
            m_buttons.insert(blackId, bars[0]);
    }

    // Media player fills.
    const QList<Input*> players = getInputsOfType(kPortMediaPlayerFill);
    const int base = three ? x0 + 1 : x0 + 2;
    for (int k = 0; k < 2; ++k) {
        // The alternate layer moves on by two when there are at least three players. With exactly
        // three it asks for indexes 2 and 3, so the second button is empty.
        const int index = k + (S && players.size() >= 3 ? 2 : 0);
        m_buttons.insert(createPositionMapping(list, 1, base + k), index < players.size() ? players[index] : nullptr);
    }
}

void InputBusModel::updateButtonsFromAPI(bool updateProgram, bool updatePreview, bool updatePreviewLive)
{
    if (!m_block)
        return;
    // A program row reacts to program changes alone; a preview row also to preview live, which
    // decides between red and green.
    if (m_isProgram && !updateProgram)
        return;
    if (!m_isProgram && !updatePreview && !updatePreviewLive)
        return;
    VynSwitcherInputId program = 0, preview = 0;
    bool live = false;
    // All three values are read before any signal goes out, so a failed read leaves the old
    // colours standing.
    if (m_block->GetProgramInput(&program) != S_OK || m_block->GetPreviewInput(&preview) != S_OK ||
        m_block->GetPreviewLive(&live) != S_OK)
        return;
    for (auto it = m_buttons.cbegin(); it != m_buttons.cend(); ++it) {
        if (!it.value())
            continue;
        // Clear is sent too, which puts out the button that was lit before. An input mapped to
        // several buttons lights them all.
        int colour = SwitcherControlButton::Clear;
        if (m_isProgram) {
            if (it.value()->id == program)
                colour = SwitcherControlButton::Red;
        } else if (it.value()->id == preview) {
            colour = live ? SwitcherControlButton::Red : SwitcherControlButton::Green;
        }
        emit buttonColourChanged(it.key(), colour);
    }
}

void InputBusModel::onInputShortNameChanged(QString shortName)
{
    // sender() is set when a signal invoked this slot, so a direct call would find no wrapper and
    // return.
    auto* wrapper = qobject_cast<APIInput*>(sender());
    long long id = 0;
    if (!wrapper || !wrapper->getInputId(id))
        return;
    Input* record = m_inputs.value(id, nullptr);
    if (!record)
        return;
    // The settings may place one input on several buttons, so the search does not stop at the
    // first match.
    for (auto it = m_buttons.cbegin(); it != m_buttons.cend(); ++it)
        if (it.value() == record)
            emit buttonNameChanged(it.key(), shortName);
}

void InputBusModel::userButtonPressed(ButtonId id)
{
    if (!m_block)
        return;
    // Ids without an input are ignored. No colour is set here; it follows from the switcher's
    // report.
    const Input* input = m_buttons.value(id, nullptr);
    if (!input)
        return;
    if (m_isProgram)
        m_block->SetProgramInput(input->id);
    else
        m_block->SetPreviewInput(input->id);
}

void InputBusModel::setButtonLayout(int rowCount, int colCount)
{
    if (colCount > 0) {
        const int n = getInputsOfType(kPortExternal).size();
        // Computed from the arguments because m_rows and m_columns still hold the old layout.
        const int page = rowCount * (colCount - m_fixedColumns);
        // No external columns, or no external inputs: the first page, never a division by zero.
        if (page <= 0 || n == 0) {
            m_pageOffset = 0;
        } else {
            // Rounds up, then finds the page from the Tab count: 20 inputs at 12 a page give 31 /
            // 12 = 2 pages, and after 3 Tabs 3 % 2 = 1 gives offset 12. The offset is thus a
            // multiple of the new page size.
            const int pages = (page + n - 1) / page;
            m_pageOffset = std::min(page * (m_tabCount % pages), n);
        }
    }
    m_rows = rowCount;
    m_columns = colCount;
    updateButtonMappings();
}

void InputBusModel::setShifted(bool isShifted)
{
    // m_pageOffset is left alone, so releasing Shift brings back the page shown before.
    m_shifted = isShifted;
    updateButtonMappings();
}

void InputBusModel::userPressedTab()
{
    // Counted even when there is one page, since setButtonLayout derives the page from it after a
    // change of size.
    ++m_tabCount;
    const int n = getInputsOfType(kPortExternal).size();
    const int before = m_pageOffset;
    // Wraps past the end: with 20 inputs at 12 a page the offset runs 0, 12, then 24, which
    // becomes 0. If it ends where it began, no remapping is needed.
    m_pageOffset += pageSize();
    if (m_pageOffset >= n)
        m_pageOffset = 0;
    if (m_pageOffset != before)
        updateButtonMappings();
}

// programChanged goes out even when the value is the same; updateButtons forces a recolour without
// a flip. All three flags are passed so that the early returns let either kind of row through.
void InputBusModel::setProgram(bool isProgram, bool updateButtons)
{
    // A row that changes bus recolours at once: no report of the switcher's is due for it (a
    // flip on connecting, on switching the mode on, after a transition without the background),
    // and a report that comes later recolours it again.
    const bool changed = isProgram != m_isProgram;
    m_isProgram = isProgram;
    emit programChanged(isProgram);
    if (m_block && (changed || updateButtons))
        updateButtonsFromAPI(true, true, true);
}

// Rebuilds the whole map, as one setting can move an input to or from any external slot.
void InputBusModel::onExternalInputButtonMappingChanged() { updateButtonMappings(); }
