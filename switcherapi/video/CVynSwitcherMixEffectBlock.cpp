/*
 * Implements one mix-effect block of the switcher: its buses, transition, fade to black and
 * keyers. State flows inwards through HandleRoutedAtom, which stores messages in per-message
 * caches, notifies subscribers and forwards the rest to the transition objects or to a keyer.
 * Getters answer from those caches, while setters and commands just send a message through the
 * root, so a new value becomes readable once the matching state message has come back. The
 * transition objects exist from construction, but the keyers appear only when "_MeC" is handled,
 * so that message has to precede any meant for a keyer. The keyer list has its own mutex.
 */
#include "CVynSwitcherMixEffectBlock.h"

#include "CVynSwitcherKey.h"

#include "GenericIterators.h"
#include "VynCommon.h"

#include <new>
#include <stdexcept>

using namespace vyn_video;


namespace {
// Demands the exact size, not a minimum. The handlers read fixed offsets after this test, so a
// shorter message would be read past its end. The first two bytes must be readable, as they hold
// the size.
bool IsSized(const void* atom, uint16_t size) { return Get16(static_cast<const uint8_t*>(atom), 0) == size; }
} // namespace

// Builds the six transition objects whatever the switcher supports; QueryInterface decides later
// which of them a client may see. Keyers are not created here because their number is not known
// yet.
CVynSwitcherMixEffectBlock::CVynSwitcherMixEffectBlock(std::shared_ptr<VynVideoRoot> root, const VynFeatureArgs& args)
    : VynFeature(args), mVideoRoot(std::move(root))
{
    // Tests the member, not the parameter: root was moved from in the initialiser list and is
    // empty by now.
    if (!mVideoRoot)
        throw std::invalid_argument("mix-effect block without a root");
    // The children get a plain pointer to the root. It stays valid because mVideoRoot holds a
    // shared reference for the life of the block, and the destructor drops the children first.
    VynVideoRoot* r = mVideoRoot.get();
    mTransition.reset(new CVynSwitcherTransitionParameters(this, r));
    mMix.reset(new CVynSwitcherTransitionMixParameters(this, r));
    mDip.reset(new CVynSwitcherTransitionDipParameters(this, r));
    mWipe.reset(new CVynSwitcherTransitionWipeParameters(this, r));
    mDVE.reset(new CVynSwitcherTransitionDVEParameters(this, r));
    mStinger.reset(new CVynSwitcherTransitionStingerParameters(this, r));
}

CVynSwitcherMixEffectBlock::~CVynSwitcherMixEffectBlock()
{
    // The children were given raw pointers to this block and to the root, so they go while both
    // still exist. Keyers go first, then the transition objects in the reverse of their
    // construction order.
    mKeys.clear();
    mStinger.reset();
    mDVE.reset();
    mWipe.reset();
    mDip.reset();
    mMix.reset();
    mTransition.reset();
}

HRESULT CVynSwitcherMixEffectBlock::QueryInterface(REFIID iid, LPVOID* out)
{
    if (!out)
        return kNull;
    // One chain picks the object and the shared tail below does the reference counting, so a new
    // interface needs just another branch. A DVE or stinger request on a switcher without that
    // transition fails its own branch and falls on through the chain.
    IUnknown* found = nullptr;
    if (IsIUnknown(iid) || VynIsEqualIID(iid, IID_IVynSwitcherMixEffectBlock))
        found = static_cast<IVynSwitcherMixEffectBlock*>(this);
    else if (VynIsEqualIID(iid, IID_IVynSwitcherTransitionParameters))
        found = mTransition.get();
    else if (VynIsEqualIID(iid, IID_IVynSwitcherTransitionMixParameters))
        found = mMix.get();
    else if (VynIsEqualIID(iid, IID_IVynSwitcherTransitionDipParameters))
        found = mDip.get();
    else if (VynIsEqualIID(iid, IID_IVynSwitcherTransitionWipeParameters))
        found = mWipe.get();
    else if (VynIsEqualIID(iid, IID_IVynSwitcherTransitionDVEParameters) && mVideoRoot->HasDVETransition())
        found = mDVE.get();
    else if (VynIsEqualIID(iid, IID_IVynSwitcherTransitionStingerParameters) && mVideoRoot->HasStingerTransition())
        found = mStinger.get();
    // The older interface versions are served by the adapters of the compatibility layer.
    else if (VynIsEqualIID(iid, IID_IVynSwitcherMixEffectBlock_v7_5))
        found = &mCompat_v7_5;
    else if (mDVE && mVideoRoot->HasDVETransition())
        found = mDVE->FindAdapter(iid);
    // The output is cleared on failure so that a caller who ignores the result does not go on with
    // a stale pointer.
    if (!found) {
        *out = nullptr;
        return kNoInterface;
    }
    // The reference is taken on the object being handed out, which may be a transition object or
    // an adapter and not the block. It belongs to the caller, who has to release it.
    found->AddRef();
    *out = found;
    return kOK;
}

