/*
 * Fills combo boxes from the switcher's input iterator and reports the user's choice by input id.
 * Item i of a box belongs to m_inputs[i], and the lookups in both directions rely on that, so
 * items and wrappers must be added and cleared together. The port-type boxes add a last entry,
 * "(none)", whose wrapper is null. Subclasses shape the list through prePopulate, populate and
 * constructDisplayName, and a name change in a listed input rewrites the item texts.
 */
#include "SwitcherInputComboBox.h"

#include "APIInput.h"
#include "VynCommonQt.h"
#include "VynSwitcherInterfaceIds.h"
#include "VynSwitcherVideoAPI.h"

#include <algorithm>

namespace {

// Packs four characters into a number, first character highest: "extn" gives 0x6578746E. The array
// size of 5 counts the terminator, so a literal of another length does not compile. The uint8_t
// casts keep a negative char from spreading its sign bits.
constexpr unsigned int fourCC(const char (&s)[5])
{
    return (unsigned(uint8_t(s[0])) << 24) | (unsigned(uint8_t(s[1])) << 16) | (unsigned(uint8_t(s[2])) << 8) |
           unsigned(uint8_t(s[3]));
}

// The caller must release the iterator. Null means there is no switcher or the call failed.
IVynSwitcherInputIterator* inputIterator(IVynSwitcher* switcher)
{
    IVynSwitcherInputIterator* iterator = nullptr;
    if (!switcher ||
        switcher->CreateIterator(IID_IVynSwitcherInputIterator, reinterpret_cast<LPVOID*>(&iterator)) != S_OK)
        return nullptr;
    return iterator;
}

} // namespace

// --- SwitcherInputComboBox -------------------------------------------------------------------------

SwitcherInputComboBox::SwitcherInputComboBox(QWidget* parent) : SwitcherComboBox(parent)
{
    setEditable(false);
    // activated fires for a choice by the user and not for setCurrentIndex, so setInput does not
    // echo back as inputSelected.
    connect(this, QOverload<int>::of(&QComboBox::activated), this, &SwitcherInputComboBox::onInputSelected);
}

// The wrappers are created without a parent, so Qt does not delete them; clear does.
SwitcherInputComboBox::~SwitcherInputComboBox() { clear(); }

void SwitcherInputComboBox::clear()
{
    // The member list is emptied before the wrappers are deleted and the items removed. A slot
    // that runs during either step and asks for currentInput gets -1 instead of reaching a deleted
    // wrapper.
    const QList<APIInput*> inputs = m_inputs;
    m_inputs.clear();
    qDeleteAll(inputs);
    QComboBox::clear();
}

void SwitcherInputComboBox::populate(IVynSwitcher* switcher, unsigned int availabilityMask,
                                     std::vector<VynSwitcherInputId> excluded)
{
    clear();
    if (!switcher || availabilityMask == 0)
        return;
    IVynSwitcherInputIterator* iterator = inputIterator(switcher);
    if (!iterator)
        return;
    IVynSwitcherInput* input = nullptr;
    while (iterator->Next(&input) == S_OK && input) {
        VynSwitcherInputId id = -1;
        uint32_t availability = 0;
        CFStringRef name = nullptr;
        bool listed = true;
        // An input whose id cannot be read is not treated as excluded; the checks below still
        // decide.
        if (input->GetInputId(&id) == S_OK && std::find(excluded.begin(), excluded.end(), id) != excluded.end())
            listed = false;
        // Every bit of the mask must be set: mask 3 rejects availability 1. The port-type boxes
        // accept a single matching bit.
        if (listed)
            listed = input->GetInputAvailability(&availability) == S_OK &&
                     (availability & availabilityMask) == availabilityMask;
        QString longName;
        if (listed) {
            listed = input->GetLongName(&name) == S_OK && name;
            // Outside the listing decision, so that a name which was handed over is released even
            // if the call reported failure.
            if (name) {
                VynstringToQString(name, longName);
                CFRelease(name);
            }
        }
        if (listed) {
            addItem(longName);
            // Appended in the same round as its item, which keeps both lists at the same index.
            auto* wrapper = new APIInput(static_cast<QObject*>(nullptr));
            wrapper->setInterface(input);
            m_inputs.append(wrapper);
            connect(wrapper, &APIInputCallback::longNameChanged, this, &SwitcherInputComboBox::refreshInputNames);
        }
        // Done for listed and skipped inputs alike, since Next hands over a reference each round.
        // Clearing the pointer lets the loop condition recognise a round that delivered nothing.
        input->Release();
        input = nullptr;
    }
    iterator->Release();
}

