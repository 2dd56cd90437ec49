/*
 * Builds a menu of the sources one output can take and keeps its check marks, names and title in
 * step with the switcher. The constructor queries the interfaces, fills the item list and ends by
 * flushing the aux callback, so that the first check mark finds its items in place. A click goes
 * out through SetInputSource, and the marks are set again when the callback reports the source.
 * The menu holds references to the interfaces and to the listed inputs until its destructor.
 */
#include "AuxMenu.h"

#include "COMPtr.h"
#include "VynCommonQt.h"
#include "VynSwitcherAPI.h"

#include <QActionGroup>

namespace {

constexpr VynSwitcherInputId kDirectCameraInputs[] = {11001, 11002};

// Input and output names are plain text: an '&' shows as itself and never becomes a mnemonic.
QString menuText(QString text) { return text.replace(QLatin1Char('&'), QLatin1String("&&")); }

// Clears `out` first, so a failed read leaves it empty. A successful call that yields no string
// still returns true with an empty name. The string handed back is owned here and released after
// the conversion.
bool readName(IVynSwitcherInput* input, bool longName, QString& out)
{
    out.clear();
    if (!input)
        return false;
    CFStringRef s = nullptr;
    const HRESULT r = longName ? input->GetLongName(&s) : input->GetShortName(&s);
    if (r == S_OK && s)
        VynstringToQString(s, out);
    if (s)
        CFRelease(s);
    return r == S_OK;
}

} // namespace

AuxMenu::AuxMenu(IVynSwitcher* switcher, IVynSwitcherInput* input, int index, QWidget* parent)
    : QMenu(parent), m_switcher(switcher), m_input(input), m_index(index)
{
    // Both references are taken before the early return below, so the Release calls in the
    // destructor match whichever pointers were given.
    if (m_switcher)
        m_switcher->AddRef();
    if (m_input)
        m_input->AddRef();
    if (!m_switcher || !m_input)
        return;

    // A temporary reference: the clock is queried through the aux interface, and m_clock then
    // keeps its own reference until the destructor.
    COMPtr<IVynSwitcherInputAux> auxForClock;
    if (auxForClock.queryFrom(m_input, IID_IVynSwitcherInputAux) &&
        auxForClock->QueryInterface(IID_IVynSwitcherDisplayClock, reinterpret_cast<LPVOID*>(&m_clock)) == S_OK &&
        m_clock) {
        m_clockCallback.setInterface(m_clock);
        connect(&m_clockCallback, &APIDisplayClockCallback::displayClockEnabledChanged, this,
                &AuxMenu::displayClockEnabledChanged);
        m_overlay = new AuxMenuItem;
        m_overlay->action = new QAction(tr("Counter Overlay", "display clock"), this);
        m_overlay->action->setCheckable(true);
        addAction(m_overlay->action);
        connect(m_overlay->action, &QAction::triggered, this, &AuxMenu::toggleDisplayClockEnabled);
        m_items.append(m_overlay);
        addSeparator();
        // The flush needs both the connection and m_overlay, since displayClockEnabledChanged
        // ignores a report while there is no overlay entry.
        m_clockCallback.flush();
    } else {
        m_clock = nullptr;
    }

    m_namesCallback.setInterface(m_input);
    connect(&m_namesCallback, &APIInputCallback::longNameChanged, this, &AuxMenu::auxNameChanged);
    connect(&m_namesCallback, &APIInputCallback::shortNameChanged, this, &AuxMenu::auxNameChanged);

    if (m_input->QueryInterface(IID_IVynSwitcherInputAux, reinterpret_cast<LPVOID*>(&m_aux)) != S_OK || !m_aux) {
        m_aux = nullptr;
        return;
    }
    m_group = new QActionGroup(this);
    m_group->setExclusive(true);

    uint32_t mask = 0;
    if (m_aux->GetInputAvailabilityMask(&mask) != S_OK)
        return;
    m_auxCallback.setInterface(m_aux);
    connect(&m_auxCallback, &APIInputAuxCallback::inputSourceChanged, this, &AuxMenu::newInputFromSwitcher);

    COMPtr<IVynSwitcherInputIterator> inputs;
    bool configurable = false;
    if (m_switcher->CreateIterator(IID_IVynSwitcherInputIterator, inputs.outVoid()) != S_OK || !inputs ||
        m_switcher->GetAreOutputsConfigurable(&configurable) != S_OK)
        return;
    m_prefix = configurable ? tr("Out", "Prefix in Output/Aux menu") : tr("Aux", "Prefix in Output/Aux menu");

    IVynSwitcherInput* raw = nullptr;
    while (inputs->Next(&raw) == S_OK && raw) {
        auto source = COMPtr<IVynSwitcherInput>::adopt(raw);
        raw = nullptr;
        uint32_t availability = 0;
        VynSwitcherInputId id = 0;
        if (source->GetInputAvailability(&availability) != S_OK || source->GetInputId(&id) != S_OK)
            return;
        // All the mask's bits must be present. With mask 0101, availability 0111 passes, while
        // 0011 leaves 0001 and the source is skipped.
        if ((availability & mask) != mask)
            continue;
        auto* item = new AuxMenuItem;
        item->action = new QAction(this);
        item->action->setCheckable(true);
        m_group->addAction(item->action);
        if (id == kDirectCameraInputs[0] || id == kDirectCameraInputs[1])
            addSeparator();
        addAction(item->action);
        connect(item->action, &QAction::triggered, this, &AuxMenu::newInputFromUserSelection);
        // The reference moves from the smart pointer to the item, and the destructor releases it.
        item->input = source.detach();
        item->names = new APIInputCallback(item->input, this);
        connect(item->names, &APIInputCallback::longNameChanged, this, &AuxMenu::refreshInputNames);
        m_items.append(item);
    }

    // The title comes after m_prefix is set because it may fall back on it, and the flush comes
    // last because newInputFromSwitcher can only mark items already in the list.
    auxNameChanged(QString());
    refreshInputNames();
    m_auxCallback.flush();
}