// ---------------------------------------------------------------------------------------------
// Getters

HRESULT CVynSwitcherMixEffectBlock::GetProgramInput(VynSwitcherInputId* input)
{
    if (!input)
        return kNull;
    *input = mProgram.Get(&TyvAtomProgramInputSelection::Get_input_id);
    return kOK;
}
HRESULT CVynSwitcherMixEffectBlock::GetPreviewInput(VynSwitcherInputId* input)
{
    if (!input)
        return kNull;
    *input = mPreview.Get(&TyvAtomPreviewInputSelection::Get_input_id);
    return kOK;
}
// Shares mPreview with GetPreviewInput, since one "PrvI" message carries both the input and the
// live flag.
HRESULT CVynSwitcherMixEffectBlock::GetPreviewLive(bool* live)
{
    if (!live)
        return kNull;
    *live = mPreview.Get(&TyvAtomPreviewInputSelection::Get_preview_live) != 0;
    return kOK;
}
HRESULT CVynSwitcherMixEffectBlock::GetPreviewTransition(bool* on)
{
    if (!on)
        return kNull;
    *on = mPreviewTransition.Get(&TyvAtomTransitionPreviewTrans::Get_enabled) != 0;
    return kOK;
}
HRESULT CVynSwitcherMixEffectBlock::GetInTransition(bool* inTransition)
{
    if (!inTransition)
        return kNull;
    *inTransition = mPosition.Get(&TyvAtomTransitionCurrentPosition::Get_in_transition) != 0;
    return kOK;
}
// The message counts in ten-thousandths, so a stored 2500 is returned as 0.25.
// SetTransitionPosition applies the same factor the other way.
HRESULT CVynSwitcherMixEffectBlock::GetTransitionPosition(double* position)
{
    if (!position)
        return kNull;
    *position = mPosition.Get(&TyvAtomTransitionCurrentPosition::Get_position) / 10000.0;
    return kOK;
}
HRESULT CVynSwitcherMixEffectBlock::GetTransitionFramesRemaining(uint32_t* frames)
{
    if (!frames)
        return kNull;
    *frames = mPosition.Get(&TyvAtomTransitionCurrentPosition::Get_frames_remaining);
    return kOK;
}
HRESULT CVynSwitcherMixEffectBlock::GetFadeToBlackRate(uint32_t* frames)
{
    if (!frames)
        return kNull;
    *frames = mFtbConfig.Get(&TyvAtomFtbConfigParameters::Get_rate);
    return kOK;
}
HRESULT CVynSwitcherMixEffectBlock::GetFadeToBlackFramesRemaining(uint32_t* frames)
{
    if (!frames)
        return kNull;
    *frames = mFtbState.Get(&TyvAtomFtbCurrentState::Get_frames_remaining);
    return kOK;
}
HRESULT CVynSwitcherMixEffectBlock::GetFadeToBlackFullyBlack(bool* fullyBlack)
{
    if (!fullyBlack)
        return kNull;
    *fullyBlack = mFtbState.Get(&TyvAtomFtbCurrentState::Get_fully_black) != 0;
    return kOK;
}
HRESULT CVynSwitcherMixEffectBlock::GetInFadeToBlack(bool* inFadeToBlack)
{
    // True if either byte is non-zero. Both are examined within a single Read, and the "FtbS" case
    // uses the same test to decide on "ifbC"; the two must stay in step, or the event would no
    // longer match what this getter returns.
    if (!inFadeToBlack)
        return kNull;
    *inFadeToBlack = mFtbState.Read([](const uint8_t* p) { return p[9] != 0 || p[10] != 0; });
    return kOK;
}
HRESULT CVynSwitcherMixEffectBlock::GetFadeToBlackInTransition(bool* inTransition)
{
    if (!inTransition)
        return kNull;
    *inTransition = mFtbState.Get(&TyvAtomFtbCurrentState::Get_in_transition) != 0;
    return kOK;
}
HRESULT CVynSwitcherMixEffectBlock::GetInputAvailabilityMask(uint32_t* mask)
{
    if (!mask)
        return kNull;
    // A table is needed because the bits are not consecutive: block 2 has 128, where shifting 1 by
    // the index would give 4.
    static const uint32_t kBits[4] = {1, 2, 128, 256};
    // Guards the four-entry table on both sides, as the index can be negative. On failure *mask
    // keeps its previous content.
    if (mIndex < 0 || mIndex > 3)
        return kFail;
    *mask = kBits[mIndex];
    return kOK;
}

