// Public interfaces of the video switching objects: mix-effect blocks, their transition settings,
// inputs with their auxiliary-output and colour-generator faces. Included by VynSwitcherAPI.h
// (after its iterator macros); include that header, not this one.
// The order of the operations is part of the binary interface: never reorder or insert.
#pragma once

#include <CoreFoundation/CFPlugInCOM.h>
#include <CoreFoundation/CoreFoundation.h>

#include <cstdint>

// Lays down, as abstract COM-style classes, how a caller reads, changes and watches mix-effect
// blocks, transition settings, inputs and the stored fly key frames of a keyer. Values travel out
// through pointer arguments because the return value is taken by the HRESULT. Changes come back
// through callbacks whose Notify carries only an event number, so a listener calls the matching
// getter for the new value. Input ids tie the objects together: the id read from an input is what
// the program, preview, dip, border, fill, cut and auxiliary setters take. The id typedef repeats
// the one in VynSwitcherTypes.h, which C++ permits only while both name the same type.
typedef int64_t VynSwitcherInputId;

// Only the names are needed at this point, because the iterator declarations below mention these
// classes before any full definition is required. The three are unrelated types to the compiler,
// so a pointer to one does not convert to a pointer to another.
class IVynSwitcherKey;
class IVynSwitcherKey_v4_1_3;
class IVynSwitcherKey_v7_2;

// One iterator type per key interface, so code that walks keys of one interface version gets
// pointers of exactly that version. The macro has to be defined before this line is reached, and
// the key classes have to be declared before it names them.
VYN_DECLARE_ITERATOR(IVynSwitcherKeyIterator, IVynSwitcherKey)
VYN_DECLARE_ITERATOR(IVynSwitcherKeyIterator_v4_1_3, IVynSwitcherKey_v4_1_3)
VYN_DECLARE_ITERATOR(IVynSwitcherKeyIterator_v7_2, IVynSwitcherKey_v7_2)

#define VYN_DECLARE_SIMPLE_CALLBACK(Name)                                                                      \
    class Name : public IUnknown {                                                                             \
    public:                                                                                                    \
        virtual HRESULT STDMETHODCALLTYPE Notify(uint32_t eventType) = 0;                                      \
                                                                                                               \
    protected:                                                                                                 \
        virtual ~Name() {}                                                                                     \
    };

VYN_DECLARE_SIMPLE_CALLBACK(IVynSwitcherMixEffectBlockCallback)
VYN_DECLARE_SIMPLE_CALLBACK(IVynSwitcherTransitionParametersCallback)
VYN_DECLARE_SIMPLE_CALLBACK(IVynSwitcherTransitionMixParametersCallback)
VYN_DECLARE_SIMPLE_CALLBACK(IVynSwitcherTransitionDipParametersCallback)
VYN_DECLARE_SIMPLE_CALLBACK(IVynSwitcherTransitionWipeParametersCallback)
VYN_DECLARE_SIMPLE_CALLBACK(IVynSwitcherTransitionDVEParametersCallback)
VYN_DECLARE_SIMPLE_CALLBACK(IVynSwitcherTransitionStingerParametersCallback)
VYN_DECLARE_SIMPLE_CALLBACK(IVynSwitcherInputCallback)
VYN_DECLARE_SIMPLE_CALLBACK(IVynSwitcherInputAuxCallback)
VYN_DECLARE_SIMPLE_CALLBACK(IVynSwitcherInputColorCallback)

