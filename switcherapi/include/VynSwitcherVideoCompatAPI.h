// Earlier layouts of the video interfaces, kept for callers built against earlier releases.
// Each keeps its slot order: the IUnknown trio, its operations as listed here, then the two
// destructor slots. Never reorder or insert. Operation lists are X(name, params, args) macros so
// the declarations and the adapters that serve them cannot drift apart.
#pragma once

#include "VynSwitcherAPI.h"

#ifndef VYN_DECLARE_OLD_OP
// Each operation arrives as three macro arguments, and this one uses only the first two. X(GetTie,
// (bool* tie), (tie)) becomes a pure virtual GetTie (bool* tie) returning HRESULT. The parentheses
// around params serve twice: they form the declaration's parameter list, and they keep the commas
// inside, so (uint32_t propertyId, bool value) still counts as one macro argument. The args group
// is the same list without types, ready to be put after a method name as a call. It must name the
// parameters in the same order as params. A definition made before this header is included takes
// precedence over this one.
#define VYN_DECLARE_OLD_OP(name, params, args) virtual HRESULT STDMETHODCALLTYPE name params = 0;
#endif

// OPS is the name of a list macro, passed without parentheses so that it is not expanded until the
// body applies it to VYN_DECLARE_OLD_OP. Methods take their vtable slots in declaration order, so
// the list's order is the binary layout. The destructor has to stay below OPS: declared above it,
// its slots would come first and shift each operation. Being protected, it also stops a caller
// from deleting through the interface pointer, which leaves Release as the way to give an object
// up. The expansion already ends in a semicolon, so uses of this macro carry none.
#define VYN_DECLARE_OLD_INTERFACE(Name, OPS)                                                                  \
    class Name : public IUnknown {                                                                            \
    public:                                                                                                   \
        OPS(VYN_DECLARE_OLD_OP)                                                                               \
                                                                                                              \
    protected:                                                                                                \
        virtual ~Name() {}                                                                                    \
    };

// ---------------------------------------------------------------------------------------------
// Old callback interfaces whose shape changed: one Notify(code) after the IUnknown trio.

VYN_DECLARE_SIMPLE_CALLBACK(IVynSwitcherInputCallback_v6_5_1)
VYN_DECLARE_SIMPLE_CALLBACK(IVynSwitcherInputTessaraCallback_v7_5_2)
VYN_DECLARE_SIMPLE_CALLBACK(IVynSwitcherMixEffectBlockCallback_v7_5)

// Property ids of the v7_5 mix-effect block property bag; its callback receives them as codes.
enum : uint32_t {
    // These numbers are a binary contract. A caller built earlier has them compiled in, so
    // changing a string here makes that caller ask for an id that nothing recognises, with no
    // compile error. The enum is unscoped with a fixed uint32_t type, so a value passes directly
    // as the propertyId argument of the bag operations and as a callback code without a cast. Each
    // string must stay unique within this enum, because the number is all that tells one property
    // from another.
    kVynMixEffectBlockPropertyProgramInput_v7_5 = VynFourCC("pgip"),
    kVynMixEffectBlockPropertyPreviewInput_v7_5 = VynFourCC("pvip"),
    kVynMixEffectBlockPropertyPreviewLive_v7_5 = VynFourCC("pvlv"),
    // An id on its own does not say which accessor it belongs with, and the compiler cannot check
    // it: each operation of the bag takes a plain uint32_t. Passing a flag's id to GetInt compiles
    // just as well as passing it to GetFlag.
    kVynMixEffectBlockPropertyPreviewTransition_v7_5 = VynFourCC("pvts"),
    // Three ids here have names that are easy to mix up: InTransition ("iits"),
    // FadeToBlackInTransition ("ftbt") and InFadeToBlack ("iifb"). They are separate properties
    // with separate codes, so code that maps ids needs its own case for each one.
    kVynMixEffectBlockPropertyInTransition_v7_5 = VynFourCC("iits"),
    kVynMixEffectBlockPropertyTransitionPosition_v7_5 = VynFourCC("tsps"),
    // This code differs from the fade-to-black counterpart "ffrm" in its first letter only. Mixing
    // the two up still compiles and still names an existing property, so the mistake would show
    // only as a wrong count at run time.
    kVynMixEffectBlockPropertyTransitionFramesRemaining_v7_5 = VynFourCC("tfrm"),
    kVynMixEffectBlockPropertyFadeToBlackRate_v7_5 = VynFourCC("ftbr"),
    kVynMixEffectBlockPropertyFadeToBlackFullyBlack_v7_5 = VynFourCC("ftbb"),
    kVynMixEffectBlockPropertyFadeToBlackInTransition_v7_5 = VynFourCC("ftbt"),
    // This is the fade-to-black count, kept apart from the "tfrm" count of the ordinary
    // transition. A caller following both has to query two ids and handle two callback codes.
    kVynMixEffectBlockPropertyFadeToBlackFramesRemaining_v7_5 = VynFourCC("ffrm"),
    kVynMixEffectBlockPropertyInFadeToBlack_v7_5 = VynFourCC("iifb"),
    // The v7_5 block has no mask operation of its own, so this id is the way to ask for the mask
    // there. Other old layouts expose theirs as a method, such as GetInputAvailabilityMask in the
    // v4_1_3 downstream keyer.
    kVynMixEffectBlockPropertyInputAvailabilityMask_v7_5 = VynFourCC("iavm"),
};

