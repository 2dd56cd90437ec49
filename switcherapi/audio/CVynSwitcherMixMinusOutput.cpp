/*
 * Reports and changes one output's mix-minus audio mode. Reads are served from a cached properties
 * atom under a lock; SetAudioMode checks the request against that cache and sends a change through
 * the root, leaving the cache alone. The cache moves when a properties atom arrives at
 * HandleRoutedAtom, which stores it, marks the object valid and then tells subscribers what
 * differs. Interface queries it does not answer itself go to the parent feature once SetParent has
 * run, and an adapter serves the older interface by translating its mode codes.
 */
#include "CVynSwitcherMixMinusOutput.h"

#include <new>

using namespace vyn_audio;

CVynSwitcherMixMinusOutput::CVynSwitcherMixMinusOutput(const VynFeatureArgs& args, bool& failed) : VynFeature(args)
{
    // The mutex is not attempted when the root is null, and either failure makes CreateInstance
    // delete the object.
    failed = !(mRoot && mState.InitMutex());
}

CVynSwitcherMixMinusOutput* CVynSwitcherMixMinusOutput::CreateInstance(const VynFeatureArgs& args)
{
    bool failed = true;
    CVynSwitcherMixMinusOutput* output = nullptr;
    // nothrow covers the allocation alone; an exception from building a member still needs the
    // catch.
    try {
        output = new (std::nothrow) CVynSwitcherMixMinusOutput(args, failed);
    } catch (...) {
        return nullptr;
    }
    if (output && failed) {
        delete output;
        return nullptr;
    }
    return output;
}

bool CVynSwitcherMixMinusOutput::ConvertToTyvAudioMode(uint32_t mode, uint8_t& out)
{
    // 3 is refused here although it is a valid set of available modes: a request has to name one
    // mode, 1 or 2.
    if (mode != 1 && mode != 2)
        return false;
    out = static_cast<uint8_t>(mode);
    return true;
}