class IVynSwitcherMixEffectBlock : public IUnknown {
public:
    // A failed call can only be told from the HRESULT, so check it before using the id. The id is
    // a signed 64-bit number and needs a variable of that width; a 32-bit one does not match the
    // pointer type.
    virtual HRESULT STDMETHODCALLTYPE GetProgramInput(VynSwitcherInputId* input) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetProgramInput(VynSwitcherInputId input) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetPreviewInput(VynSwitcherInputId* input) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetPreviewInput(VynSwitcherInputId input) = 0;
    // Preview live has a getter and a change event but no setter, so a caller can observe it and
    // not set it directly.
    virtual HRESULT STDMETHODCALLTYPE GetPreviewLive(bool* live) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetPreviewTransition(bool* on) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetPreviewTransition(bool on) = 0;
    virtual HRESULT STDMETHODCALLTYPE PerformAutoTransition() = 0;
    virtual HRESULT STDMETHODCALLTYPE PerformCut() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetInTransition(bool* inTransition) = 0;
    // Position is a double while the frames remaining are a whole number. They are separate
    // readings with separate change events, so two calls in a row may describe slightly different
    // moments of a running transition.
    virtual HRESULT STDMETHODCALLTYPE GetTransitionPosition(double* position) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetTransitionPosition(double position) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetTransitionFramesRemaining(uint32_t* frames) = 0;
    virtual HRESULT STDMETHODCALLTYPE PerformFadeToBlack() = 0;
    // The rate is the settable length and GetFadeToBlackFramesRemaining is the read-only
    // remainder, both counted in frames. The time they stand for depends on the video mode: 50
    // frames last 2 seconds at 25 frames per second but 1 second at 50.
    virtual HRESULT STDMETHODCALLTYPE GetFadeToBlackRate(uint32_t* frames) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetFadeToBlackRate(uint32_t frames) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetFadeToBlackFramesRemaining(uint32_t* frames) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetFadeToBlackFullyBlack(bool* fullyBlack) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetFadeToBlackFullyBlack(bool fullyBlack) = 0;
    // This flag and GetFadeToBlackInTransition are two distinct states with their own change
    // events, "ifbC" and "fbtC". Fully black is a third one, "fbbC". Do not derive one from
    // another; read the one that is needed.
    virtual HRESULT STDMETHODCALLTYPE GetInFadeToBlack(bool* inFadeToBlack) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetFadeToBlackInTransition(bool* inTransition) = 0;
    // The mask uses the kVynInputAvailability bits, the same set that describes an input in
    // IVynSwitcherInput::GetInputAvailability, so the two can be compared with a bitwise AND. An
    // input with 1 + 4 = 5 shares bit 1 with a mask of 1, while an input with 4 alone gives 0. It
    // is the one getter of this class without a change event in the list below.
    virtual HRESULT STDMETHODCALLTYPE GetInputAvailabilityMask(uint32_t* mask) = 0;
    // The result is untyped, so the compiler cannot check that the pointer variable fits the iid.
    // Pass the id of IVynSwitcherKeyIterator together with an IVynSwitcherKeyIterator pointer, and
    // likewise for the versioned iterators; a mismatch would call through the wrong table of
    // operations. By COM convention the caller owns the returned reference and gives it up with
    // Release.
    virtual HRESULT STDMETHODCALLTYPE CreateIterator(REFIID iid, LPVOID* iterator) = 0;
    // The callback type belongs to this class alone. Although the callback classes made by the
    // macro look alike, they are unrelated types, so one listener object that watches several
    // kinds of object has to implement several of them.
    virtual HRESULT STDMETHODCALLTYPE AddCallback(IVynSwitcherMixEffectBlockCallback* callback) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveCallback(IVynSwitcherMixEffectBlockCallback* callback) = 0;

protected:
    // Being protected, the destructor makes a delete through an interface pointer fail to compile,
    // which leaves Release as the way to give up an object. It is also virtual and so takes its
    // place in the table of operations, after those declared above it; moving it up would shift
    // them.
    virtual ~IVynSwitcherMixEffectBlock() {}
};