// ---------------------------------------------------------------------------------------------
// Setters and commands

template <class A> HRESULT CVynSwitcherMixEffectBlock::SendBlockCommand()
{
    // Shared by the commands that carry nothing but the block index; the message type A alone
    // determines which action is sent.
    const uint8_t block = GetBlockIndex();
    return Send<A>(mVideoRoot.get(), [&](A* a) { a->Set_me_index(block); });
}

// An unknown input is refused before anything is sent. mProgram is left alone here and changes
// when "PrgI" arrives, so reading the input straight after this call can still give the old one.
HRESULT CVynSwitcherMixEffectBlock::SetProgramInput(VynSwitcherInputId input)
{
    if (!mVideoRoot->IsInputIdValid(input))
        return kInvalid;
    const uint8_t block = GetBlockIndex();
    return Send<TyvAtomChangeProgramInput>(mVideoRoot.get(), [&](TyvAtomChangeProgramInput* a) {
        a->Set_me_index(block);
        a->Set_input_id(uint16_t(input));
    });
}
HRESULT CVynSwitcherMixEffectBlock::SetPreviewInput(VynSwitcherInputId input)
{
    if (!mVideoRoot->IsInputIdValid(input))
        return kInvalid;
    const uint8_t block = GetBlockIndex();
    return Send<TyvAtomChangePreviewInput>(mVideoRoot.get(), [&](TyvAtomChangePreviewInput* a) {
        a->Set_me_index(block);
        a->Set_input_id(uint16_t(input));
    });
}
HRESULT CVynSwitcherMixEffectBlock::SetPreviewTransition(bool on)
{
    const uint8_t block = GetBlockIndex();
    return Send<TyvAtomChangeTransitionPreviewTrans>(mVideoRoot.get(), [&](TyvAtomChangeTransitionPreviewTrans* a) {
        a->Set_me_index(block);
        a->Set_enabled(on ? 1 : 0);
    });
}
HRESULT CVynSwitcherMixEffectBlock::PerformAutoTransition() { return SendBlockCommand<TyvAtomDoTransitionAuto>(); }
HRESULT CVynSwitcherMixEffectBlock::PerformCut() { return SendBlockCommand<TyvAtomDoTransitionCut>(); }
HRESULT CVynSwitcherMixEffectBlock::PerformFadeToBlack() { return SendBlockCommand<TyvAtomDoFtbAuto>(); }