// Property ids of the v6_5_1 input property bag (also its callback's codes).
enum : uint32_t {
    // The v6_5_1 input has no method per property: beside its callbacks and GetInputId it offers
    // only the bag, so state is reached through these ids. The v6_8 layout has a named operation
    // for each of them, for instance IsProgramTallied for this one, which gives a direct mapping
    // between the two. ResetNames in v6_8 has no counterpart here, neither an id nor an operation.
    kVynInputPropertyProgramTallied_v6_5_1 = VynFourCC("ipgt"),
    kVynInputPropertyPreviewTallied_v6_5_1 = VynFourCC("iprt"),
    // In v6_8 this property has a getter and no setter, whereas the current port type just below
    // has both. The bag's signatures cannot express that difference, since its setters accept any
    // id.
    kVynInputPropertyAvailableExternalPortTypes_v6_5_1 = VynFourCC("aept"),
    kVynInputPropertyCurrentExternalPortType_v6_5_1 = VynFourCC("cept"),
    // The v6_8 counterpart is GetInputAvailability, which writes a uint32_t. The bag has no 32-bit
    // accessor, so an integer of this kind has to be widened to int64_t on the way out, and
    // narrowed again wherever it is handed to a 32-bit operation.
    kVynInputPropertyAvailability_v6_5_1 = VynFourCC("avlb"),
    // This is the port type that v6_8 reads with GetPortType, not the external port type that can
    // be set there. "prtp" and "cept" must therefore not be treated as two spellings of one
    // property.
    kVynInputPropertyPortType_v6_5_1 = VynFourCC("prtp"),
    // The two names are the string-valued entries: v6_8 passes them as CFStringRef, the value type
    // that SetString and GetString carry. The other ids in this enum correspond to bool or
    // uint32_t operations there.
    kVynInputPropertyShortName_v6_5_1 = VynFourCC("shnm"),
    kVynInputPropertyLongName_v6_5_1 = VynFourCC("lgnm"),
};

// Multiview layouts before v8_1_2.
enum : uint32_t {
    // These are alternatives to compare for equality, not bits to combine; the codes differ only
    // in their last letter. They travel through GetLayout and SetLayout as plain uint32_t, and
    // those two operations have the same signature in the v6_8, v7_5_2 and v8_1_2 multiviews. The
    // compiler therefore cannot notice a layout value from one release being handed to an
    // interface of another, so any translation has to be done by value.
    kVynMultiViewLayoutProgramBottom_v7_5_2 = VynFourCC("mvpb"),
    kVynMultiViewLayoutProgramRight_v7_5_2 = VynFourCC("mvpr"),
    kVynMultiViewLayoutProgramLeft_v7_5_2 = VynFourCC("mvpl"),
    kVynMultiViewLayoutProgramTop_v7_5_2 = VynFourCC("mvpt"),
};

// The bag holds eight slots: a setter and a getter for each of bool, int64_t, double and
// CFStringRef. The setter comes first in each pair, while the keyer lists below put the getter
// first. Tidying the order to match would make an old caller's GetFlag land on SetFlag. The bag
// also starts at a different slot in each user. Counting the IUnknown trio as 0 to 2, SetFlag is
// slot 5 in the v6_5_1 input, after two callback operations, and slot 6 in the v7_5 mix-effect
// block, after CreateIterator and the same two.
#define VYN_OLD_PROPERTY_BAG(X)                                                                               \
    X(SetFlag, (uint32_t propertyId, bool value), (propertyId, value))                                        \
    X(GetFlag, (uint32_t propertyId, bool* value), (propertyId, value))                                       \
    X(SetInt, (uint32_t propertyId, int64_t value), (propertyId, value))                                      \
    X(GetInt, (uint32_t propertyId, int64_t * value), (propertyId, value))                                    \
    X(SetFloat, (uint32_t propertyId, double value), (propertyId, value))                                     \
    X(GetFloat, (uint32_t propertyId, double* value), (propertyId, value))                                    \
    X(SetString, (uint32_t propertyId, CFStringRef value), (propertyId, value))                               \
    X(GetString, (uint32_t propertyId, CFStringRef * value), (propertyId, value))

// The callback type is a parameter because the interfaces using this pair register different
// callback types. Macro parameters are case-sensitive, so Callback is replaced by the type while
// callback in lower case survives as the argument name; giving both the same spelling would break
// the declaration. As it takes two arguments, this macro cannot be handed to
// VYN_DECLARE_OLD_INTERFACE directly and has to sit inside a list that takes only X. Its place
// varies: last in the keyer lists, first in the v6_5_1 input and second in the mix-effect block.
#define VYN_OLD_CALLBACKS(X, Callback)                                                                        \
    X(AddCallback, (Callback * callback), (callback))                                                         \
    X(RemoveCallback, (Callback * callback), (callback))