// Keeps two sets of values apart: the style and selection of the transition in effect, which can
// only be read, and those chosen for the next one, which can also be set. The style is a single
// four-character code, whereas the selection is a sum of bits.
class IVynSwitcherTransitionParameters : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE GetTransitionStyle(uint32_t* style) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetNextTransitionStyle(uint32_t* style) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetNextTransitionStyle(uint32_t style) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetTransitionSelection(uint32_t* selection) = 0;
    // The setter stands before its getter here, unlike the style pair above. Swapping them to
    // match would exchange their places in the table, and callers already built would then reach
    // the wrong operation.
    virtual HRESULT STDMETHODCALLTYPE SetNextTransitionSelection(uint32_t selection) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetNextTransitionSelection(uint32_t* selection) = 0;
    virtual HRESULT STDMETHODCALLTYPE AddCallback(IVynSwitcherTransitionParametersCallback* callback) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveCallback(IVynSwitcherTransitionParametersCallback* callback) = 0;

protected:
    virtual ~IVynSwitcherTransitionParameters() {}
};

// Has the same first two operations as the dip, wipe and DVE settings but no base class in common
// with them beyond IUnknown, so a rate cannot be set through one shared pointer type.
class IVynSwitcherTransitionMixParameters : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE GetRate(uint32_t* frames) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetRate(uint32_t frames) = 0;
    virtual HRESULT STDMETHODCALLTYPE AddCallback(IVynSwitcherTransitionMixParametersCallback* callback) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveCallback(IVynSwitcherTransitionMixParametersCallback* callback) = 0;

protected:
    virtual ~IVynSwitcherTransitionMixParameters() {}
};

class IVynSwitcherTransitionDipParameters : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE GetRate(uint32_t* frames) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetRate(uint32_t frames) = 0;
    // Takes an input id, not an availability bit or an index. Both would convert silently to the
    // 64-bit id type, so the compiler does not catch the mix-up.
    virtual HRESULT STDMETHODCALLTYPE GetInputDip(VynSwitcherInputId* input) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetInputDip(VynSwitcherInputId input) = 0;
    virtual HRESULT STDMETHODCALLTYPE AddCallback(IVynSwitcherTransitionDipParametersCallback* callback) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveCallback(IVynSwitcherTransitionDipParametersCallback* callback) = 0;

protected:
    virtual ~IVynSwitcherTransitionDipParameters() {}
};

class IVynSwitcherTransitionWipeParameters : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE GetRate(uint32_t* frames) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetRate(uint32_t frames) = 0;
    // The pattern is passed as a plain uint32_t, and VynSwitcherPatternStyle is only another name
    // for that type. A code from a different group, such as a transition style, therefore compiles
    // without a warning.
    virtual HRESULT STDMETHODCALLTYPE GetPattern(uint32_t* pattern) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetPattern(uint32_t pattern) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetBorderSize(double* size) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetBorderSize(double size) = 0;
    // The border is filled from an input, named by its id, while its size is a separate value.
    // Changing both takes two calls, and a listener may be told in between.
    virtual HRESULT STDMETHODCALLTYPE GetInputBorder(VynSwitcherInputId* input) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetInputBorder(VynSwitcherInputId input) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetSymmetry(double* symmetry) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetSymmetry(double symmetry) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetSoftness(double* softness) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetSoftness(double softness) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetHorizontalOffset(double* offset) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetHorizontalOffset(double offset) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetVerticalOffset(double* offset) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetVerticalOffset(double offset) = 0;
    // Reverse and flip-flop are two independent flags, so all four combinations can be expressed;
    // setting one does not imply a value for the other.
    virtual HRESULT STDMETHODCALLTYPE GetReverse(bool* reverse) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetReverse(bool reverse) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetFlipFlop(bool* flipFlop) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetFlipFlop(bool flipFlop) = 0;
    virtual HRESULT STDMETHODCALLTYPE AddCallback(IVynSwitcherTransitionWipeParametersCallback* callback) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveCallback(IVynSwitcherTransitionWipeParametersCallback* callback) = 0;

protected:
    virtual ~IVynSwitcherTransitionWipeParameters() {}
};