HRESULT CVynSwitcherMixMinusOutput::QueryInterface(REFIID iid, LPVOID* out)
{
    if (!out)
        return E_POINTER;
    IUnknown* found = nullptr;
    // The auxiliary output answers the mix-minus id with this object too; the two are served
    // here so that they do not depend on it.
    if (VynIsEqualIID(iid, IID_IVynSwitcherMixMinusOutput))
        found = static_cast<IVynSwitcherMixMinusOutput*>(this);
    else if (VynIsEqualIID(iid, IID_IVynSwitcherMixMinusOutput_v7_5_2))
        found = Get_v7_5_2();
    // With a parent, even IUnknown is answered by the auxiliary output, so both objects show a
    // client one COM identity.
    if (!found) {
        if (VynFeature* parent = mParent.load())
            if (IUnknown* aux = parent->GetUnknown())
                return aux->QueryInterface(iid, out);
        if (IsIUnknown(iid))
            found = static_cast<IVynSwitcherMixMinusOutput*>(this);
    }
    if (!found) {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    found->AddRef();
    *out = found;
    return S_OK;
}

ULONG CVynSwitcherMixMinusOutput::AddRef() { return mRoot->AddRef(); }
ULONG CVynSwitcherMixMinusOutput::Release() { return mRoot->Release(); }

void CVynSwitcherMixMinusOutput::SetParent(VynFeature* parent)
{
    // The first parent wins. none must be a local because a failed exchange writes the parent
    // already stored into it.
    VynFeature* none = nullptr;
    mParent.compare_exchange_strong(none, parent);
}

HRESULT CVynSwitcherMixMinusOutput::GetAvailableAudioModes(uint32_t* modes)
{
    if (!modes)
        return E_POINTER;
    Lock lock(mState.Mutex());
    *modes = ConvertFromTyvAudioMode(mCache.Get_available_audio_modes());
    return S_OK;
}

HRESULT CVynSwitcherMixMinusOutput::GetAudioMode(uint32_t* mode)
{
    if (!mode)
        return E_POINTER;
    Lock lock(mState.Mutex());
    *mode = ConvertFromTyvAudioMode(mCache.Get_audio_mode());
    return S_OK;
}

HRESULT CVynSwitcherMixMinusOutput::SetAudioMode(uint32_t mode)
{
    uint8_t wire;
    if (!ConvertToTyvAudioMode(mode, wire))
        return E_INVALIDARG;
    {
        // The inner block releases the lock before sending. If the cache allows just 1, a request
        // for 2 gives 1 & 2 = 0 and is refused; with 3, 3 & 2 = 2 lets it through.
        Lock lock(mState.Mutex());
        if (!(ConvertFromTyvAudioMode(mCache.Get_available_audio_modes()) & mode))
            return E_INVALIDARG;
    }
    const uint8_t index = static_cast<uint8_t>(mIndex);
    return SendChange<TyvAtomChangeMixMinusOutProperties>(mRoot, 1, [=](TyvAtomChangeMixMinusOutProperties* a) {
        a->Set_index(index);
        a->Set_audio_mode(wire);
    });
}

HRESULT CVynSwitcherMixMinusOutput::HasMinusAudioInputId(bool* has)
{
    if (!has)
        return E_POINTER;
    Lock lock(mState.Mutex());
    *has = mCache.Get_has_minus_audio_input() != 0;
    return S_OK;
}

HRESULT CVynSwitcherMixMinusOutput::GetMinusAudioInputId(int64_t* id)
{
    if (!id)
        return E_POINTER;
    Lock lock(mState.Mutex());
    // Fails without touching *id; the flag can change after HasMinusAudioInputId returned true, so
    // callers must check this result too.
    if (mCache.Get_has_minus_audio_input() == 0)
        return E_FAIL;
    *id = mCache.Get_minus_audio_input_id();
    return S_OK;
}

HRESULT CVynSwitcherMixMinusOutput::AddCallback(IVynSwitcherMixMinusOutputCallback* callback)
{
    return mSubscribers.AddCallback(callback);
}
HRESULT CVynSwitcherMixMinusOutput::RemoveCallback(IVynSwitcherMixMinusOutputCallback* callback)
{
    return mSubscribers.RemoveCallback(callback);
}

void CVynSwitcherMixMinusOutput::HandleRoutedAtom(uint32_t code, void* atom)
{
    if (code == TyvAtomMixMinusOutProperties::kCode)
        HandleAtomMixMinusOutProperties(atom);
}

void CVynSwitcherMixMinusOutput::HandleAtomMixMinusOutProperties(const void* atom)
{
    const auto* m = static_cast<const TyvAtomMixMinusOutProperties*>(atom);
    TyvAtomMixMinusOutProperties old;
    {
        // Old and new values are fixed before the lock is dropped, since a callback may call the
        // getters, which take the same lock.
        Lock lock(mState.Mutex());
        old = mCache;
        CopyAtom(mCache, atom);
        mState.SetValid(1);
    }
    auto notify = [this](uint32_t event) {
        mSubscribers.NotifyAll([event](IVynSwitcherMixMinusOutputCallback* cb) { cb->Notify(event); });
    };
    // The first atom is compared with the initial cache, so a field equal to its starting value
    // raises no event.
    if (old.Get_available_audio_modes() != m->Get_available_audio_modes())
        notify(VynFourCC("ammC"));
    if (old.Get_audio_mode() != m->Get_audio_mode())
        notify(VynFourCC("mmmC"));
    if (old.Get_has_minus_audio_input() != m->Get_has_minus_audio_input())
        notify(VynFourCC("hmaC"));
    // An id that arrives with a newly set flag is announced by "hmaC" alone.
    if (old.Get_minus_audio_input_id() != m->Get_minus_audio_input_id() && old.Get_has_minus_audio_input() != 0)
        notify(VynFourCC("maiC"));
}

// ---------------------------------------------------------------------------------------------
// Older version: audio modes as four-character codes.

HRESULT CVynSwitcherMixMinusOutput_v7_5_2::QueryInterface(REFIID iid, LPVOID* out)
{
    return mTarget->QueryInterface(iid, out);
}
ULONG CVynSwitcherMixMinusOutput_v7_5_2::AddRef() { return mTarget->AddRef(); }
ULONG CVynSwitcherMixMinusOutput_v7_5_2::Release() { return mTarget->Release(); }

HRESULT CVynSwitcherMixMinusOutput_v7_5_2::GetAudioMode(uint32_t* mode)
{
    if (!mode)
        return E_POINTER;
    uint32_t current;
    HRESULT r = mTarget->GetAudioMode(&current);
    if (r != S_OK)
        return r;
    // A cached mode of 0 or 3 has no four-character code, so it fails and *mode stays as it was.
    if (current == 1)
        *mode = VynFourCC("mmop");
    else if (current == 2)
        *mode = VynFourCC("mmom");
    else
        return E_FAIL;
    return S_OK;
}

HRESULT CVynSwitcherMixMinusOutput_v7_5_2::SetAudioMode(uint32_t mode)
{
    // A known code can still come back as E_INVALIDARG, because the target checks it against the
    // available modes.
    if (mode == VynFourCC("mmop"))
        return mTarget->SetAudioMode(1);
    if (mode == VynFourCC("mmom"))
        return mTarget->SetAudioMode(2);
    return E_INVALIDARG;
}

HRESULT CVynSwitcherMixMinusOutput_v7_5_2::GetMinusAudioInputId(int64_t* id) { return mTarget->GetMinusAudioInputId(id); }
HRESULT CVynSwitcherMixMinusOutput_v7_5_2::AddCallback(IVynSwitcherMixMinusOutputCallback* cb)
{
    return mTarget->AddCallback(cb);
}
HRESULT CVynSwitcherMixMinusOutput_v7_5_2::RemoveCallback(IVynSwitcherMixMinusOutputCallback* cb)
{
    return mTarget->RemoveCallback(cb);
}
