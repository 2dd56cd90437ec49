/*
 * Filters the switcher's inputs down to the external ones and derives positions from that list,
 * which at and positionOf rebuild through list on every call, so a position holds only while the
 * set of inputs stays the same.
 */
#include "ExternalInputs.h"

#include "VynSwitcherCodes.h"

namespace ExternalInputs {

QList<COMPtr<IVynSwitcherInput>> list(IVynSwitcher* switcher)
{
    QList<COMPtr<IVynSwitcherInput>> out;
    if (!switcher)
        return out;
    COMPtr<IVynSwitcherInputIterator> it;
    if (switcher->CreateIterator(IID_IVynSwitcherInputIterator, it.outVoid()) != S_OK || !it)
        return out;
    IVynSwitcherInput* raw = nullptr;
    while (it->Next(&raw) == S_OK && raw) {
        // The iterator hands over a reference, which adopt takes over; clearing raw keeps the old
        // pointer from passing the loop test again.
        auto input = COMPtr<IVynSwitcherInput>::adopt(raw);
        raw = nullptr;
        uint32_t portType = 0;
        if (input->GetPortType(&portType) != S_OK)
            break;
        // Other port types take up no position: with external, other, external, the third input
        // gets position 1.
        if (portType == VynFourCC("extn"))
            out.append(input);
    }
    return out;
}

COMPtr<IVynSwitcherInput> at(IVynSwitcher* switcher, int position)
{
    if (position < 0)
        return {};
    const QList<COMPtr<IVynSwitcherInput>> inputs = list(switcher);
    return position < inputs.size() ? inputs.at(position) : COMPtr<IVynSwitcherInput>();
}

int positionOf(IVynSwitcher* switcher, IVynSwitcherInput* input)
{
    if (!input)
        return -1;
    VynSwitcherInputId wantedId = 0;
    const bool haveId = input->GetInputId(&wantedId) == S_OK;
    const QList<COMPtr<IVynSwitcherInput>> inputs = list(switcher);
    for (int k = 0; k < inputs.size(); ++k) {
        VynSwitcherInputId id = 0;
        // The ids are compared only if both could be read; otherwise the initial zeros would count
        // as a match.
        if (inputs.at(k).get() == input || (haveId && inputs.at(k)->GetInputId(&id) == S_OK && id == wantedId))
            return k;
    }
    return -1;
}

} // namespace ExternalInputs