AuxMenu::~AuxMenu()
{
    // The callbacks let go of their interfaces first, so no report reaches the menu while its
    // items are being deleted.
    m_clockCallback.setInterface(nullptr);
    m_auxCallback.setInterface(nullptr);
    m_namesCallback.setInterface(nullptr);
    for (AuxMenuItem* item : m_items) {
        // An item's name callback works on item->input, so it goes before that reference is
        // released.
        delete item->names;
        if (item->input)
            item->input->Release();
        delete item->action;
        delete item;
    }
    m_items.clear();
    if (m_clock)
        m_clock->Release();
    if (m_aux)
        m_aux->Release();
    if (m_input)
        m_input->Release();
    if (m_switcher)
        m_switcher->Release();
}

// The argument is ignored because both the long and the short name signal arrive here; the names
// are read afresh. The long name wins, then the short one, then prefix and number: prefix "Aux"
// with index 2 gives "Aux3".
void AuxMenu::auxNameChanged(const QString&)
{
    QString name;
    readName(m_input, true, name);
    if (name.isEmpty())
        readName(m_input, false, name);
    if (name.isEmpty())
        name = m_prefix + QString::number(m_index + 1);
    setTitle(menuText(name));
}

void AuxMenu::refreshInputNames()
{
    for (AuxMenuItem* item : m_items) {
        if (!item->input)
            continue;
        QString name;
        if (!readName(item->input, true, name))
            return;
        item->action->setText(menuText(name));
    }
}

void AuxMenu::newInputFromUserSelection()
{
    bool found = false;
    for (AuxMenuItem* item : m_items) {
        // The overlay entry has no input and is passed over, so its check mark is never taken for
        // a source.
        if (!item->input || !item->action->isChecked())
            continue;
        if (found) {
            item->action->setChecked(false);
            continue;
        }
        found = true;
        VynSwitcherInputId id = 0;
        if (m_aux && item->input->GetInputId(&id) == S_OK)
            m_aux->SetInputSource(id);
    }
}

void AuxMenu::newInputFromSwitcher()
{
    if (!m_aux)
        return;
    VynSwitcherInputId current = 0;
    if (m_aux->GetInputSource(&current) != S_OK)
        return;
    for (AuxMenuItem* item : m_items) {
        if (!item->input)
            continue;
        VynSwitcherInputId id = 0;
        // setChecked does not emit triggered, so marking the reported source does not send it back
        // to the switcher.
        item->action->setChecked(item->input->GetInputId(&id) == S_OK && id == current);
    }
}

void AuxMenu::displayClockEnabledChanged(bool enabled)
{
    if (m_overlay)
        m_overlay->action->setChecked(enabled);
}

void AuxMenu::toggleDisplayClockEnabled()
{
    // Qt flips a checkable action before it emits triggered, so isChecked() is already the state
    // the user asked for.
    if (m_clock && m_overlay)
        m_clock->SetEnabled(m_overlay->action->isChecked());
}
