#include "SwitcherCapabilities.h"

#include "VynSwitcherAPI.h"

namespace {

// Counts what the iterator named by `iid` yields, up to `limit` objects; each object and the
// iterator are released.
template <typename Iterator, typename Element>
unsigned countObjects(IVynSwitcher* switcher, const CFUUIDBytes& iid, unsigned limit)
{
    Iterator* iterator = nullptr;
    if (switcher->CreateIterator(iid, reinterpret_cast<LPVOID*>(&iterator)) != S_OK || !iterator)
        return 0;
    unsigned count = 0;
    while (count < limit) {
        Element* element = nullptr;
        if (iterator->Next(&element) != S_OK)
            break;
        // Every interface starts with IUnknown; the media player's may not be declared here.
        if (element)
            reinterpret_cast<IUnknown*>(element)->Release();
        ++count;
    }
    iterator->Release();
    return count;
}

constexpr unsigned kAll = ~0u;

} // namespace

bool SwitcherCapabilities::HasMultiView(IVynSwitcher* switcher)
{
    return countObjects<IVynSwitcherMultiViewIterator, IVynSwitcherMultiView>(
               switcher, IID_IVynSwitcherMultiViewIterator, 1) > 0;
}

bool SwitcherCapabilities::HasDownstreamKeys(IVynSwitcher* switcher)
{
    return countObjects<IVynSwitcherDownstreamKeyIterator, IVynSwitcherDownstreamKey>(
               switcher, IID_IVynSwitcherDownstreamKeyIterator, 1) > 0;
}

unsigned SwitcherCapabilities::DownstreamKeyCount(IVynSwitcher* switcher)
{
    return countObjects<IVynSwitcherDownstreamKeyIterator, IVynSwitcherDownstreamKey>(
        switcher, IID_IVynSwitcherDownstreamKeyIterator, kAll);
}

unsigned SwitcherCapabilities::MediaPlayerCount(IVynSwitcher* switcher)
{
    return countObjects<IVynSwitcherMediaPlayerIterator, IVynSwitcherMediaPlayer>(
        switcher, IID_IVynSwitcherMediaPlayerIterator, kAll);
}
