// The contents of an "Upstream Key %L1" palette item: one model per block for the keyer of that
// index, owned by the item, and the palette that binds the selected block's model.
#pragma once

#include "VynSwitcherAPI.h"

#include <QList>

class QObject;
class QWidget;

namespace UpstreamKeyPaletteContents {
// keysOfOneIndex: the keyer with index keyIndex of each block, in block order (block i is the
// i-th entry). Null when there is no keyer.
QWidget* build(IVynSwitcher* switcher, const QList<IVynSwitcherKey*>& keysOfOneIndex, int keyIndex, QObject* owner);
} // namespace UpstreamKeyPaletteContents