// This is one operation for whichever iterator the caller wants: iid names the interface, and the
// result comes back through an untyped pointer, so the compiler cannot check that the two agree.
// It is a fragment of its own because its position differs: it opens the v7_5 mix-effect block
// list but closes the Tessara lists, after their callbacks.
#define VYN_OLD_ITERATOR(X) X(CreateIterator, (REFIID iid, LPVOID * iterator), (iid, iterator))

// ---------------------------------------------------------------------------------------------
// Downstream keyers

#define VYN_DSK_OPS_INPUTS(X)                                                                                 \
    X(GetInputCut, (int64_t * input), (input))                                                                \
    X(SetInputCut, (int64_t input), (input))                                                                  \
    X(GetInputFill, (int64_t * input), (input))                                                               \
    X(SetInputFill, (int64_t input), (input))
// Here the cut mask comes before the fill mask. The DVE transition lists need the opposite order
// and so have their own VYN_TDVE_OPS_MASKS. The two fragments hold the same names with the same
// signatures, so swapping one for the other would compile and then give old callers the wrong
// mask. This fragment is shared by the v8_0 downstream keyer, the v7_5_2 Tessara input and the
// v7_2 upstream keyer, and follows their cut and fill inputs directly. The v4_1_3 layouts of all
// three leave it out.
#define VYN_OPS_TWO_MASKS(X)                                                                                  \
    X(GetCutInputAvailabilityMask, (uint32_t * mask), (mask))                                                 \
    X(GetFillInputAvailabilityMask, (uint32_t * mask), (mask))
// These nine operations are a separate fragment because what comes before them changed. In v4_1_3
// they follow the four input operations directly, so GetTie is slot 7, counting the IUnknown trio
// as 0 to 2. In v8_0 the two mask operations come between, and GetTie is slot 9.
// PerformAutoTransition passes () for both params and args: the empty parentheses are still
// needed, as they become the parameter list of the declaration and the argument list of a call.
#define VYN_DSK_OPS_TIE_TO_TRANSITIONING(X)                                                                   \
    X(GetTie, (bool* tie), (tie))                                                                             \
    X(SetTie, (bool tie), (tie))                                                                              \
    X(GetRate, (uint32_t * frames), (frames))                                                                 \
    X(SetRate, (uint32_t frames), (frames))                                                                   \
    X(GetOnAir, (bool* onAir), (onAir))                                                                       \
    X(SetOnAir, (bool onAir), (onAir))                                                                        \
    X(PerformAutoTransition, (), ())                                                                          \
    X(IsTransitioning, (bool* transitioning), (transitioning))                                                \
    X(IsAutoTransitioning, (bool* autoTransitioning), (autoTransitioning))
// There are eleven operations: the on/off pair, a pair for each of four edges, and ResetMask last.
// The edge operations share one signature, so exchanging top with bottom would compile and go
// unnoticed. The fragment is part of both downstream keyer layouts and both upstream keyer
// layouts, and any insertion would move whatever follows it in all four. The key-frame lists have
// only the eight edge operations, without GetMasked, SetMasked or ResetMask, which is why they
// spell those out instead of using this fragment.
#define VYN_OPS_MASK(X)                                                                                       \
    X(GetMasked, (bool* masked), (masked))                                                                    \
    X(SetMasked, (bool masked), (masked))                                                                     \
    X(GetMaskTop, (double* top), (top))                                                                       \
    X(SetMaskTop, (double top), (top))                                                                        \
    X(GetMaskBottom, (double* bottom), (bottom))                                                              \
    X(SetMaskBottom, (double bottom), (bottom))                                                               \
    X(GetMaskLeft, (double* left), (left))                                                                    \
    X(SetMaskLeft, (double left), (left))                                                                     \
    X(GetMaskRight, (double* right), (right))                                                                 \
    X(SetMaskRight, (double right), (right))                                                                  \
    X(ResetMask, (), ())
// These eight operations are shared well beyond the keyers: the downstream keyer, Tessara and DVE
// transition lists include them, in two layouts each. A change made for one of those interfaces
// would therefore alter six published layouts at once. If one of them ever needs a different set,
// it has to get a fragment of its own, as the masks did.
#define VYN_OPS_LUMA_KEY(X)                                                                                   \
    X(GetPreMultiplied, (bool* preMultiplied), (preMultiplied))                                               \
    X(SetPreMultiplied, (bool preMultiplied), (preMultiplied))                                                \
    X(GetClip, (double* clip), (clip))                                                                        \
    X(SetClip, (double clip), (clip))                                                                         \
    X(GetGain, (double* gain), (gain))                                                                        \
    X(SetGain, (double gain), (gain))                                                                         \
    X(GetInverse, (bool* inverse), (inverse))                                                                 \
    X(SetInverse, (bool inverse), (inverse))
// X is passed on unchanged to the nested fragments, so whatever macro the caller supplies is
// applied to their operations too, in the order written. This block adds twenty slots: one for
// GetFramesRemaining, eight for the luma key and eleven for the mask.
#define VYN_DSK_OPS_REST(X)                                                                                   \
    X(GetFramesRemaining, (uint32_t * frames), (frames))                                                      \
    VYN_OPS_LUMA_KEY(X)                                                                                       \
    VYN_OPS_MASK(X)

