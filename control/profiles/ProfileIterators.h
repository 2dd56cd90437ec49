// Iterator look-ups shared by the profile nodes: a fresh iterator of a switcher object for an
// interface id, and the object at an index of one. Both are empty when the switcher refuses or
// the list ends first.
#pragma once

#include "COMPtr.h"

#include <CoreFoundation/CFPlugInCOM.h>

template <class Iterator, class Parent>
COMPtr<Iterator> newIteratorOf(Parent* parent, REFIID iid)
{
    COMPtr<Iterator> it;
    if (!parent || parent->CreateIterator(iid, it.outVoid()) != S_OK || !it)
        it.reset();
    return it;
}

template <class Item, class Iterator>
COMPtr<Item> stepTo(Iterator* it, unsigned int index)
{
    COMPtr<Item> item;
    if (!it)
        return item;
    for (unsigned long long i = 0; i <= index; ++i) {
        if (it->Next(item.out()) != S_OK || !item) {
            item.reset();
            return item;
        }
    }
    return item;
}