VynSwitcherInputId SwitcherInputComboBox::currentInput() const
{
    const int index = currentIndex();
    // Covers an empty selection and the "(none)" entry, which both give -1.
    if (index < 0 || index >= m_inputs.size() || !m_inputs[index])
        return -1;
    long long id = -1;
    return m_inputs[index]->getInputId(id) ? VynSwitcherInputId(id) : -1;
}

int SwitcherInputComboBox::findInputListIndex(VynSwitcherInputId input) const
{
    // Null wrappers are skipped, so the "(none)" entry is not found by id -1;
    // findInputNoneListIndex finds it.
    for (int i = 0; i < m_inputs.size(); ++i) {
        long long id = -1;
        if (m_inputs[i] && m_inputs[i]->getInputId(id) && id == input)
            return i;
    }
    return -1;
}

void SwitcherInputComboBox::setInput(VynSwitcherInputId inputId)
{
    const int index = findInputListIndex(inputId);
    // An id that is not in the list leaves the selection as it was.
    if (index >= 0)
        setCurrentIndex(index);
}

void SwitcherInputComboBox::onInputSelected(int listIndex)
{
    if (listIndex < 0 || listIndex >= m_inputs.size() || !m_inputs[listIndex])
        return;
    long long id = -1;
    if (!m_inputs[listIndex]->getInputId(id))
        return;
    emit inputSelected(VynSwitcherInputId(id));
    // The second form adds the box's own id, so one slot can serve several boxes.
    emit inputSelected(m_id, VynSwitcherInputId(id));
}

void SwitcherInputComboBox::refreshInputNames()
{
    for (int i = 0; i < m_inputs.size(); ++i) {
        QString name;
        if (!m_inputs[i] || !m_inputs[i]->getLongName(name))
            return;
        setItemText(i, name);
    }
}

// --- SwitcherInputPortComboBox ---------------------------------------------------------------------

SwitcherInputPortComboBox::SwitcherInputPortComboBox(unsigned int portType, unsigned int availabilityMask,
                                                     QWidget* parent)
    : SwitcherInputComboBox(parent), m_portType(portType), m_availabilityMask(availabilityMask)
{
    // The base constructor has already connected its own onInputSelected, and both slots run on
    // each choice. The base version returns at the null "(none)" entry and this one returns at a
    // bound input, so a choice is never reported both as an input and as none.
    connect(this, QOverload<int>::of(&QComboBox::activated), this, &SwitcherInputPortComboBox::onInputSelected);
}

void SwitcherInputPortComboBox::prePopulate(IVynSwitcher*) {}

void SwitcherInputPortComboBox::populate(IVynSwitcher* switcher) { populateWith(switcher, true); }

// prePopulate runs first so that a subclass can prepare what constructDisplayName needs. Without
// an iterator the box stays empty, without even the "(none)" entry.
void SwitcherInputPortComboBox::populateWith(IVynSwitcher* switcher, bool checkAvailability)
{
    prePopulate(switcher);
    clear();
    IVynSwitcherInputIterator* iterator = inputIterator(switcher);
    if (!iterator)
        return;
    IVynSwitcherInput* input = nullptr;
    while (iterator->Next(&input) == S_OK && input) {
        uint32_t type = 0;
        uint32_t availability = 0;
        bool listed = input->GetPortType(&type) == S_OK && type == m_portType;
        // One common bit is enough here: mask 3 accepts availability 1.
        if (listed && checkAvailability)
            listed = input->GetInputAvailability(&availability) == S_OK && (availability & m_availabilityMask) != 0;
        if (listed) {
            auto* wrapper = new APIInput(static_cast<QObject*>(nullptr));
            wrapper->setInterface(input);
            m_inputs.append(wrapper);
            long long id = -1;
            if (!wrapper->getInputId(id))
                id = -1;
            // The text stays empty until refreshInputNames below fills it. The id goes into the
            // item data, with -1 if it cannot be read.
            addItem(QString(), QVariant(qlonglong(id)));
            connect(wrapper, &APIInputCallback::longNameChanged, this, &SwitcherInputPortComboBox::refreshInputNames);
            connect(wrapper, &APIInputCallback::shortNameChanged, this, &SwitcherInputPortComboBox::refreshInputNames);
        }
        input->Release();
        input = nullptr;
    }
    iterator->Release();
    // The null wrapper keeps the lists equally long. It has to stay last, because
    // refreshInputNames numbers the items by counting only real wrappers.
    m_inputs.append(nullptr);
    addItem(tr("(none)"), QVariant(qlonglong(-1)));
    refreshInputNames();
}