// Unlike the other transition settings, this one has no single rate. Its timing is spread over
// preroll, clip duration, trigger point and mix rate, all in frames.
class IVynSwitcherTransitionStingerParameters : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE GetSource(uint32_t* source) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetSource(uint32_t source) = 0;
    // Pre-multiplied, clip, gain and inverse have the same signatures and order as in the DVE
    // settings, but they are separate values of a separate interface and sit at other places in
    // the table.
    virtual HRESULT STDMETHODCALLTYPE GetPreMultiplied(bool* preMultiplied) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetPreMultiplied(bool preMultiplied) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetClip(double* clip) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetClip(double clip) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetGain(double* gain) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetGain(double gain) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetInverse(bool* inverse) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetInverse(bool inverse) = 0;
    // The four timing values are set one call at a time. When several change together, the object
    // passes through mixed states, such as a new clip duration with the old trigger point, so the
    // order of the calls can matter if the values depend on each other.
    virtual HRESULT STDMETHODCALLTYPE GetPreroll(uint32_t* frames) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetPreroll(uint32_t frames) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetClipDuration(uint32_t* frames) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetClipDuration(uint32_t frames) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetTriggerPoint(uint32_t* frames) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetTriggerPoint(uint32_t frames) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetMixRate(uint32_t* frames) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetMixRate(uint32_t frames) = 0;
    virtual HRESULT STDMETHODCALLTYPE AddCallback(IVynSwitcherTransitionStingerParametersCallback* callback) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveCallback(IVynSwitcherTransitionStingerParametersCallback* callback) = 0;

protected:
    virtual ~IVynSwitcherTransitionStingerParameters() {}
};

class IVynSwitcherTransitionDVEParameters : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE GetRate(uint32_t* frames) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetRate(uint32_t frames) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetLogoRate(uint32_t* frames) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetLogoRate(uint32_t frames) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetReverse(bool* reverse) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetReverse(bool reverse) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetFlipFlop(bool* flipFlop) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetFlipFlop(bool flipFlop) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetStyle(uint32_t* style) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetStyle(uint32_t style) = 0;
    // The answer is in the bool and the HRESULT only tells whether the question could be asked.
    // Testing the HRESULT alone would take "not supported" for "supported".
    virtual HRESULT STDMETHODCALLTYPE DoesSupportStyle(uint32_t style, bool* supported) = 0;
    // Call this first to size the array for GetSupportedStyles. With a count of 3 the caller
    // provides room for 3 values of 4 bytes, 12 bytes in all.
    virtual HRESULT STDMETHODCALLTYPE GetNumSupportedStyles(uint32_t* count) = 0;
    // The caller owns the array, and count is a number of elements, not bytes. Passing 12 for an
    // array of 3 styles would claim four times the room there is.
    virtual HRESULT STDMETHODCALLTYPE GetSupportedStyles(uint32_t* styles, uint32_t count) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetInputFill(VynSwitcherInputId* input) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetInputFill(VynSwitcherInputId input) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetInputCut(VynSwitcherInputId* input) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetInputCut(VynSwitcherInputId input) = 0;
    // Fill and cut have a mask each, so an input that suits one need not suit the other. Check a
    // candidate against the mask of the setter it is meant for.
    virtual HRESULT STDMETHODCALLTYPE GetFillInputAvailabilityMask(uint32_t* mask) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCutInputAvailabilityMask(uint32_t* mask) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetEnableKey(bool* enabled) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetEnableKey(bool enabled) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetPreMultiplied(bool* preMultiplied) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetPreMultiplied(bool preMultiplied) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetClip(double* clip) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetClip(double clip) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetGain(double* gain) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetGain(double gain) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetInverse(bool* inverse) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetInverse(bool inverse) = 0;
    virtual HRESULT STDMETHODCALLTYPE AddCallback(IVynSwitcherTransitionDVEParametersCallback* callback) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveCallback(IVynSwitcherTransitionDVEParametersCallback* callback) = 0;