// The list comes to 37 operations: 4 inputs, 2 masks, 9 from GetTie to IsAutoTransitioning, 20
// from the rest and 2 for callbacks. Counting the IUnknown trio as 0 to 2, the inputs are slots 3
// to 6, the masks 7 and 8, GetTie 9, GetFramesRemaining 18, AddCallback 38 and RemoveCallback 39.
// When editing any shared fragment, check that these numbers still hold.
#define VYN_DSK_OPS_v8_0(X)                                                                                   \
    VYN_DSK_OPS_INPUTS(X) VYN_OPS_TWO_MASKS(X) VYN_DSK_OPS_TIE_TO_TRANSITIONING(X) VYN_DSK_OPS_REST(X)         \
    VYN_OLD_CALLBACKS(X, IVynSwitcherDownstreamKeyCallback)
// The mask in this name is GetInputAvailabilityMask, the next operation in the full list; the
// GetMasked to ResetMask group is already inside this prefix, through VYN_DSK_OPS_REST. All 33
// operations here also exist in v8_0 with the same names and signatures, though at other slots, so
// they can be forwarded one to one by name. GetInputAvailabilityMask cannot, because v8_0 has
// separate cut and fill masks and no operation of that name.
#define VYN_DSK_OPS_v4_1_3_BEFORE_MASK(X)                                                                     \
    VYN_DSK_OPS_INPUTS(X) VYN_DSK_OPS_TIE_TO_TRANSITIONING(X) VYN_DSK_OPS_REST(X)
// The single availability mask comes late here, after the whole prefix, and not next to the inputs
// as the two masks do in v8_0. With 33 operations before it, it is slot 36, counting the IUnknown
// trio as 0 to 2, and the callback pair takes 37 and 38. Moving it up beside the inputs would
// shift GetTie and everything after it for callers of this layout. The v4_1_3 Tessara list has the
// same operation in yet another place, between its art and border groups.
#define VYN_DSK_OPS_v4_1_3(X)                                                                                 \
    VYN_DSK_OPS_v4_1_3_BEFORE_MASK(X) X(GetInputAvailabilityMask, (uint32_t * mask), (mask))                  \
    VYN_OLD_CALLBACKS(X, IVynSwitcherDownstreamKeyCallback)

// The two layouts become unrelated classes, each derived straight from IUnknown, and a pointer to
// one must never be cast to the other. Slot 7 is GetCutInputAvailabilityMask in v8_0 but GetTie in
// v4_1_3, so a call through the wrong type would run a different method with a pointer of the
// wrong type. Both register the same IVynSwitcherDownstreamKeyCallback, so one callback object
// fits either layout. The list macro is named here without arguments, as VYN_DECLARE_OLD_INTERFACE
// applies it itself.
VYN_DECLARE_OLD_INTERFACE(IVynSwitcherDownstreamKey_v8_0, VYN_DSK_OPS_v8_0)
VYN_DECLARE_OLD_INTERFACE(IVynSwitcherDownstreamKey_v4_1_3, VYN_DSK_OPS_v4_1_3)

// ---------------------------------------------------------------------------------------------
// Inputs

#define VYN_INPUT_OPS_v6_8(X)                                                                                 \
    X(GetPortType, (uint32_t * portType), (portType))                                                         \
    X(GetInputAvailability, (uint32_t * availability), (availability))                                        \
    X(SetShortName, (CFStringRef name), (name))                                                               \
    X(GetShortName, (CFStringRef * name), (name))                                                             \
    X(SetLongName, (CFStringRef name), (name))                                                                \
    X(GetLongName, (CFStringRef * name), (name))                                                              \
    X(ResetNames, (), ())                                                                                     \
    X(IsProgramTallied, (bool* tallied), (tallied))                                                           \
    X(IsPreviewTallied, (bool* tallied), (tallied))                                                           \
    X(GetAvailableExternalPortTypes, (uint32_t * types), (types))                                             \
    X(SetCurrentExternalPortType, (uint32_t type), (type))                                                    \
    X(GetCurrentExternalPortType, (uint32_t * type), (type))                                                  \
    X(GetInputId, (VynSwitcherInputId * id), (id))                                                            \
    VYN_OLD_CALLBACKS(X, IVynSwitcherInputCallback)
#define VYN_INPUT_OPS_v6_5_1(X)                                                                               \
    VYN_OLD_CALLBACKS(X, IVynSwitcherInputCallback_v6_5_1)                                                    \
    VYN_OLD_PROPERTY_BAG(X)                                                                                   \
    X(GetInputId, (VynSwitcherInputId * id), (id))

VYN_DECLARE_OLD_INTERFACE(IVynSwitcherInput_v6_8, VYN_INPUT_OPS_v6_8)
VYN_DECLARE_OLD_INTERFACE(IVynSwitcherInput_v6_5_1, VYN_INPUT_OPS_v6_5_1)

// ---------------------------------------------------------------------------------------------
// Tessara compositor input (the border operations lived on it then)

#define VYN_TESSARA_OPS_ART(X)                                                                                \
    X(GetArtOption, (uint32_t * option), (option))                                                            \
    X(SetArtOption, (uint32_t option), (option))                                                              \
    VYN_OPS_LUMA_KEY(X)