HRESULT CVynSwitcherMixEffectBlock::SetTransitionPosition(double position)
{
    // NaN never reaches the integer conversion; infinities saturate and clamp.
    if (VynIsNaN(position))
        return kInvalid;
    // Scales to ten-thousandths: 0.25 becomes 2500.
    int32_t v = RoundDoubleToInt(position * 10000.0);
    // Out-of-range positions are clamped, not refused: 1.5 gives 15000 and is sent as 10000. This
    // has to come before the uint16_t cast below, where 7.0, scaled to 70000, would otherwise wrap
    // to 4464.
    v = v < 0 ? 0 : (v > 10000 ? 10000 : v);
    const uint8_t block = GetBlockIndex();
    return Send<TyvAtomChangeTransitionPosition>(mVideoRoot.get(), [&](TyvAtomChangeTransitionPosition* a) {
        a->Set_me_index(block);
        a->Set_position(uint16_t(v));
    });
}

HRESULT CVynSwitcherMixEffectBlock::SetFadeToBlackRate(uint32_t frames)
{
    // The rate travels in one byte. Without this check 256 would be cut to 0 and sent as a
    // valid-looking rate.
    if (frames > 255)
        return kInvalid;
    const uint8_t block = GetBlockIndex();
    return Send<TyvAtomChangeFtbParameters>(
        mVideoRoot.get(),
        [&](TyvAtomChangeFtbParameters* a) {
            a->Set_me_index(block);
            a->Set_rate(uint8_t(frames));
        },
        uint8_t(0x01));
}
// Names the wanted state explicitly, so repeating the call asks for the same result.
// PerformFadeToBlack, by contrast, sends no target state.
HRESULT CVynSwitcherMixEffectBlock::SetFadeToBlackFullyBlack(bool fullyBlack)
{
    const uint8_t block = GetBlockIndex();
    return Send<TyvAtomDoFtbCut>(mVideoRoot.get(), [&](TyvAtomDoFtbCut* a) {
        a->Set_me_index(block);
        a->Set_fully_black(fullyBlack ? 1 : 0);
    });
}

// ---------------------------------------------------------------------------------------------
// Keyers

uint32_t CVynSwitcherMixEffectBlock::GetNumKeys()
{
    // The count is 0 until "_MeC" is handled and includes entries whose keyer could not be
    // created, so callers still have to check GetKey for null.
    std::lock_guard<std::mutex> lock(mKeysMutex);
    return static_cast<uint32_t>(mKeys.size());
}

CVynSwitcherKey* CVynSwitcherMixEffectBlock::GetKey(size_t i)
{
    // The list is fixed once "_MeC" was handled; the keyers live as long as the block.
    std::lock_guard<std::mutex> lock(mKeysMutex);
    // Null covers two cases, an index beyond the list and an entry left empty by a failed
    // creation.
    return i < mKeys.size() ? mKeys[i].get() : nullptr;
}

// An empty list counts as valid, so true does not show that the keyers have been created yet.
bool CVynSwitcherMixEffectBlock::AreAllKeysValid()
{
    std::lock_guard<std::mutex> lock(mKeysMutex);
    for (auto& k : mKeys)
        if (!k)
            return false;
    return true;
}

