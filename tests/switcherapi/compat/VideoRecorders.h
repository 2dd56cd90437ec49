// Recording stand-ins for the current video objects: every operation records its name and
// answers with a settable result; outs receive settable values; callbacks are kept with a
// reference while registered.
#pragma once

#include "CVynSwitcherVideoAdapters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

namespace compat_test {

// The top bit is set, so as an HRESULT this is negative and counts as a failure. A recorder left
// at its default result therefore stores no callback in AddCallback and hands out no key frame in
// GetKeyFrameParameters.
constexpr HRESULT kMarker = static_cast<HRESULT>(0x80000123);

struct Recorder {
    // The log is reached through a pointer so that two recorders can write into one sequence. The
    // recorder that owns the vector must outlive the others that point at it.
    std::vector<std::string>* log = &ownLog;
    std::vector<std::string> ownLog;
    std::string prefix;
    HRESULT result = kMarker;
    uint32_t u32 = 0;
    int64_t i64 = 0;
    bool flag = false;
    double dbl = 0;
    // Starts at 1 for the test's own reference, so a value of 1 at the end means that every
    // reference taken was given back.
    int refs = 1;
    // What the last setter received.
    uint32_t setU32 = 0;
    int64_t setI64 = 0;
    bool setFlag = false;
    double setDouble = 0;
    // Borrowed: the string is not retained, so it may be read only while the caller still holds
    // it.
    CFStringRef setString = nullptr;
    // One reference is held per entry. A callback added twice is listed twice and needs two
    // removals.
    std::vector<IUnknown*> subscribers;
    // Holds no references. A pointer is noted here even when the removal is refused or the
    // callback was not subscribed.
    std::vector<IUnknown*> removed;
    bool refuseRemoval = false;

    // Gives back the references of callbacks that were not removed, so those callbacks must still
    // be alive when the recorder is destroyed.
    ~Recorder()
    {
        for (IUnknown* s : subscribers)
            s->Release();
    }

    // Picks the action from the exact static type of the argument: a pointer to a plain value is
    // an out and gets the settable value, a plain value is an input and is stored. Null outs are
    // skipped. Types without a branch are ignored.
    template <class T> void FillOne(T v)
    {
        if constexpr (std::is_same_v<T, uint32_t*>) {
            if (v)
                *v = u32;
        } else if constexpr (std::is_same_v<T, int64_t*>) {
            if (v)
                *v = i64;
        } else if constexpr (std::is_same_v<T, bool*>) {
            if (v)
                *v = flag;
        } else if constexpr (std::is_same_v<T, double*>) {
            if (v)
                *v = dbl;
        } else if constexpr (std::is_same_v<T, CFStringRef*>) {
            // There is no settable string, so string outs receive null and the caller has nothing
            // to release.
            if (v)
                *v = nullptr;
        } else if constexpr (std::is_same_v<T, CFStringRef>) {
            // This case must come before the general pointer branch: CFStringRef points to an
            // opaque struct, and is_base_of needs a complete class.
            setString = v;
        } else if constexpr (std::is_same_v<T, uint32_t>) {
            setU32 = v;
        } else if constexpr (std::is_same_v<T, int64_t>) {
            setI64 = v;
        } else if constexpr (std::is_same_v<T, bool>) {
            setFlag = v;
        } else if constexpr (std::is_same_v<T, double>) {
            setDouble = v;
        } else if constexpr (std::is_pointer_v<T>) {
            // Keeps pointers to interfaces, which are the callbacks. An out for an interface is a
            // pointer to a pointer, so it does not match and stays unwritten.
            if constexpr (std::is_class_v<std::remove_pointer_t<T>>)
                if constexpr (std::is_base_of_v<IUnknown, std::remove_pointer_t<T>>)
                    lastCallback = v;
        }
    }
    // Runs from left to right and accepts an empty list, as in Fill() for PerformCut. With two
    // inputs of one type the last one wins.
    template <class... A> void Fill(A... a) { (FillOne(a), ...); }