#define VYN_TESSARA_OPS_BORDER(X)                                                                             \
    X(GetBorderEnabled, (bool* enabled), (enabled))                                                           \
    X(SetBorderEnabled, (bool enabled), (enabled))                                                            \
    X(GetBorderBevel, (uint32_t * bevel), (bevel))                                                            \
    X(SetBorderBevel, (uint32_t bevel), (bevel))                                                              \
    X(GetBorderWidthOut, (double* width), (width))                                                            \
    X(SetBorderWidthOut, (double width), (width))                                                             \
    X(GetBorderWidthIn, (double* width), (width))                                                             \
    X(SetBorderWidthIn, (double width), (width))                                                              \
    X(GetBorderSoftnessOut, (double* softness), (softness))                                                   \
    X(SetBorderSoftnessOut, (double softness), (softness))                                                    \
    X(GetBorderSoftnessIn, (double* softness), (softness))                                                    \
    X(SetBorderSoftnessIn, (double softness), (softness))                                                     \
    X(GetBorderBevelSoftness, (double* softness), (softness))                                                 \
    X(SetBorderBevelSoftness, (double softness), (softness))                                                  \
    X(GetBorderBevelPosition, (double* position), (position))                                                 \
    X(SetBorderBevelPosition, (double position), (position))                                                  \
    X(GetBorderHue, (double* degrees), (degrees))                                                             \
    X(SetBorderHue, (double degrees), (degrees))                                                              \
    X(GetBorderSaturation, (double* saturation), (saturation))                                                \
    X(SetBorderSaturation, (double saturation), (saturation))                                                 \
    X(GetBorderLuma, (double* luma), (luma))                                                                  \
    X(SetBorderLuma, (double luma), (luma))                                                                   \
    X(GetBorderLightSourceDirection, (double* degrees), (degrees))                                            \
    X(SetBorderLightSourceDirection, (double degrees), (degrees))                                             \
    X(GetBorderLightSourceAltitude, (double* altitude), (altitude))                                           \
    X(SetBorderLightSourceAltitude, (double altitude), (altitude))
#define VYN_TESSARA_OPS_TAIL(X)                                                                               \
    VYN_OLD_CALLBACKS(X, IVynSwitcherInputTessaraCallback_v7_5_2)                                             \
    VYN_OLD_ITERATOR(X)

#define VYN_TESSARA_OPS_v7_5_2(X)                                                                             \
    VYN_DSK_OPS_INPUTS(X) VYN_OPS_TWO_MASKS(X) VYN_TESSARA_OPS_ART(X) VYN_TESSARA_OPS_BORDER(X)               \
    VYN_TESSARA_OPS_TAIL(X)
#define VYN_TESSARA_OPS_v4_1_3(X)                                                                             \
    VYN_DSK_OPS_INPUTS(X) VYN_TESSARA_OPS_ART(X) X(GetInputAvailabilityMask, (uint32_t * mask), (mask))       \
    VYN_TESSARA_OPS_BORDER(X) VYN_TESSARA_OPS_TAIL(X)

VYN_DECLARE_OLD_INTERFACE(IVynSwitcherInputTessara_v7_5_2, VYN_TESSARA_OPS_v7_5_2)
VYN_DECLARE_OLD_INTERFACE(IVynSwitcherInputTessara_v4_1_3, VYN_TESSARA_OPS_v4_1_3)

// ---------------------------------------------------------------------------------------------
// Upstream keyers

#define VYN_KEY_OPS_TYPE(X)                                                                                   \
    X(GetType, (uint32_t * type), (type))                                                                     \
    X(SetType, (uint32_t type), (type))
#define VYN_KEY_OPS_TAIL(X)                                                                                   \
    X(GetOnAir, (bool* onAir), (onAir))                                                                       \
    X(SetOnAir, (bool onAir), (onAir))                                                                        \
    X(CanBeDVEKey, (bool* canBeDVE), (canBeDVE))                                                              \
    VYN_OPS_MASK(X)                                                                                           \
    X(GetTransitionSelectionMask, (uint32_t * mask), (mask))                                                  \
    VYN_OLD_CALLBACKS(X, IVynSwitcherKeyCallback)

#define VYN_KEY_OPS_v7_2(X) VYN_KEY_OPS_TYPE(X) VYN_DSK_OPS_INPUTS(X) VYN_OPS_TWO_MASKS(X) VYN_KEY_OPS_TAIL(X)
#define VYN_KEY_OPS_v4_1_3(X) VYN_KEY_OPS_TYPE(X) VYN_DSK_OPS_INPUTS(X) VYN_KEY_OPS_TAIL(X)

VYN_DECLARE_OLD_INTERFACE(IVynSwitcherKey_v7_2, VYN_KEY_OPS_v7_2)
VYN_DECLARE_OLD_INTERFACE(IVynSwitcherKey_v4_1_3, VYN_KEY_OPS_v4_1_3)

// ---------------------------------------------------------------------------------------------
// Fly key frames and fly parameters

