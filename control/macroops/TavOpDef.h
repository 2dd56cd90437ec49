// Per-operation definitions. The id list (TavOpIds.def) names every operation; an area header
// describes an operation's record with one TAVOP_DEFINE entry, which specialises TavOpDef for
// its id. The registry picks the definitions up from here; an id without a definition has no
// parameters and no size rule yet.
#pragma once

#include <iterator>

#include "TavOpInfo.h"

enum TavOpIdValue : uint16_t {
#define TAVOP(id, Name) kTavOpId##Name = id,
#include "TavOpIds.def"
#undef TAVOP
};

#define TAVOP(id, Name) inline constexpr char kTavOpName##Name[] = #Name;
#include "TavOpIds.def"
#undef TAVOP

template <uint16_t Id> struct TavOpDef {
    static constexpr bool kDescribed = false;
    static constexpr TavOpSizeRule kSize = {0, 0, 0, 0, {0, 0}};
    static constexpr uint32_t kParamCount = 0;
    static constexpr const TavOpParamInfo* kParams = nullptr;
};

// TAVOP_DEFINE(Name, sizeRule, params...): an operation with parameters; defines
// kOp<Name>ParamInfo in parameter index order.
#define TAVOP_DEFINE(Name, sizeRule, ...)                                                                              \
    inline constexpr TavOpParamInfo kOp##Name##ParamInfo[] = {__VA_ARGS__};                                            \
    template <> struct TavOpDef<kTavOpId##Name> {                                                                      \
        static constexpr bool kDescribed = true;                                                                       \
        static constexpr TavOpSizeRule kSize = sizeRule;                                                               \
        static constexpr uint32_t kParamCount = static_cast<uint32_t>(std::size(kOp##Name##ParamInfo));                \
        static constexpr const TavOpParamInfo* kParams = kOp##Name##ParamInfo;                                         \
    }

// TAVOP_DEFINE_NOPARAMS(Name, sizeRule): an operation without parameters.
#define TAVOP_DEFINE_NOPARAMS(Name, sizeRule)                                                                          \
    template <> struct TavOpDef<kTavOpId##Name> {                                                                      \
        static constexpr bool kDescribed = true;                                                                       \
        static constexpr TavOpSizeRule kSize = sizeRule;                                                               \
        static constexpr uint32_t kParamCount = 0;                                                                     \
        static constexpr const TavOpParamInfo* kParams = nullptr;                                                      \
    }

// TAVOP_DEFINE_SIZE(Name, sizeRule): an operation whose record size is known but whose
// parameters are not described yet. Records of it parse and create at the right size; every
// parameter access fails. Its area replaces the line with a TAVOP_DEFINE entry.
#define TAVOP_DEFINE_SIZE(Name, sizeRule)                                                                              \
    template <> struct TavOpDef<kTavOpId##Name> {                                                                      \
        static constexpr bool kDescribed = false;                                                                      \
        static constexpr TavOpSizeRule kSize = sizeRule;                                                               \
        static constexpr uint32_t kParamCount = 0;                                                                     \
        static constexpr const TavOpParamInfo* kParams = nullptr;                                                      \
    }

// Area definitions. A new area adds its header here.
#include "ops/Devices.h"
#include "ops/General.h"
#include "ops/MacroControl.h"
#include "ops/UpstreamKey.h"
#include "ops/DownstreamKey.h"
#include "ops/MediaPlayer.h"
#include "ops/Transition.h"
#include "ops/Tessara.h"
#include "ops/AudioMixer.h"
#include "ops/AudioVeltrix.h"