    HRESULT Finish(const char* name)
    {
        // Taken and cleared at once, so that a callback passed to one operation cannot be mistaken
        // for an argument of the next.
        IUnknown* cb = lastCallback;
        lastCallback = nullptr;
        log->push_back(prefix + name);
        const std::string op = name;
        // As with a real object, a failed AddCallback keeps nothing: the reference is taken only
        // when the settable result is a success.
        if (op == "AddCallback" && cb && result >= 0) {
            cb->AddRef();
            subscribers.push_back(cb);
        } else if (op == "RemoveCallback" && cb) {
            removed.push_back(cb);
            auto it = std::find(subscribers.begin(), subscribers.end(), cb);
            // Leaves the subscription and its reference in place, so the callback still gets
            // notifications after the refusal.
            if (refuseRemoval)
                return E_INVALIDARG;
            // A known callback is removed with S_OK whatever `result` says. An unknown one falls
            // through and gets `result`.
            if (it != subscribers.end()) {
                subscribers.erase(it);
                cb->Release();
                return S_OK;
            }
        }
        return result;
    }
    // Returned by reference so that a check can clear it between operations. For a recorder with a
    // redirected log, this clears the shared one.
    std::vector<std::string>& calls() { return *log; }

    // Notifies every subscriber with its one-argument Notify.
    template <class Callback> void NotifyAll(uint32_t event)
    {
        // Iterates over a copy because a callback may add or remove subscribers from inside
        // Notify, which would invalidate iterators of the live vector.
        std::vector<IUnknown*> copy = subscribers;
        // The cast is unchecked: every subscriber must have been registered as this Callback type.
        for (IUnknown* s : copy)
            static_cast<Callback*>(s)->Notify(event);
    }

private:
    IUnknown* lastCallback = nullptr;
};

// `params` and `args` arrive with their parentheses, so `Fill args` becomes a call: (PerformCut,
// (), ()) turns into Fill() followed by Finish("PerformCut").
#define VYN_RECORD(name, params, args)                                                                        \
    HRESULT STDMETHODCALLTYPE name params override                                                            \
    {                                                                                                         \
        Fill args;                                                                                            \
        return Finish(#name);                                                                                 \
    }

// QueryInterface answers IUnknown and the current id with the object; counting is `refs`.
template <class Iface> struct RecordingObject : Iface, Recorder {
    explicit RecordingObject(const CFUUIDBytes& iid) : mIid(iid) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, LPVOID* out) override
    {
        // Logged before any check, so failed lookups and null outs show up among the calls as
        // well.
        log->push_back(prefix + "QueryInterface");
        if (!out)
            return E_POINTER;
        // Matches only mIid. Other ids go to Extra, and if that returns null too, the out is
        // cleared and E_NOINTERFACE returned.
        if (VynIsEqualIID(iid, mIid)) {
            AddRef();
            *out = static_cast<Iface*>(this);
            return S_OK;
        }
        // Extra returns a borrowed pointer; the reference the caller receives is added here, on
        // the extra object's own count.
        if (IUnknown* extra = Extra(iid)) {
            extra->AddRef();
            *out = extra;
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // The count is only observed: reaching zero destroys nothing, because the recorder's lifetime
    // belongs to whoever declared it.
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    ULONG STDMETHODCALLTYPE Release() override { return --refs; }
    virtual IUnknown* Extra(REFIID) { return nullptr; }

private:
    // Kept as a reference, so the id passed to the constructor must outlive the object.
    const CFUUIDBytes& mIid;
};

// The operation list macro supplies most overrides and the lines after it add the rest. Slots come
// from the interface, so the order of the VYN_RECORD lines does not matter, but an operation left
// out makes the class abstract.
struct RecMultiView : RecordingObject<IVynSwitcherMultiView> {
    RecMultiView() : RecordingObject(IID_IVynSwitcherMultiView) {}
    VYN_MV_OPS_v8_1_2(VYN_RECORD)
    VYN_RECORD(CanChangeLayout, (bool* canChange), (canChange))
    VYN_RECORD(CanAdjustVuMeterOpacity, (bool* canAdjust), (canAdjust))
};

struct RecDownstreamKey : RecordingObject<IVynSwitcherDownstreamKey> {
    RecDownstreamKey() : RecordingObject(IID_IVynSwitcherDownstreamKey) {}
    VYN_DSK_OPS_v8_0(VYN_RECORD)
    VYN_RECORD(PerformAutoTransitionInDirection, (bool towardsOnAir), (towardsOnAir))
    VYN_RECORD(IsTransitionTowardsOnAir, (bool* towardsOnAir), (towardsOnAir))
};

struct RecInput : RecordingObject<IVynSwitcherInput> {
    RecInput() : RecordingObject(IID_IVynSwitcherInput) {}
    VYN_INPUT_OPS_v6_8(VYN_RECORD)
    VYN_RECORD(AreNamesDefault, (bool* isDefault), (isDefault))
};

// The prefix tells border operations from those of the tessara object when both write to one log.
struct RecBorder : RecordingObject<IVynSwitcherTessaraBorder> {
    RecBorder() : RecordingObject(IID_IVynSwitcherTessaraBorder) { prefix = "Border."; }
    VYN_TESSARA_OPS_BORDER(VYN_RECORD)
    VYN_OLD_CALLBACKS(VYN_RECORD, IVynSwitcherTessaraBorderCallback)
};

struct RecTessara : RecordingObject<IVynSwitcherInputTessara> {
    // Both objects log into one vector, so a check sees their calls in the order they happened and
    // can count them together.
    RecTessara() : RecordingObject(IID_IVynSwitcherInputTessara) { border.log = log; }
    VYN_DSK_OPS_INPUTS(VYN_RECORD)
    VYN_OPS_TWO_MASKS(VYN_RECORD)
    VYN_TESSARA_OPS_ART(VYN_RECORD)
    VYN_RECORD(SupportsBorder, (bool* supported), (supported))
    VYN_OLD_CALLBACKS(VYN_RECORD, IVynSwitcherInputTessaraCallback)
    VYN_OLD_ITERATOR(VYN_RECORD)
    IUnknown* Extra(REFIID iid) override
    {
        return hasBorder && VynIsEqualIID(iid, IID_IVynSwitcherTessaraBorder)
                   ? static_cast<IVynSwitcherTessaraBorder*>(&border)
                   : nullptr;
    }
    RecBorder border;
    // Set to false to act as an object without a border: the lookup then ends in E_NOINTERFACE.
    bool hasBorder = true;
};

struct RecKey : RecordingObject<IVynSwitcherKey> {
    RecKey() : RecordingObject(IID_IVynSwitcherKey) {}
    VYN_KEY_OPS_v7_2(VYN_RECORD)
    VYN_RECORD(DoesSupportAdvancedChroma, (bool* supported), (supported))
};

struct RecKeyFrame : RecordingObject<IVynSwitcherKeyFlyKeyFrameParameters> {
    RecKeyFrame() : RecordingObject(IID_IVynSwitcherKeyFlyKeyFrameParameters), adapters(this) {}
    VYN_KEY_FRAME_OPS_v6_9(VYN_RECORD)
    VYN_RECORD(GetCanScaleUp, (bool* canScaleUp), (canScaleUp))
    IUnknown* Extra(REFIID iid) override { return adapters.Find(iid); }
    VynKeyFrameAdapters adapters;
};

struct RecFly : RecordingObject<IVynSwitcherKeyFlyParameters> {
    RecFly() : RecordingObject(IID_IVynSwitcherKeyFlyParameters) {}
    VYN_FLY_OPS_v6_9_BEFORE_KEY_FRAME(VYN_RECORD)
    VYN_FLY_OPS_TAIL(VYN_RECORD)
    VYN_RECORD(GetCanScaleUp, (bool* canScaleUp), (canScaleUp))
    HRESULT STDMETHODCALLTYPE GetKeyFrameParameters(uint32_t keyFrame, IVynSwitcherKeyFlyKeyFrameParameters** out) override
    {
        // Written by hand because Fill does not write interface outs. The name is logged and the
        // index stored even when the call then fails.
        log->push_back("GetKeyFrameParameters");
        setU32 = keyFrame;
        if (result < 0)
            return result;
        // Every index yields the same frame object, with one reference added for the caller. Use
        // setU32 to see which index was asked for.
        frame.AddRef();
        *out = &frame;
        return result;
    }
    RecKeyFrame frame;
};

// Getters with the same out type share one settable value: with `flag` true, GetPreviewLive and
// GetInTransition both answer true.
struct RecBlock : RecordingObject<IVynSwitcherMixEffectBlock> {
    RecBlock() : RecordingObject(IID_IVynSwitcherMixEffectBlock) {}
    VYN_RECORD(GetProgramInput, (VynSwitcherInputId * input), (input))
    VYN_RECORD(SetProgramInput, (VynSwitcherInputId input), (input))
    VYN_RECORD(GetPreviewInput, (VynSwitcherInputId * input), (input))
    VYN_RECORD(SetPreviewInput, (VynSwitcherInputId input), (input))
    VYN_RECORD(GetPreviewLive, (bool* live), (live))
    VYN_RECORD(GetPreviewTransition, (bool* on), (on))
    VYN_RECORD(SetPreviewTransition, (bool on), (on))
    VYN_RECORD(PerformAutoTransition, (), ())
    VYN_RECORD(PerformCut, (), ())
    VYN_RECORD(GetInTransition, (bool* inTransition), (inTransition))
    VYN_RECORD(GetTransitionPosition, (double* position), (position))
    VYN_RECORD(SetTransitionPosition, (double position), (position))
    VYN_RECORD(GetTransitionFramesRemaining, (uint32_t * frames), (frames))
    VYN_RECORD(PerformFadeToBlack, (), ())
    VYN_RECORD(GetFadeToBlackRate, (uint32_t * frames), (frames))
    VYN_RECORD(SetFadeToBlackRate, (uint32_t frames), (frames))
    VYN_RECORD(GetFadeToBlackFramesRemaining, (uint32_t * frames), (frames))
    VYN_RECORD(GetFadeToBlackFullyBlack, (bool* fullyBlack), (fullyBlack))
    VYN_RECORD(SetFadeToBlackFullyBlack, (bool fullyBlack), (fullyBlack))
    VYN_RECORD(GetInFadeToBlack, (bool* inFadeToBlack), (inFadeToBlack))
    VYN_RECORD(GetFadeToBlackInTransition, (bool* inTransition), (inTransition))
    VYN_RECORD(GetInputAvailabilityMask, (uint32_t * mask), (mask))
    VYN_OLD_ITERATOR(VYN_RECORD)
    VYN_OLD_CALLBACKS(VYN_RECORD, IVynSwitcherMixEffectBlockCallback)
};

// GetSupportedStyles writes only the first element of `styles`, from u32, and stores `count` in
// setU32.
struct RecTransitionDVE : RecordingObject<IVynSwitcherTransitionDVEParameters> {
    RecTransitionDVE() : RecordingObject(IID_IVynSwitcherTransitionDVEParameters) {}
    VYN_TDVE_OPS_v6_7(VYN_RECORD)
    VYN_RECORD(DoesSupportStyle, (uint32_t style, bool* supported), (style, supported))
    VYN_RECORD(GetNumSupportedStyles, (uint32_t * count), (count))
    VYN_RECORD(GetSupportedStyles, (uint32_t * styles, uint32_t count), (styles, count))
};

// Calls any interface operation with zeroed arguments (null pointers for interface arguments).
template <class T> struct Zero {
    static T Get() { return T{}; }
};
template <class T> struct Zero<T*> {
    static T* Get()
    {
        // Callbacks and strings point to classes or const data and become null. Other pointers are
        // outs and get real storage, so an operation that writes without checking still works.
        if constexpr (std::is_class_v<T> || std::is_const_v<T>) {
            return nullptr;
        } else {
            // One static per type: two outs of the same type share it, and it keeps what an
            // earlier call wrote.
            static T storage{};
            return &storage;
        }
    }
};
template <class I, class... A> HRESULT CallZeroed(I* object, HRESULT (STDMETHODCALLTYPE I::*op)(A...))
{
    return (object->*op)(Zero<A>::Get()...);
}

// Slot order: Itanium ABI member pointers carry 1 + the slot's byte offset in the vtable.

template <class M> size_t Slot(M member)
{
    // Mirrors the two words of a member function pointer, which the language gives no direct way
    // to read.
    struct {
        uintptr_t ptr;
        ptrdiff_t adj;
    } raw;
    static_assert(sizeof(M) == sizeof(raw), "Itanium member pointer");
    std::memcpy(&raw, &member, sizeof raw);
    // With 8-byte pointers, a stored value of 25 is 1 + 24, which gives slot 3. This holds for
    // virtual functions only.
    return (raw.ptr - 1) / sizeof(void*);
}

template <class I> void ExpectSlots(const char* name, std::initializer_list<size_t> slots)
{
    // Slots 0 to 2 belong to QueryInterface, AddRef and Release, so an interface's own operations
    // start at 3.
    size_t i = 3;
    for (size_t s : slots)
        EXPECT_EQ(s, i++) << name << " op " << (i - 4);
}

} // namespace compat_test
