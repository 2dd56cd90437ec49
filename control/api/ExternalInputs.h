// The one numbering of a switcher's external inputs ('extn'): the position of each in the order
// the switcher's input iterator yields them, counted from 0. The camera index, a panel button's
// stored input and the keyboard's digits all name inputs by this position, whatever an input's
// availability. An input whose port type cannot be read ends the walk.
#pragma once

#include "COMPtr.h"
#include "VynSwitcherAPI.h"

#include <QList>

namespace ExternalInputs {

// Each input holds one reference; empty without a switcher or when no iterator can be made.
QList<COMPtr<IVynSwitcherInput>> list(IVynSwitcher* switcher);

// The input at a position (null when negative or past the end).
COMPtr<IVynSwitcherInput> at(IVynSwitcher* switcher, int position);

// The position of an input, found by pointer or by input id; -1 when it is not external.
int positionOf(IVynSwitcher* switcher, IVynSwitcherInput* input);

} // namespace ExternalInputs