#define VYN_FLY_OPS_SIZE_TO_ROTATION(X)                                                                       \
    X(GetSizeX, (double* multiplier), (multiplier))                                                           \
    X(SetSizeX, (double multiplier), (multiplier))                                                            \
    X(GetSizeY, (double* multiplier), (multiplier))                                                           \
    X(SetSizeY, (double multiplier), (multiplier))                                                            \
    X(GetPositionX, (double* offset), (offset))                                                               \
    X(SetPositionX, (double offset), (offset))                                                                \
    X(GetPositionY, (double* offset), (offset))                                                               \
    X(SetPositionY, (double offset), (offset))                                                                \
    X(GetRotation, (double* degrees), (degrees))                                                              \
    X(SetRotation, (double degrees), (degrees))
#define VYN_FLY_OPS_CAN_ROTATE(X) X(GetCanRotate, (bool* canRotate), (canRotate))
#define VYN_KEY_FRAME_OPS_REST(X)                                                                             \
    X(GetBorderWidthOut, (double* width), (width))                                                            \
    X(SetBorderWidthOut, (double width), (width))                                                             \
    X(GetBorderWidthIn, (double* width), (width))                                                             \
    X(SetBorderWidthIn, (double width), (width))                                                              \
    X(GetBorderSoftnessOut, (double* softness), (softness))                                                   \
    X(SetBorderSoftnessOut, (double softness), (softness))                                                    \
    X(GetBorderSoftnessIn, (double* softness), (softness))                                                    \
    X(SetBorderSoftnessIn, (double softness), (softness))                                                     \
    X(GetBorderBevelSoftness, (double* softness), (softness))                                                 \
    X(SetBorderBevelSoftness, (double softness), (softness))                                                  \
    X(GetBorderBevelPosition, (double* position), (position))                                                 \
    X(SetBorderBevelPosition, (double position), (position))                                                  \
    X(GetBorderOpacity, (double* opacity), (opacity))                                                         \
    X(SetBorderOpacity, (double opacity), (opacity))                                                          \
    X(GetBorderHue, (double* degrees), (degrees))                                                             \
    X(SetBorderHue, (double degrees), (degrees))                                                              \
    X(GetBorderSaturation, (double* saturation), (saturation))                                                \
    X(SetBorderSaturation, (double saturation), (saturation))                                                 \
    X(GetBorderLuma, (double* luma), (luma))                                                                  \
    X(SetBorderLuma, (double luma), (luma))                                                                   \
    X(GetBorderLightSourceDirection, (double* degrees), (degrees))                                            \
    X(SetBorderLightSourceDirection, (double degrees), (degrees))                                             \
    X(GetBorderLightSourceAltitude, (double* altitude), (altitude))                                           \
    X(SetBorderLightSourceAltitude, (double altitude), (altitude))                                            \
    X(GetMaskTop, (double* top), (top))                                                                       \
    X(SetMaskTop, (double top), (top))                                                                        \
    X(GetMaskBottom, (double* bottom), (bottom))                                                              \
    X(SetMaskBottom, (double bottom), (bottom))                                                               \
    X(GetMaskLeft, (double* left), (left))                                                                    \
    X(SetMaskLeft, (double left), (left))                                                                     \
    X(GetMaskRight, (double* right), (right))                                                                 \
    X(SetMaskRight, (double right), (right))                                                                  \
    VYN_OLD_CALLBACKS(X, IVynSwitcherKeyFlyKeyFrameParametersCallback)

#define VYN_KEY_FRAME_OPS_v6_9(X) VYN_FLY_OPS_SIZE_TO_ROTATION(X) VYN_FLY_OPS_CAN_ROTATE(X) VYN_KEY_FRAME_OPS_REST(X)
#define VYN_KEY_FRAME_OPS_v6_7(X) VYN_FLY_OPS_SIZE_TO_ROTATION(X) VYN_KEY_FRAME_OPS_REST(X)

VYN_DECLARE_OLD_INTERFACE(IVynSwitcherKeyFlyKeyFrameParameters_v6_9, VYN_KEY_FRAME_OPS_v6_9)
VYN_DECLARE_OLD_INTERFACE(IVynSwitcherKeyFlyKeyFrameParameters_v6_7, VYN_KEY_FRAME_OPS_v6_7)

#define VYN_FLY_OPS_HEAD(X)                                                                                   \
    X(GetFly, (bool* fly), (fly))                                                                             \
    X(SetFly, (bool fly), (fly))                                                                              \
    X(GetCanFly, (bool* canFly), (canFly))                                                                    \
    X(GetRate, (uint32_t * frames), (frames))                                                                 \
    X(SetRate, (uint32_t frames), (frames))                                                                   \
    VYN_FLY_OPS_SIZE_TO_ROTATION(X)
#define VYN_FLY_OPS_RESETS_TO_STORE(X)                                                                        \
    X(ResetRotation, (), ())                                                                                  \
    X(ResetDVE, (), ())                                                                                       \
    X(ResetDVEFull, (), ())                                                                                   \
    X(IsKeyFrameStored, (uint32_t keyFrame, bool* stored), (keyFrame, stored))                                \
    X(StoreAsKeyFrame, (uint32_t keyFrame), (keyFrame))
