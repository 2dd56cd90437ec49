// Feature and object-count queries of a connected switcher, answered by walking its iterators.
// The video-mode table itself is VideoModes.h.
#pragma once

#include "VideoModes.h"

class IVynSwitcher;

class SwitcherCapabilities {
public:
    // The switcher must not be null. Each answers false or 0 when the iterator cannot be made.
    static bool HasMultiView(IVynSwitcher* switcher);
    static bool HasDownstreamKeys(IVynSwitcher* switcher);
    static unsigned DownstreamKeyCount(IVynSwitcher* switcher);
    static unsigned MediaPlayerCount(IVynSwitcher* switcher);
};