protected:
    virtual ~IVynSwitcherTransitionDVEParameters() {}
};

class IVynSwitcherInput : public IUnknown {
public:
    // The port type is a fixed property with no setter here. It is distinct from the external port
    // type further down, which can be chosen from those available.
    virtual HRESULT STDMETHODCALLTYPE GetPortType(uint32_t* portType) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetInputAvailability(uint32_t* availability) = 0;
    // For both names the setter comes before the getter, the reverse of most pairs in this header;
    // keep it so. CFStringRef is a plain counted reference without a C++ destructor, so nothing
    // releases a string when the variable goes out of scope.
    virtual HRESULT STDMETHODCALLTYPE SetShortName(CFStringRef name) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetShortName(CFStringRef* name) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetLongName(CFStringRef name) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetLongName(CFStringRef* name) = 0;
    // One flag and one reset cover the short and the long name together; there is no operation
    // that resets just one of them.
    virtual HRESULT STDMETHODCALLTYPE AreNamesDefault(bool* isDefault) = 0;
    virtual HRESULT STDMETHODCALLTYPE ResetNames() = 0;
    virtual HRESULT STDMETHODCALLTYPE IsProgramTallied(bool* tallied) = 0;
    virtual HRESULT STDMETHODCALLTYPE IsPreviewTallied(bool* tallied) = 0;
    // The result is a bit set, so test a type with AND instead of comparing for equality. If bits
    // 1 and 4 are set the value is 5, and 5 & 4 gives 4, which means that type is offered, though
    // 5 == 4 is false.
    virtual HRESULT STDMETHODCALLTYPE GetAvailableExternalPortTypes(uint32_t* types) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetCurrentExternalPortType(uint32_t type) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCurrentExternalPortType(uint32_t* type) = 0;
    // This id is what the setters of the other interfaces take to refer to the input, so callers
    // keep the id and not a position in a list.
    virtual HRESULT STDMETHODCALLTYPE GetInputId(VynSwitcherInputId* id) = 0;
    virtual HRESULT STDMETHODCALLTYPE AddCallback(IVynSwitcherInputCallback* callback) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveCallback(IVynSwitcherInputCallback* callback) = 0;

protected:
    virtual ~IVynSwitcherInput() {}
};

class IVynSwitcherInputAux : public IUnknown {
public:
    // The source is the id of the input sent to this output. The mask below it plays the same part
    // as the one of the mix-effect block when inputs are filtered for selection.
    virtual HRESULT STDMETHODCALLTYPE GetInputSource(VynSwitcherInputId* input) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetInputSource(VynSwitcherInputId input) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetInputAvailabilityMask(uint32_t* mask) = 0;
    virtual HRESULT STDMETHODCALLTYPE AddCallback(IVynSwitcherInputAuxCallback* callback) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveCallback(IVynSwitcherInputAuxCallback* callback) = 0;

protected:
    virtual ~IVynSwitcherInputAux() {}
};

class IVynSwitcherInputColor : public IUnknown {
public:
    // A colour is held as three separate numbers, of which the hue is in degrees. Changing a whole
    // colour takes three calls, and intermediate colours may be seen until the last one is done.
    virtual HRESULT STDMETHODCALLTYPE GetHue(double* degrees) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetHue(double degrees) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetSaturation(double* saturation) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetSaturation(double saturation) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetLuma(double* luma) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetLuma(double luma) = 0;
    virtual HRESULT STDMETHODCALLTYPE AddCallback(IVynSwitcherInputColorCallback* callback) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveCallback(IVynSwitcherInputColorCallback* callback) = 0;

protected:
    virtual ~IVynSwitcherInputColor() {}
};

// The stored values of fly key frame A or B, reached through the fly parameters of a keyer.
VYN_DECLARE_SIMPLE_CALLBACK(IVynSwitcherKeyFlyKeyFrameParametersCallback)