#define VYN_FLY_OPS_CLEAR(X) X(ClearKeyFrame, (uint32_t keyFrame), (keyFrame))
#define VYN_FLY_OPS_RUN(X)                                                                                    \
    X(RunToKeyFrame, (uint32_t keyFrame), (keyFrame))                                                         \
    X(IsAtKeyFrames, (uint32_t * keyFrames), (keyFrames))
#define VYN_FLY_OPS_TAIL(X)                                                                                   \
    X(IsRunning, (bool* running, uint32_t* keyFrame), (running, keyFrame))                                    \
    VYN_OLD_CALLBACKS(X, IVynSwitcherKeyFlyParametersCallback)

#define VYN_FLY_OPS_v6_9_BEFORE_KEY_FRAME(X)                                                                  \
    VYN_FLY_OPS_HEAD(X) VYN_FLY_OPS_CAN_ROTATE(X) VYN_FLY_OPS_RESETS_TO_STORE(X) VYN_FLY_OPS_CLEAR(X)         \
    VYN_FLY_OPS_RUN(X)
#define VYN_FLY_OPS_v6_7_BEFORE_KEY_FRAME(X)                                                                  \
    VYN_FLY_OPS_HEAD(X) VYN_FLY_OPS_RESETS_TO_STORE(X) VYN_FLY_OPS_CLEAR(X) VYN_FLY_OPS_RUN(X)
#define VYN_FLY_OPS_v6_9(X)                                                                                   \
    VYN_FLY_OPS_v6_9_BEFORE_KEY_FRAME(X)                                                                      \
    X(GetKeyFrameParameters, (uint32_t keyFrame, IVynSwitcherKeyFlyKeyFrameParameters_v6_9 * *parameters),    \
      (keyFrame, parameters))                                                                                 \
    VYN_FLY_OPS_TAIL(X)
#define VYN_FLY_OPS_v6_7(X)                                                                                   \
    VYN_FLY_OPS_v6_7_BEFORE_KEY_FRAME(X)                                                                      \
    X(GetKeyFrameParameters, (uint32_t keyFrame, IVynSwitcherKeyFlyKeyFrameParameters_v6_7 * *parameters),    \
      (keyFrame, parameters))                                                                                 \
    VYN_FLY_OPS_TAIL(X)
#define VYN_FLY_OPS_v3_5(X)                                                                                   \
    VYN_FLY_OPS_HEAD(X) VYN_FLY_OPS_RESETS_TO_STORE(X) VYN_FLY_OPS_RUN(X) VYN_FLY_OPS_TAIL(X)

VYN_DECLARE_OLD_INTERFACE(IVynSwitcherKeyFlyParameters_v6_9, VYN_FLY_OPS_v6_9)
VYN_DECLARE_OLD_INTERFACE(IVynSwitcherKeyFlyParameters_v6_7, VYN_FLY_OPS_v6_7)
VYN_DECLARE_OLD_INTERFACE(IVynSwitcherKeyFlyParameters_v3_5, VYN_FLY_OPS_v3_5)

// ---------------------------------------------------------------------------------------------
// Mix-effect block (a property bag then)

#define VYN_MEB_OPS_v7_5(X)                                                                                   \
    VYN_OLD_ITERATOR(X)                                                                                       \
    VYN_OLD_CALLBACKS(X, IVynSwitcherMixEffectBlockCallback_v7_5)                                             \
    VYN_OLD_PROPERTY_BAG(X)                                                                                   \
    X(PerformAutoTransition, (), ())                                                                          \
    X(PerformCut, (), ())                                                                                     \
    X(PerformFadeToBlack, (), ())

VYN_DECLARE_OLD_INTERFACE(IVynSwitcherMixEffectBlock_v7_5, VYN_MEB_OPS_v7_5)

// ---------------------------------------------------------------------------------------------
// Multiviews

#define VYN_MV_OPS_LAYOUT(X)                                                                                  \
    X(GetLayout, (uint32_t * layout), (layout))                                                               \
    X(SetLayout, (uint32_t layout), (layout))
#define VYN_MV_OPS_WINDOWS(X)                                                                                 \
    X(GetWindowInput, (uint32_t window, int64_t* input), (window, input))                                     \
    X(SetWindowInput, (uint32_t window, int64_t input), (window, input))                                      \
    X(GetWindowCount, (uint32_t * count), (count))                                                            \
    X(GetInputAvailabilityMask, (uint32_t * mask), (mask))                                                    \
    X(CanRouteInputs, (bool* canRoute), (canRoute))
#define VYN_MV_OPS_VU(X)                                                                                      \
    X(SupportsVuMeters, (bool* supported), (supported))                                                       \
    X(CurrentInputSupportsVuMeter, (uint32_t window, bool* supported), (window, supported))                   \
    X(GetVuMeterEnabled, (uint32_t window, bool* enabled), (window, enabled))                                 \
    X(SetVuMeterEnabled, (uint32_t window, bool enabled), (window, enabled))                                  \
    X(GetVuMeterOpacity, (double* opacity), (opacity))                                                        \
    X(SetVuMeterOpacity, (double opacity), (opacity))                                                         \
    X(CanToggleSafeAreaEnabled, (bool* canToggle), (canToggle))
