// The root's view of the feature objects it creates, keeps and routes messages to.
//
// Every feature object (mix-effect block, input and its parts, audio objects, media objects...)
// derives from VynFeature. The root creates them through a chain of factories, one per part of the
// library, each registered when the library loads, so each feature's own class slots in without
// changing the root. Every kind must be claimed by a part: a library in which one is missing
// refuses to hand out its discovery object and to create roots.
#pragma once

#include <CoreFoundation/CFPlugInCOM.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <vector>

class CVynSwitcher;

enum class VynFeatureKind {
    MixEffectBlock,
    DownstreamKey,
    MediaPlayer,
    MultiView,
    SerialPort,
    Quadrel,
    MixMinusOutput,
    AudioMixer,
    VeltrixAudioMixer,
    CameraControl,
    RecordAV,
    StreamRTMP,
    Input,
    InputAux,
    InputColor,
    InputTessara,
    DisplayClock,
    AudioInput,
    VeltrixAudioInput,
    Talkback,
    MediaPool,
    MacroPool,
    MacroControl,
    MfgTest,
    SaveRecall,
    TransferQueue,
};

// What a feature object is created with (the fields its kind uses).
struct VynFeatureArgs {
    CVynSwitcher* root = nullptr;
    class VynFeature* holder = nullptr; // the input of a part, the aux output of a clock, the macro pool
    int64_t index = 0;                  // index, input id, audio input id, talkback kind, recorder id
    uint8_t boxes = 0;                  // Tessara: boxes per compositor
    bool border = false;                // Tessara: has a border
};

class VynFeature {
public:
    explicit VynFeature(const VynFeatureArgs& args) : mRoot(args.root), mHolder(args.holder), mIndex(args.index) {}
    virtual ~VynFeature() = default;
    VynFeature(const VynFeature&) = delete;
    VynFeature& operator=(const VynFeature&) = delete;

    // The object seen through its current interface (handed out by iterators and QueryInterface);
    // tree members forward AddRef and Release to the root.
    virtual IUnknown* GetUnknown() = 0;
    // Whether every state message the object expects for this switcher has arrived.
    virtual bool IsValid() { return true; }
    // A message the root routes to this object (host order, valid only during the call).
    virtual void HandleRoutedAtom(uint32_t code, void* atom) = 0;

    // Mix-effect block: no keyer slot is empty.
    virtual bool AreAllKeysValid() { return true; }
    // Display clock: its properties have arrived.
    virtual bool HasReceivedProperties() { return IsValid(); }
    // Input: its type and part, set once while the initial state arrives (takes ownership of part).
    virtual void InitialiseAsType(uint8_t type, std::unique_ptr<VynFeature> part)
    {
        (void)type;
        mOwnedParts.push_back(std::move(part));
    }
    virtual void SetTallySelection(uint8_t tally) { (void)tally; }
    // Audio input: its level entry of the levels message (valid only during the call), and its
    // mixed-in flag from one entry of the tally message.
    virtual void HandleAudioLevelEntry(const void* levelEntry) { (void)levelEntry; }
    virtual void HandleAudioTallyEntry(bool mixedIn) { (void)mixedIn; }
    // Veltrix audio input: one 11-byte entry of the tally message (host order, unaligned).
    virtual void HandleVeltrixAudioTallyEntry(const void* entry) { (void)entry; }
    // Links made while the initial state arrives (no ownership unless stated).
    virtual void SetParent(VynFeature* parent) { (void)parent; }
    virtual void SetAudioInput(VynFeature* audioInput) { (void)audioInput; }
    virtual void SetVeltrixAudioInput(VynFeature* audioInput) { (void)audioInput; }
    virtual void SetMixMinusOutput(VynFeature* output) { (void)output; }
    // Aux output: keeps and owns its display clock.
    virtual void SetDisplayClock(std::unique_ptr<VynFeature> clock) { mOwnedParts.push_back(std::move(clock)); }
    // Identifier (audio input id, Veltrix input id, talkback kind, recorder id); false when the
    // object has none.
    virtual bool GetId(int64_t& id)
    {
        id = mIndex;
        return true;
    }
    // Transfer queue: stops its thread (first step of the root's teardown), and fails what it
    // holds when the connection is gone.
    virtual void StopThreads() {}
    virtual void ConnectionLost() {}
    // Media pool: its clips in index order (fixed once the media-player capabilities were handled).
    virtual size_t GetClipCount() { return 0; }
    virtual VynFeature* GetClip(size_t index)
    {
        (void)index;
        return nullptr;
    }

    CVynSwitcher* GetRoot() const { return mRoot; }
    VynFeature* GetHolder() const { return mHolder; }
    int64_t GetIndex() const { return mIndex; }

protected:
    CVynSwitcher* const mRoot;
    VynFeature* const mHolder;
    const int64_t mIndex;
    std::vector<std::unique_ptr<VynFeature>> mOwnedParts;
};

// Creates one feature object; null when it cannot be allocated or constructed (never throws).
using VynFeatureFactory = std::function<std::unique_ptr<VynFeature>(VynFeatureKind, const VynFeatureArgs&)>;

// A feature library's own kinds: the object (null when it cannot be made), or nullopt for a kind
// that is not the library's.
using VynPartFeature = std::optional<std::unique_ptr<VynFeature>>;
using VynPartFeatureFactory = std::function<VynPartFeature(VynFeatureKind, const VynFeatureArgs&)>;

// Puts a part's factory in front of the chain and records the kinds it makes; kinds it does not
// make go on to the factory that was there before. Call once per part, when the library loads.
void VynChainFeatureFactory(std::initializer_list<VynFeatureKind> kinds, VynPartFeatureFactory part);

// One object through the chain: null when no part makes the kind, or when making it failed or threw.
std::unique_ptr<VynFeature> VynMakeFeature(VynFeatureKind kind, const VynFeatureArgs& args);

// The kinds no part has claimed (the root's own members never count as missing).
std::vector<VynFeatureKind> VynMissingFeatureKinds();
const char* VynFeatureKindName(VynFeatureKind kind);

// Whether every kind is claimed; when not, the missing kinds are named on stderr once.
bool VynFeaturePartsComplete();