class IVynSwitcherKeyFlyKeyFrameParameters : public IUnknown {
public:
    // The size is a multiplier for each axis, so 1.0 keeps the size and 0.5 halves it. Keeping the
    // proportions means giving both axes the same value in two calls.
    virtual HRESULT STDMETHODCALLTYPE GetSizeX(double* multiplier) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetSizeX(double multiplier) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetSizeY(double* multiplier) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetSizeY(double multiplier) = 0;
    // Read-only ability flag: look at it before asking for a multiplier above 1.0. GetCanRotate
    // has the same role for SetRotation.
    virtual HRESULT STDMETHODCALLTYPE GetCanScaleUp(bool* canScaleUp) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetPositionX(double* offset) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetPositionX(double offset) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetPositionY(double* offset) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetPositionY(double offset) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRotation(double* degrees) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetRotation(double degrees) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCanRotate(bool* canRotate) = 0;
    // Outer and inner border have their own width and softness, while opacity, colour and light
    // source are given once for the whole border.
    virtual HRESULT STDMETHODCALLTYPE GetBorderWidthOut(double* width) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetBorderWidthOut(double width) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetBorderWidthIn(double* width) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetBorderWidthIn(double width) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetBorderSoftnessOut(double* softness) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetBorderSoftnessOut(double softness) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetBorderSoftnessIn(double* softness) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetBorderSoftnessIn(double softness) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetBorderBevelSoftness(double* softness) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetBorderBevelSoftness(double softness) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetBorderBevelPosition(double* position) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetBorderBevelPosition(double position) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetBorderOpacity(double* opacity) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetBorderOpacity(double opacity) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetBorderHue(double* degrees) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetBorderHue(double degrees) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetBorderSaturation(double* saturation) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetBorderSaturation(double saturation) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetBorderLuma(double* luma) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetBorderLuma(double luma) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetBorderLightSourceDirection(double* degrees) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetBorderLightSourceDirection(double degrees) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetBorderLightSourceAltitude(double* altitude) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetBorderLightSourceAltitude(double altitude) = 0;
    // The mask is four separate edges, not a position and a size, so moving it without resizing
    // means changing two opposite edges by the same amount.
    virtual HRESULT STDMETHODCALLTYPE GetMaskTop(double* top) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetMaskTop(double top) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetMaskBottom(double* bottom) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetMaskBottom(double bottom) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetMaskLeft(double* left) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetMaskLeft(double left) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetMaskRight(double* right) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetMaskRight(double right) = 0;
    virtual HRESULT STDMETHODCALLTYPE AddCallback(IVynSwitcherKeyFlyKeyFrameParametersCallback* callback) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveCallback(IVynSwitcherKeyFlyKeyFrameParametersCallback* callback) = 0;

protected:
    virtual ~IVynSwitcherKeyFlyKeyFrameParameters() {}
};

