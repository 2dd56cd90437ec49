// Helpers of the palette column tests: the simulated switcher through the real library, the
// palettes of a tab by title, and reaching a block's transition settings directly.
#pragma once

#include "../switching/SwitchingTestSupport.h"

#include "Settings.h"
#include "SidebarContainer.h"
#include "SidebarModel.h"
#include "SidebarModelItems.h"
#include "SidebarView.h"

#include <QStringList>

namespace column {

// The titles of the palettes a tab's model made, in column order.
inline QStringList titles(const SidebarContainer& c, int tab)
{
    QStringList out;
    if (tab < c.models().size())
        for (const SidebarModelItem* item : c.models()[tab]->items())
            out << item->name();
    return out;
}

inline SidebarModelItem* item(const SidebarContainer& c, int tab, const QString& title)
{
    if (tab >= c.models().size())
        return nullptr;
    for (SidebarModelItem* i : c.models()[tab]->items())
        if (i->name() == title)
            return i;
    return nullptr;
}

using sw::block;

template <class I> COMPtr<I> params(IVynSwitcher* s, int n, REFIID iid)
{
    COMPtr<I> p;
    COMPtr<IVynSwitcherMixEffectBlock> b = block(s, n);
    if (b)
        p.queryFrom(b.get(), iid);
    return p;
}

// Forgets every stored palette state and tab.
inline void clearSettings()
{
    Settings::getInstance()->clear();
    Settings::getInstance()->sync();
}

} // namespace column