QString SwitcherInputPortComboBox::constructDisplayName(APIInput* input, int)
{
    QString name;
    return input && input->getLongName(name) ? name : QString();
}

int SwitcherInputPortComboBox::findInputNoneListIndex() const
{
    // An unbound wrapper counts as none too, matching the test in onInputSelected.
    for (int i = 0; i < m_inputs.size(); ++i)
        if (!m_inputs[i] || !m_inputs[i]->isBound())
            return i;
    return -1;
}

void SwitcherInputPortComboBox::setInputNone()
{
    const int index = findInputNoneListIndex();
    // Does nothing in a box that has not been filled.
    if (index >= 0)
        setCurrentIndex(index);
}

void SwitcherInputPortComboBox::onInputSelected(int listIndex)
{
    if (listIndex < 0 || listIndex >= m_inputs.size())
        return;
    if (m_inputs[listIndex] && m_inputs[listIndex]->isBound())
        return;
    emit inputNoneSelected();
    emit inputNoneSelected(m_id);
}

void SwitcherInputPortComboBox::refreshInputNames()
{
    int position = 0;
    for (int i = 0; i < m_inputs.size(); ++i) {
        if (!m_inputs[i])
            continue;
        // The virtual call lets each subclass word its items. The position counts from 0, and
        // while the null entry is last it equals the item index.
        setItemText(position, constructDisplayName(m_inputs[i], position));
        ++position;
    }
}

// --- auxiliary outputs and external inputs ---------------------------------------------------------

SwitcherAuxInputComboBox::SwitcherAuxInputComboBox(QWidget* parent)
    : SwitcherInputPortComboBox(fourCC("auxo"), 0xFFFFFFFFu, parent)
{
}

// Sets the prefix that constructDisplayName uses for unnamed outputs, so it must run before the
// names are built; populateWith sees to that. If the query fails, the earlier prefix stays.
void SwitcherAuxInputComboBox::prePopulate(IVynSwitcher* switcher)
{
    clear();
    bool configurable = false;
    if (switcher && switcher->GetAreOutputsConfigurable(&configurable) == S_OK)
        m_prefix = configurable
                       ? tr("Out", "item label prefix for an unnamed output in the settings page 'camera control' "
                                   "drop-down list")
                       : tr("Aux", "item label prefix for an Aux output in the settings page 'camera control' "
                                   "drop-down list");
}

// Availability is not checked, so the mask given to the constructor plays no part in this list.
void SwitcherAuxInputComboBox::populate(IVynSwitcher* switcher) { populateWith(switcher, false); }

// Falls back from long name to short name to a numbered label: with the prefix "Aux", an unnamed
// output at position 2 shows as "Aux3".
QString SwitcherAuxInputComboBox::constructDisplayName(APIInput* input, int position)
{
    QString name;
    if (input && input->getLongName(name) && !name.isEmpty())
        return name;
    if (input && input->getShortName(name) && !name.isEmpty())
        return name;
    return m_prefix + QString::number(position + 1);
}

// With mask 1, an input must have the lowest availability bit set to be listed.
SwitcherExternalInputComboBox::SwitcherExternalInputComboBox(QWidget* parent)
    : SwitcherInputPortComboBox(fourCC("extn"), 1, parent)
{
}

QString SwitcherExternalInputComboBox::constructDisplayName(APIInput* input, int position)
{
    QString name;
    if (!input || !input->getLongName(name))
        return QString();
    // At position 0 an input named "Camera" shows as "Input 1: Camera". The name is inserted last,
    // so a percent sign in it is not taken for a placeholder.
    return tr("Input %L1: %2").arg(position + 1).arg(name);
}