// Codes of the video objects.
enum : uint32_t {
    // IVynSwitcherMixEffectBlockCallback
    kVynMixEffectBlockEventProgramInputChanged = 0x70676943,        // "pgiC"
    // The first letter sits in the highest byte: "p" 0x70, "v" 0x76, "i" 0x69, "C" 0x43. On a
    // little-endian machine the bytes lie in memory as 43 69 76 70, so compare the numbers and not
    // the raw bytes. The event codes here all end in "C", which keeps them apart from the
    // lower-case style and key codes.
    kVynMixEffectBlockEventPreviewInputChanged = 0x70766943,        // "pviC"
    kVynMixEffectBlockEventPreviewLiveChanged = 0x70766C43,         // "pvlC"
    kVynMixEffectBlockEventPreviewTransitionChanged = 0x70767443,   // "pvtC"
    kVynMixEffectBlockEventInTransitionChanged = 0x69697443,        // "iitC"
    kVynMixEffectBlockEventTransitionPositionChanged = 0x74737043,  // "tspC"
    kVynMixEffectBlockEventTransitionFramesRemainingChanged = 0x74667243, // "tfrC"
    kVynMixEffectBlockEventFadeToBlackRateChanged = 0x66627243,     // "fbrC"
    kVynMixEffectBlockEventInFadeToBlackChanged = 0x69666243,       // "ifbC"
    kVynMixEffectBlockEventFadeToBlackInTransitionChanged = 0x66627443, // "fbtC"
    kVynMixEffectBlockEventFadeToBlackFullyBlackChanged = 0x66626243,   // "fbbC"
    kVynMixEffectBlockEventFadeToBlackFramesRemainingChanged = 0x66667243, // "ffrC"
    // Transition styles
    kVynTransitionStyleMix = 0x6D697878,     // "mixx"
    // Names of three letters repeat the last one to fill the four bytes, as in "mixx", "dipp" and
    // "dvee".
    kVynTransitionStyleDip = 0x64697070,     // "dipp"
    kVynTransitionStyleWipe = 0x77697065,    // "wipe"
    // Has the same value as kVynKeyTypeDVE, so the number alone does not tell a transition style
    // from a key type; only the operation it came from does. A switch that listed both would not
    // compile because of the duplicate case.
    kVynTransitionStyleDVE = 0x64766565,     // "dvee"
    kVynTransitionStyleStinger = 0x73746E67, // "stng"
    // Transition selection bits
    kVynTransitionSelectionBackground = 1,
    // Key n is 1 << n, with the background at bit 0. Values are added to select several layers:
    // background, key 1 and key 3 give 1 + 2 + 8 = 11.
    kVynTransitionSelectionKey1 = 2,
    kVynTransitionSelectionKey2 = 4,
    kVynTransitionSelectionKey3 = 8,
    kVynTransitionSelectionKey4 = 16,
    // Input availability bits
    kVynInputAvailabilityMixEffectBlock0 = 1,
    kVynInputAvailabilityMixEffectBlock1 = 2,
    kVynInputAvailabilityAuxOutputs = 4,
    kVynInputAvailabilityMultiView = 8,
    kVynInputAvailabilityTessaraArt = 16,
    kVynInputAvailabilityTessaraBoxes = 32,
    kVynInputAvailabilityInputCut = 64,
    // The mix-effect block bits are not consecutive: blocks 0 and 1 are 1 and 2, but blocks 2 and
    // 3 are 128 and 256. Computing 1 << index would give 4 for block 2, which is the bit of the
    // auxiliary outputs, so use the names.
    kVynInputAvailabilityMixEffectBlock2 = 128,
    kVynInputAvailabilityMixEffectBlock3 = 256,
    // Has the same number as kVynFlyKeyFrameB but belongs to another bit set; values from the two
    // sets must not be mixed.
    kVynInputAvailabilityAux1 = 4096,
    kVynInputAvailabilityAux2 = 8192,
    // Key types
    kVynKeyTypeLuma = 0x6C756D61,    // "luma"
    kVynKeyTypeChroma = 0x6368726D,  // "chrm"
    kVynKeyTypePattern = 0x7074726E, // "ptrn"
    kVynKeyTypeDVE = 0x64766565,     // "dvee"
    // Fly key frames (VynSwitcherFlyKeyFrame); infinity position p is 2 << p
    kVynFlyKeyFrameFull = 1,
    // This is position p = 0, since 2 << 0 is 2; p = 1 gives 4 and p = 9 gives 1024.
    kVynFlyKeyFrameInfinityCentreOfKey = 2,
    // Key frame A takes the bit right after position 9. A position of 10 would give 2 << 10 = 2048
    // and be read as key frame A, so p has to stay below 10.
    kVynFlyKeyFrameA = 2048,
    kVynFlyKeyFrameB = 4096,
};
