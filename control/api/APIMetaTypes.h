// The names under which the program's queued signals carry switcher values, each registered once
// as one type. Every name lives in the one table of APIMetaTypes.cpp; the start-up sequence and
// every wrapper register the whole table through registerAll(), which does its work only once.
#pragma once

#include "COMPtr.h"
#include "VynSwitcherAPI.h"

#include <QMetaType>

#include <vector>

Q_DECLARE_METATYPE(COMPtr<IVynSwitcher>)

namespace APIMetaTypes {

struct Entry {
    const char* name;
    int typeId;   // the Qt type the name stands for
    int size;     // that type's size in bytes
};

// Registers every name of the table, in table order (the start-up order first). Any thread; only
// the first call registers. A name that Qt already knows as another type ends the program with a
// message naming both, instead of Qt's abort at the first queued signal.
void registerAll();

// The table, with the Qt type ids resolved.
std::vector<Entry> entries();

} // namespace APIMetaTypes