void CVynSwitcherMixEffectBlock::HandleAtomCapabilitiesMEBlock(const void* atom)
{
    // Keyer i gets bit i + 1: keyer 0 has 2 and keyer 3 has 16.
    static const uint32_t kSelectionBits[4] = {2, 4, 8, 16};
    // Held while the keyers are being constructed. The mutex is not recursive, so a keyer's
    // constructor must not call back into GetKey, GetNumKeys or CreateIterator.
    std::lock_guard<std::mutex> lock(mKeysMutex);
    // A repeated message is ignored. Rebuilding the list would destroy keyers whose raw pointers
    // GetKey has already handed out.
    if (mKeysCreated)
        return;
    mKeysCreated = true;
    // The count is limited to the four entries of kSelectionBits: a message announcing 6 keyers
    // creates 4.
    uint32_t n = static_cast<const uint8_t*>(atom)[9];
    if (n > 4)
        n = 4;
    for (uint32_t i = 0; i < n; ++i) {
        std::unique_ptr<CVynSwitcherKey> key;
        try {
            key.reset(new CVynSwitcherKey(mVideoRoot.get(), this, kSelectionBits[i], i));
        } catch (...) {
            key.reset(); // the entry stays empty and fails the initial-state check
        }
        // An empty entry is added as well, so that a keyer's position in the list stays equal to
        // its index. Skipping it would shift the later keyers and send them each other's messages.
        mKeys.push_back(std::move(key));
    }
}

HRESULT CVynSwitcherMixEffectBlock::CreateIterator(REFIID iid, LPVOID* out)
{
    if (!out)
        return kNull;
    // The keyers are copied into a snapshot so that the mutex is free again before the iterator is
    // built. Entries without a keyer are left out, so a position in the iterator need not equal
    // the keyer index.
    std::vector<vyn_iterators::Entry> snapshot;
    {
        std::lock_guard<std::mutex> lock(mKeysMutex);
        for (auto& k : mKeys)
            if (k)
                snapshot.push_back({static_cast<IVynSwitcherKey*>(k.get()), 0});
    }
    if (VynIsEqualIID(iid, IID_IVynSwitcherKeyIterator))
        return vyn_iterators::MakeIterator<IVynSwitcherKeyIterator, IVynSwitcherKey>(
            IID_IVynSwitcherKeyIterator, std::move(snapshot), nullptr, reinterpret_cast<IVynSwitcherKeyIterator**>(out));
    // The older iterators walk the same snapshot but also name the older key interface they have
    // to deliver; the current one passes null there.
    if (VynIsEqualIID(iid, IID_IVynSwitcherKeyIterator_v4_1_3))
        return vyn_iterators::MakeIterator<IVynSwitcherKeyIterator_v4_1_3, IVynSwitcherKey_v4_1_3>(
            IID_IVynSwitcherKeyIterator_v4_1_3, std::move(snapshot), &IID_IVynSwitcherKey_v4_1_3,
            reinterpret_cast<IVynSwitcherKeyIterator_v4_1_3**>(out));
    if (VynIsEqualIID(iid, IID_IVynSwitcherKeyIterator_v7_2))
        return vyn_iterators::MakeIterator<IVynSwitcherKeyIterator_v7_2, IVynSwitcherKey_v7_2>(
            IID_IVynSwitcherKeyIterator_v7_2, std::move(snapshot), &IID_IVynSwitcherKey_v7_2,
            reinterpret_cast<IVynSwitcherKeyIterator_v7_2**>(out));
    *out = nullptr;
    return kNoInterface;
}

// ---------------------------------------------------------------------------------------------
// State messages