#define VYN_MV_OPS_SAFE_AREA_PER_WINDOW(X)                                                                    \
    X(CurrentInputSupportsSafeArea, (uint32_t window, bool* supported), (window, supported))                  \
    X(GetSafeAreaEnabled, (uint32_t window, bool* enabled), (window, enabled))                                \
    X(SetSafeAreaEnabled, (uint32_t window, bool enabled), (window, enabled))
#define VYN_MV_OPS_SAFE_AREA_ONE_FLAG(X)                                                                      \
    X(GetSafeAreaEnabled, (bool* enabled), (enabled))                                                         \
    X(SetSafeAreaEnabled, (bool enabled), (enabled))
#define VYN_MV_OPS_SWAP(X)                                                                                    \
    X(SupportsProgramPreviewSwap, (bool* supported), (supported))                                             \
    X(GetProgramPreviewSwapped, (bool* swapped), (swapped))                                                   \
    X(SetProgramPreviewSwapped, (bool swapped), (swapped))
#define VYN_MV_OPS_CALLBACKS(X) VYN_OLD_CALLBACKS(X, IVynSwitcherMultiViewCallback)

#define VYN_MV_OPS_v8_1_2(X)                                                                                  \
    VYN_MV_OPS_LAYOUT(X) X(SupportsQuadrantLayout, (bool* supported), (supported)) VYN_MV_OPS_WINDOWS(X)      \
    VYN_MV_OPS_VU(X) VYN_MV_OPS_SAFE_AREA_PER_WINDOW(X) VYN_MV_OPS_SWAP(X) VYN_MV_OPS_CALLBACKS(X)
#define VYN_MV_OPS_v7_5_2(X)                                                                                  \
    VYN_MV_OPS_LAYOUT(X) VYN_MV_OPS_WINDOWS(X) VYN_MV_OPS_VU(X) VYN_MV_OPS_SAFE_AREA_ONE_FLAG(X)              \
    VYN_MV_OPS_SWAP(X) VYN_MV_OPS_CALLBACKS(X)
#define VYN_MV_OPS_v6_8(X) VYN_MV_OPS_LAYOUT(X) VYN_MV_OPS_WINDOWS(X) VYN_MV_OPS_CALLBACKS(X)

VYN_DECLARE_OLD_INTERFACE(IVynSwitcherMultiView_v8_1_2, VYN_MV_OPS_v8_1_2)
VYN_DECLARE_OLD_INTERFACE(IVynSwitcherMultiView_v7_5_2, VYN_MV_OPS_v7_5_2)
VYN_DECLARE_OLD_INTERFACE(IVynSwitcherMultiView_v6_8, VYN_MV_OPS_v6_8)

// ---------------------------------------------------------------------------------------------
// DVE transition parameters

#define VYN_TDVE_OPS_HEAD(X)                                                                                  \
    X(GetRate, (uint32_t * frames), (frames))                                                                 \
    X(SetRate, (uint32_t frames), (frames))                                                                   \
    X(GetLogoRate, (uint32_t * frames), (frames))                                                             \
    X(SetLogoRate, (uint32_t frames), (frames))                                                               \
    X(GetReverse, (bool* reverse), (reverse))                                                                 \
    X(SetReverse, (bool reverse), (reverse))                                                                  \
    X(GetFlipFlop, (bool* flipFlop), (flipFlop))                                                              \
    X(SetFlipFlop, (bool flipFlop), (flipFlop))                                                               \
    X(GetStyle, (uint32_t * style), (style))                                                                  \
    X(SetStyle, (uint32_t style), (style))                                                                    \
    X(GetInputFill, (int64_t * input), (input))                                                               \
    X(SetInputFill, (int64_t input), (input))                                                                 \
    X(GetInputCut, (int64_t * input), (input))                                                                \
    X(SetInputCut, (int64_t input), (input))
#define VYN_TDVE_OPS_MASKS(X)                                                                                 \
    X(GetFillInputAvailabilityMask, (uint32_t * mask), (mask))                                                \
    X(GetCutInputAvailabilityMask, (uint32_t * mask), (mask))
#define VYN_TDVE_OPS_TAIL(X)                                                                                  \
    X(GetEnableKey, (bool* enabled), (enabled))                                                               \
    X(SetEnableKey, (bool enabled), (enabled))                                                                \
    VYN_OPS_LUMA_KEY(X)                                                                                       \
    VYN_OLD_CALLBACKS(X, IVynSwitcherTransitionDVEParametersCallback)

#define VYN_TDVE_OPS_v6_7(X) VYN_TDVE_OPS_HEAD(X) VYN_TDVE_OPS_MASKS(X) VYN_TDVE_OPS_TAIL(X)
#define VYN_TDVE_OPS_v4_1_3(X) VYN_TDVE_OPS_HEAD(X) VYN_TDVE_OPS_TAIL(X)

VYN_DECLARE_OLD_INTERFACE(IVynSwitcherTransitionDVEParameters_v6_7, VYN_TDVE_OPS_v6_7)
VYN_DECLARE_OLD_INTERFACE(IVynSwitcherTransitionDVEParameters_v4_1_3, VYN_TDVE_OPS_v4_1_3)
