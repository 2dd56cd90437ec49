// The contents of an "Upstream Key %L1" palette item: one model for the keyer of that index in
// each block that has one, owned by the item, and the palette that binds the selected block's model.
#pragma once

#include "VynSwitcherAPI.h"

#include <QList>

class QObject;
class QWidget;

namespace UpstreamKeyPaletteContents {
// A keyer with the number of the mix-effect block it belongs to.
struct BlockKey {
    int block = 0;
    IVynSwitcherKey* key = nullptr;
};

// keysOfOneIndex: the keyer with index keyIndex of each block that has it, in block order, each
// with its block. Entries without a keyer are skipped; null when none is left.
QWidget* build(IVynSwitcher* switcher, const QList<BlockKey>& keysOfOneIndex, int keyIndex, QObject* owner);
} // namespace UpstreamKeyPaletteContents
