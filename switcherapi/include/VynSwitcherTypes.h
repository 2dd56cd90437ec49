// Value types of the switcher API's getters, setters and notifications, under the names that
// callers use for them (signals carry these names).
#pragma once

#include <cstdint>

typedef int64_t VynSwitcherInputId;

// Root
typedef uint32_t VynSwitcherVideoMode;                 // four-character video-mode code
typedef uint32_t VynSwitcherDownConversionMethod;
typedef uint32_t VynSwitcher3GSDIOutputLevel;
typedef uint32_t VynSwitcherTimeCodeMode;
typedef uint32_t VynSwitcherNetworkInterfaceType;      // bit set of network interfaces
typedef uint32_t VynSwitcherConnectToFailure;

// Video objects
typedef uint32_t VynSwitcherExternalPortType;          // bit set
typedef uint32_t VynSwitcherTessaraArtOption;
typedef uint32_t VynSwitcherKeyType;
typedef uint32_t VynSwitcherPatternStyle;
typedef uint32_t VynSwitcherBorderBevelOption;
typedef uint32_t VynSwitcherFlyKeyFrame;               // bit set: key frame A 2048, B 4096
typedef uint32_t VynSwitcherTransitionStyle;
typedef uint32_t VynSwitcherTransitionSelection;
typedef uint32_t VynSwitcherDVETransitionStyle;
typedef uint32_t VynSwitcherStingerTransitionSource;
typedef uint32_t VynSwitcherMultiViewLayout;
typedef uint32_t VynSwitcherDisplayClockMode;
typedef uint32_t VynSwitcherDisplayClockState;