void CVynSwitcherMixEffectBlock::HandleRoutedAtom(uint32_t code, void* atom)
{
    switch (code) {
    case VynFourCC("_MeC"):
        HandleAtomCapabilitiesMEBlock(atom);
        return;
    // Goes to the DVE transition and to the keyers that exist at this moment. If it were handled
    // before "_MeC", the loop would find no keyers and they would miss it.
    case VynFourCC("_DVE"): {
        mDVE->HandleAtomCapabilitiesDVE(atom);
        // GetNumKeys and GetKey each lock for themselves, so the mutex is not held while a keyer
        // handles the message.
        for (uint32_t i = 0, n = GetNumKeys(); i < n; ++i)
            if (CVynSwitcherKey* key = GetKey(i))
                key->HandleAtomCapabilitiesDVE(atom);
        return;
    }
    case VynFourCC("PrgI"): {
        if (!IsSized(atom, 12))
            return;
        // A Watched entry names a byte offset, a width and the event tied to that range; here the
        // input id is the two bytes from offset 10.
        static const Watched w[] = {{10, 2, VynFourCC("pgiC")}};
        StoreAndNotify(mProgram, atom, mSubscribers, w);
        return;
    }
    case VynFourCC("PrvI"): {
        if (!IsSized(atom, 16))
            return;
        // Two entries because input and live flag are separate properties with an event each.
        static const Watched w[] = {{10, 2, VynFourCC("pviC")}, {12, 1, VynFourCC("pvlC")}};
        StoreAndNotify(mPreview, atom, mSubscribers, w);
        return;
    }
    case VynFourCC("TrPr"): {
        if (!IsSized(atom, 12))
            return;
        static const Watched w[] = {{9, 1, VynFourCC("pvtC")}};
        StoreAndNotify(mPreviewTransition, atom, mSubscribers, w);
        return;
    }
    case VynFourCC("TrPs"): {
        if (!IsSized(atom, 16))
            return;
        static const Watched w[] = {{9, 1, VynFourCC("iitC")}, {12, 2, VynFourCC("tspC")}, {10, 1, VynFourCC("tfrC")}};
        StoreAndNotify(mPosition, atom, mSubscribers, w);
        return;
    }
    case VynFourCC("FtbP"): {
        if (!IsSized(atom, 12))
            return;
        static const Watched w[] = {{9, 1, VynFourCC("fbrC")}};
        StoreAndNotify(mFtbConfig, atom, mSubscribers, w);
        return;
    }
    case VynFourCC("FtbS"): {
        if (!IsSized(atom, 12))
            return;
        uint8_t old[12];
        // The new state is stored before any event goes out, so a subscriber that calls a getter
        // from its callback reads the new values. The replaced bytes land in old for the
        // comparisons below.
        mFtbState.Store(atom, old);
        const uint8_t* now = static_cast<const uint8_t*>(atom);
        bool wasIn = old[9] || old[10];
        bool isIn = now[9] || now[10];
        // "ifbC" depends on two bytes together, which a one-range Watched entry cannot express, so
        // this message is compared by hand. If byte 10 goes from 1 to 0 while byte 9 goes from 0
        // to 1, the combined state stays true: "ifbC" is not raised, but "fbtC" and "fbbC" are.
        if (wasIn != isIn)
            NotifyEvent(mSubscribers, VynFourCC("ifbC"));
        if (old[10] != now[10])
            NotifyEvent(mSubscribers, VynFourCC("fbtC"));
        if (old[9] != now[9])
            NotifyEvent(mSubscribers, VynFourCC("fbbC"));
        if (old[11] != now[11])
            NotifyEvent(mSubscribers, VynFourCC("ffrC"));
        return;
    }
    case VynFourCC("TrSS"):
        mTransition->HandleAtomTransitionSelectionState(atom);
        return;
    case VynFourCC("TMxP"):
        mMix->HandleAtomTransitionMixProperties(atom);
        return;
    case VynFourCC("TDpP"):
        mDip->HandleAtomTransitionDipProperties(atom);
        return;
    case VynFourCC("TWpP"):
        mWipe->HandleAtomTransitionWipeProperties(atom);
        return;
    // Forwarded without asking whether the switcher has a DVE transition. The constructor creates
    // the object in any case, so the pointer is valid even when QueryInterface withholds the
    // interface.
    case VynFourCC("TDvP"):
        mDVE->HandleAtomTransitionDVEProperties(atom);
        return;
    case VynFourCC("TStP"):
        mStinger->HandleAtomTransitionStingerProperties(atom);
        return;
    // Any code not listed above ends up here. With four keyers, a value of 5 in byte 9 makes
    // GetKey return null and the message is dropped, as is one that arrives before the keyers
    // exist.
    default: {
        // Keyer messages: the keyer index is the second body byte.
        if (CVynSwitcherKey* key = GetKey(static_cast<const uint8_t*>(atom)[9]))
            key->HandleRoutedAtom(code, atom);
        return;
    }
    }
}
