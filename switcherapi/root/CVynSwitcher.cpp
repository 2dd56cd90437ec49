/*
 * Builds the switcher's root object, connects it, and hands its parts out by interface id or
 * through iterators. CreateInstance makes the parts that exist before any connection and starts
 * the thread that will later delete the root. Connect then polls until the reported state passes
 * IsEverythingValid, or returns a reason code. Model state such as the top-level bytes, the valid
 * bits and the model is read under mMutex. The last Release sees to the connection first and
 * leaves the deletion to the waiting thread, so the object must not be used afterwards.
 */
#include "CVynSwitcher.h"

#include "GenericIterators.h"
#include "VideoModes.h"
#include "VynCommon.h"
#include "VynObjectHelpers.h"
#include "VynProducts.h"
#include "WireAtom.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <unistd.h>

// Earlier root interfaces, present when the compatibility part is linked in.
VynRootAdapters* VynCreateRootAdapters(IVynSwitcher* root) __attribute__((weak));
// Weak functions have a null address when nothing defines them, so their names are tested before
// the calls.
void VynDestroyRootAdapters(VynRootAdapters* adapters) __attribute__((weak));
IUnknown* VynFindRootAdapter(VynRootAdapters* adapters, REFIID iid) __attribute__((weak));

using vyn_wire::HostU16;
using vyn_wire::HostU32;
using vyn_wire::U8;

namespace {

// The position in this table is the number that ToTyvVideoMode and ToVynVideoMode convert: '72p0'
// is 4 and '10i6' is 29. Inserting or reordering changes the numbers of the modes that move, and
// the limits 30 and 29 in the two lookups must follow the table's size.
constexpr uint32_t kVideoModeConversions[30] = {
    VynFourCC("ntsc"), VynFourCC("pall"), VynFourCC("ntsA"), VynFourCC("palA"), VynFourCC("72p0"), VynFourCC("72p9"),
    VynFourCC("10i0"), VynFourCC("10i9"), VynFourCC("10p3"), VynFourCC("10p4"), VynFourCC("10p5"), VynFourCC("10p7"),
    VynFourCC("10p0"), VynFourCC("10p9"), VynFourCC("4H23"), VynFourCC("4H24"), VynFourCC("4H25"), VynFourCC("4H29"),
    VynFourCC("4H50"), VynFourCC("4H59"), VynFourCC("8H23"), VynFourCC("8H24"), VynFourCC("8H25"), VynFourCC("8H29"),
    VynFourCC("8H50"), VynFourCC("8H59"), VynFourCC("10pt"), VynFourCC("10ps"), VynFourCC("72p6"), VynFourCC("10i6"),
};

// Raised in the constructor but lowered outside the destructor, after delete has returned, so 0
// means that no root is still being destroyed.
std::atomic<int> gLiveRoots{0};
std::atomic<void (*)(CVynSwitcher*)> gDestroyHook{nullptr};

// The failure line said last for each address, until the address connects: a caller that tries
// again and again (a lost switcher) hears a lasting failure once, and again when it changes.
std::mutex gSaidMutex;
std::map<std::string, std::string> gSaidFailures;

// Prints a failure unless it is the one last said for this address. "No response" twice prints
// once; a timeout then prints, and a "No response" after that prints again. The write happens
// outside the lock, so a slow stderr does not hold up other addresses.
void SayFailure(const std::string& address, const char* message)
{
    {
        std::lock_guard<std::mutex> lock(gSaidMutex);
        std::string& said = gSaidFailures[address];
        if (said == message)
            return;
        said = message;
    }
    fwrite(message, 1, strlen(message), stderr);
}

// Called when the address connects, so its next failure is printed even if it is the same as the
// last one.
void ForgetFailure(const std::string& address)
{
    std::lock_guard<std::mutex> lock(gSaidMutex);
    gSaidFailures.erase(address);
}

// Reads the top-level capability byte at a message offset.
#define TOP(offset) mTopLevel[offset]

} // namespace

// ---------------------------------------------------------------------------------------------
// Private interface

HRESULT CVynSwitcherPrivate::QueryInterface(REFIID iid, LPVOID* out) { return mRoot->QueryInterface(iid, out); }
// The private interface is a member of the root and has no count of its own: a reference to it
// keeps the root alive.
ULONG CVynSwitcherPrivate::AddRef() { return mRoot->AddRef(); }
ULONG CVynSwitcherPrivate::Release() { return mRoot->Release(); }
HRESULT CVynSwitcherPrivate::GetProductId(uint32_t* productId) { return mRoot->GetProductId(productId); }
HRESULT CVynSwitcherPrivate::SetTimeOfDay(uint32_t time, int32_t zone) { return mRoot->SetTimeOfDay(time, zone); }
HRESULT CVynSwitcherPrivate::GetAvailableNetworkInterfaces(uint32_t* v) { return mRoot->GetAvailableNetworkInterfaces(v); }
HRESULT CVynSwitcherPrivate::GetActiveNetworkInterfaces(uint32_t* v) { return mRoot->GetActiveNetworkInterfaces(v); }
HRESULT CVynSwitcherPrivate::GetDefaultNetworkInterface(uint32_t* v) { return mRoot->GetDefaultNetworkInterface(v); }
HRESULT CVynSwitcherPrivate::GetStreamingNetworkInterface(uint32_t* v) { return mRoot->GetStreamingNetworkInterface(v); }

// ---------------------------------------------------------------------------------------------
// Construction, lifetime, teardown

CVynSwitcher::CVynSwitcher()
{
    ++gLiveRoots;
    if (VynCreateRootAdapters)
        mCompatAdapters = VynCreateRootAdapters(this);
}

// The root comes back fully built or not at all. Construct starts the delete-later thread as its
// last step, so when it fails no thread waits on the object, and it can be deleted directly
// instead of through Release.
CVynSwitcher* CVynSwitcher::CreateInstance()
{
    if (!VynFeaturePartsComplete()) // never a root with holes where a part should be
        return nullptr;
    CVynSwitcher* root = new (std::nothrow) CVynSwitcher();
    if (!root)
        return nullptr;
    bool ok = false;
    // Construct runs the makers of other parts, which may throw; an exception becomes a null
    // result.
    try {
        ok = root->Construct();
    } catch (...) {
        ok = false;
    }
    if (!ok) {
        delete root;
        --gLiveRoots;
        return nullptr;
    }
    return root;
}

std::unique_ptr<VynFeature> CVynSwitcher::MakeFeature(VynFeatureKind kind, const VynFeatureArgs& args)
{
    return VynMakeFeature(kind, args);
}

bool CVynSwitcher::Construct()
{
    VynFeatureArgs args;
    args.root = this;
    mTransferQueue = MakeFeature(VynFeatureKind::TransferQueue, args);
    mMfgTest = MakeFeature(VynFeatureKind::MfgTest, args);
    mSaveRecall = MakeFeature(VynFeatureKind::SaveRecall, args);
    mMediaPool = MakeFeature(VynFeatureKind::MediaPool, args);
    if (!mMediaPool) // the media pool is part of every root
        return false;
    mMacroPool = MakeFeature(VynFeatureKind::MacroPool, args);
    // The macro control is given the macro pool as its holder, so the pool must be made first and
    // must outlive the control in the destructor.
    args.holder = mMacroPool.get();
    mMacroControl = MakeFeature(VynFeatureKind::MacroControl, args);

    mConnection = new (std::nothrow) VynSwitcherConnection(this, this, &mPrivate);
    if (!mConnection.load())
        return false;

    if (pthread_mutex_init(&mMutex, nullptr) != 0)
        return false;
    // Set only after the init succeeds, because the destructor also runs on a half-built root and
    // must not destroy a mutex or condition that was not made.
    mMutexCreated = true;
    if (pthread_cond_init(&mDeleteLaterCondition, nullptr) != 0)
        return false;
    mConditionCreated = true;
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    // Detached, since nobody joins it: the thread itself deletes the root that would have to do
    // the joining.
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    int err = pthread_create(&thread, &attr, &CVynSwitcher::DeleteLaterThread, this);
    pthread_attr_destroy(&attr);
    return err == 0;
}

// Runs once per root and sleeps until Release sets mReleased. The loop covers both a spurious
// wake-up and a Release that came before the first wait. The mutex must be unlocked before the
// delete, because the destructor destroys it.
void* CVynSwitcher::DeleteLaterThread(void* self)
{
    CVynSwitcher* root = static_cast<CVynSwitcher*>(self);
    pthread_mutex_lock(&root->mMutex);
    while (!root->mReleased)
        pthread_cond_wait(&root->mDeleteLaterCondition, &root->mMutex);
    pthread_mutex_unlock(&root->mMutex);
    // A connection Release could not delete (it ran on one of the connection's threads).
    delete root->mConnection.exchange(nullptr);
    if (auto hook = gDestroyHook.load())
        hook(root);
    delete root;
    --gLiveRoots;
    return nullptr;
}

ULONG CVynSwitcher::AddRef() { return ++mRefCount; }

ULONG CVynSwitcher::Release()
{
    // The decision uses the value this decrement returned, not a second read of mRefCount, so of
    // several threads releasing together just one sees 0.
    ULONG n = --mRefCount;
    if (n != 0)
        return n;
    // A callback that takes and drops a reference while the connection goes must not start a
    // second teardown.
    if (mTornDown.exchange(true))
        return 0;
    // The connection goes at once, unless this last Release came from inside a notification on
    // one of its own threads, which cannot join itself and would run on in a freed object: then
    // the delete-later thread deletes it.
    VynSwitcherConnection* connection = mConnection.load();
    // exchange leaves null behind, so the delete-later thread and the destructor, which do the
    // same, cannot delete the connection twice.
    if (connection && !connection->IsOwnThread())
        delete mConnection.exchange(nullptr);
    // mReleased is set under the mutex so that the signal cannot fall between the thread's test
    // and its wait and be lost. Once the mutex is released, this object may already be deleted, so
    // nothing after that may touch a member.
    pthread_mutex_lock(&mMutex);
    mReleased = true;
    pthread_cond_signal(&mDeleteLaterCondition);
    pthread_mutex_unlock(&mMutex);
    return 0;
}

CVynSwitcher::~CVynSwitcher()
{
    // No transfer may complete into an object that is about to go.
    if (mTransferQueue)
        mTransferQueue->StopThreads();
    if (mConditionCreated)
        pthread_cond_destroy(&mDeleteLaterCondition);
    if (mMutexCreated)
        pthread_mutex_destroy(&mMutex);
    mMixEffectBlocks.clear();
    mInputs.clear();
    // The lists of colour generators, aux outputs, tessaras and display clocks hold plain
    // pointers, so clearing them destroys nothing.
    mColourGenerators.clear();
    mAuxOutputs.clear();
    mTessaras.clear();
    mDisplayClocks.clear();
    mDownstreamKeys.clear();
    mMediaPlayers.clear();
    mMultiViews.clear();
    mAudioInputs.clear();
    mVeltrixAudioInputs.clear();
    mSerialPorts.clear();
    mQuadrels.clear();
    mMixMinusOutputs.clear();
    mAudioMixer.reset();
    mVeltrixAudioMixer.reset();
    mTalkbacks.clear();
    mCameraControl.reset();
    mRecordAV.reset();
    mStreamRTMP.reset();
    // Already null after a normal release. It still holds the connection when Construct failed
    // after making it.
    delete mConnection.exchange(nullptr);
    mSupportedVideoModes.clear();
    mBandRanges.clear();
    mMacroControl.reset();
    mMacroPool.reset();
    mMediaPool.reset();
    mSaveRecall.reset();
    mMfgTest.reset();
    mTransferQueue.reset();
    if (mCompatAdapters && VynDestroyRootAdapters)
        VynDestroyRootAdapters(mCompatAdapters);
    mCompatAdapters = nullptr;
    // mSubscribers goes last (member order), releasing every callback still registered.
}

int CVynSwitcher::LiveRootsForTesting() { return gLiveRoots.load(); }
void CVynSwitcher::SetDestroyHookForTesting(void (*hook)(CVynSwitcher*)) { gDestroyHook = hook; }

uint32_t CVynSwitcher::GetValidBitsForTesting()
{
    vyn_object::ScopedLock lock(&mMutex);
    return mValidBits;
}

HRESULT CVynSwitcher::AddCallback(IVynSwitcherCallback* callback) { return mSubscribers.AddCallback(callback); }
HRESULT CVynSwitcher::RemoveCallback(IVynSwitcherCallback* callback) { return mSubscribers.RemoveCallback(callback); }

void CVynSwitcher::NotifyRoot(uint32_t event, uint32_t videoMode)
{
    mSubscribers.NotifyAll([&](IVynSwitcherCallback* cb) { cb->Notify(event, videoMode); });
}

// ---------------------------------------------------------------------------------------------
// Connecting

HRESULT CVynSwitcher::Connect(const std::string& address, uint32_t* reason)
{
    // Cleared before Start, so that flags left by an earlier attempt cannot settle this one.
    mUnsupportedProtocol = false;
    mCorrupt = false;
    mInitialStateComplete = false;
    mProductInfoReceived = false;

    // A connection that cannot start (unparsable port, no random session id, no socket) fails
    // with the same reason and line as a switcher that never answers.
    static const char kNoResponse[] = "No response from switcher.\n";
    VynSwitcherConnection* connection = mConnection.load();
    if (!connection || !connection->Start(address.c_str())) {
        SayFailure(address, kNoResponse);
        *reason = VynFourCC("cfnr");
        return E_FAIL;
    }

    uint32_t failure = 0;
    const char* message = nullptr;
    // Milliseconds left. Each pass that waits sleeps 20 ms and takes 20 off, and the loop ends at
    // 20 or less: (2520 - 20) / 20 = 125 sleeps, about 2.5 seconds, not counting the time the
    // checks take.
    int budget = 2520;
    for (;;) {
        bool wait = false;
        // State 0 ends the loop with no failure set; the reason is then chosen below by whether
        // the connection was ever made.
        if (connection->GetState() == 0)
            break;
        if (!connection->GetDidConnect()) {
            wait = true;
        } else {
            if (mProductInfoReceived) {
                // Taking and dropping the mutex waits for a thread that holds it, so what that
                // thread wrote before unlocking is visible when mUnsupportedProtocol is read.
                pthread_mutex_lock(&mMutex);
                pthread_mutex_unlock(&mMutex);
                if (mUnsupportedProtocol) {
                    failure = VynFourCC("cfif");
                    message = "Unsupported protocol version from switcher.\n";
                    break;
                }
            }
            if (mCorrupt) {
                failure = VynFourCC("cfcd");
                message = "Corrupt data received from switcher.\n";
                break;
            }
            if (!mInitialStateComplete) {
                wait = true;
            } else if (IsEverythingValid()) {
                // Success leaves the connection running; the failure path at the end stops it.
                ForgetFailure(address);
                return S_OK;
            } else {
                // The initial state is complete but something is missing, so waiting longer is not
                // tried. A versioned model without its version bit is reported as 'cfif', any
                // other gap as 'cfss'.
                bool versionMissing;
                {
                    vyn_object::ScopedLock lock(&mMutex);
                    versionMissing = VynProducts::IsVersionedModel(mModel) && !(mValidBits & kValidSoftwareVersion);
                }
                if (versionMissing) {
                    failure = VynFourCC("cfif");
                    message = "Unsupported softare version from switcher.\n";
                } else {
                    failure = VynFourCC("cfss");
                    message = "Failed to synchronize with switcher.\n";
                }
                break;
            }
        }
        if (wait) {
            usleep(20000);
            budget -= 20;
            if (budget <= 20)
                break;
        }
    }
    // No reason is set when the time ran out or the state was 0: it becomes 'cfst' if the
    // connection had been made and 'cfnr' if not.
    if (!failure) {
        if (connection->GetDidConnect()) {
            failure = VynFourCC("cfst");
            message = "Timed out while synchronizing with switcher.\n";
        } else {
            failure = VynFourCC("cfnr");
            message = kNoResponse;
        }
    }
    SayFailure(address, message);
    *reason = failure;
    // The caller gets a failure, so the connection is not left running behind it.
    connection->Stop();
    return E_FAIL;
}

// Builds the set of bits this switcher should have reported, from its capability bytes and its
// model. Call it with mMutex held and once the top-level bytes are in, since they drive the
// optional bits. With TOP(14) of 2 and the other bytes 0, kValidMultiView is the only capability
// bit added to the base set.
uint32_t CVynSwitcher::ExpectedValidBits()
{
    uint32_t expected = kValidVideoMode | kValidInitialStateComplete | kValidVersion | kValidProductInfo |
                        kValidTopLevel | kValidPowerStatus | kValidVideoModes;
    if (TOP(24))
        expected |= kValidDownConvertedSD;
    if (TOP(14))
        expected |= kValidMultiView;
    if (TOP(19))
        expected |= kValidTessara;
    if (TOP(20))
        expected |= kValidAudioMixer;
    if (TOP(17))
        expected |= kValidDVE;
    if (TOP(29))
        expected |= kValid3GSDILevel;
    if (TOP(23))
        expected |= kValidVeltrixAudioMixer | kValidVeltrixBandRanges;
    // Recorder and streamer are expected together, matching CanRecordToMedia and CanStreamRTMP,
    // which give the same answer.
    if (VynProducts::IsRecordingModel(mModel))
        expected |= kValidRecorder | kValidStreamer;
    if (VynProducts::IsISORecordingModel(mModel))
        expected |= kValidRecordAllISO;
    if (VynProducts::IsVersionedModel(mModel))
        expected |= kValidSoftwareVersion;
    return expected;
}

bool CVynSwitcher::IsEverythingValid()
{
    vyn_object::ScopedLock lock(&mMutex);
    return IsEverythingValidLocked();
}

// Compares what the switcher announced with what has been built, through bits, list sizes and each
// object's own validity. mMutex must be held. A null entry counts as not valid, so an empty slot
// keeps Connect from succeeding.
bool CVynSwitcher::IsEverythingValidLocked()
{
    // The bits must match exactly: one too many fails as surely as one missing. kValidTopLevel is
    // tested first because without the top-level bytes the expected set means nothing.
    if (!(mValidBits & kValidTopLevel) || mValidBits != ExpectedValidBits())
        return false;
    // Two lists run parallel to the supported video modes. The multi view one must match in length
    // when there are multi views; the down-converted one must match when TOP(25) is set and be
    // empty otherwise.
    if (TOP(14) && mMultiViewVideoModes.size() != mSupportedVideoModes.size())
        return false;
    if (TOP(25) ? mDownConvertedHDModes.size() != mSupportedVideoModes.size() : !mDownConvertedHDModes.empty())
        return false;
    // The announced count must be met exactly: with TOP(9) of 20, 19 inputs fail even if each is
    // valid.
    if (mInputs.size() != TOP(9))
        return false;
    for (auto& kv : mInputs)
        if (!kv.second || !kv.second->IsValid())
            return false;
    for (auto* list : {&mColourGenerators, &mAuxOutputs, &mTessaras})
        for (VynFeature* f : *list)
            if (!f || !f->IsValid())
                return false;
    // For a mix effect block it is the state of its keys that decides.
    for (auto& block : mMixEffectBlocks)
        if (!block || !block->AreAllKeysValid())
            return false;
    for (auto* list : {&mMediaPlayers, &mQuadrels})
        for (auto& f : *list)
            if (!f || !f->IsValid())
                return false;
    if (mMultiViews.size() != TOP(14))
        return false;
    for (auto* list : {&mMultiViews, &mMixMinusOutputs})
        for (auto& f : *list)
            if (!f || !f->IsValid())
                return false;
    if (mAuxOutputs.size() != TOP(11) || mTessaras.size() != TOP(19))
        return false;
    // TOP(20) only says that there is a mixer; the number of its inputs comes from
    // mAudioInputCount. The Veltrix block below works the same way with TOP(23) and
    // mVeltrixInputCount.
    if (TOP(20)) {
        if (!mAudioMixer || !mAudioMixer->IsValid() || mAudioInputs.size() != mAudioInputCount)
            return false;
        for (auto& f : mAudioInputs)
            if (!f || !f->IsValid())
                return false;
    }
    if (TOP(23)) {
        if (!mVeltrixAudioMixer || !mVeltrixAudioMixer->IsValid() || mVeltrixAudioInputs.size() != mVeltrixInputCount)
            return false;
        for (auto& f : mVeltrixAudioInputs)
            if (!f || !f->IsValid())
                return false;
    }
    if (!mMediaPool || !mMediaPool->IsValid())
        return false;
    if (TOP(26) && (!mCameraControl || !mCameraControl->IsValid()))
        return false;
    if (!mMacroPool || !mMacroPool->IsValid() || !mMacroControl || !mMacroControl->IsValid())
        return false;
    // An empty list passes, so switchers without a display clock are not held back.
    for (VynFeature* clock : mDisplayClocks)
        if (!clock || !clock->HasReceivedProperties())
            return false;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Services

HRESULT CVynSwitcher::DoQuickSendAtom(const void* wireAtom)
{
    // The hook, when set, takes the message instead of the connection, and its result is returned.
    // The size is worked out from the message itself.
    if (mSendHook)
        return mSendHook(static_cast<const uint8_t*>(wireAtom), vyn_wire::NetworkSize(wireAtom));
    VynSwitcherConnection* connection = mConnection.load();
    if (!connection)
        return E_FAIL;
    return connection->DoQuickSendAtom(static_cast<const TyvAtomHeader*>(wireAtom));
}

bool CVynSwitcher::IsInputIdValid(int64_t inputId)
{
    vyn_object::ScopedLock lock(&mMutex);
    return mInputs.count(inputId) != 0;
}

// Finds the first entry with this id. Null entries and those whose GetId fails are skipped, so an
// object without an id is not taken for id 0.
VynFeature* CVynSwitcher::FindById(std::vector<std::unique_ptr<VynFeature>>& list, int64_t id)
{
    for (auto& f : list) {
        int64_t fid = 0;
        if (f && f->GetId(fid) && fid == id)
            return f.get();
    }
    return nullptr;
}

// When mAudioMixer exists only its inputs are searched; the Veltrix inputs count only without it.
// With neither mixer no id is valid.
bool CVynSwitcher::IsAudioInputIdValid(int64_t id)
{
    if (mAudioMixer)
        return FindById(mAudioInputs, id) != nullptr;
    if (mVeltrixAudioMixer)
        return FindById(mVeltrixAudioInputs, id) != nullptr;
    return false;
}

// minimum and maximum are written only when the result is true.
bool CVynSwitcher::LookupVeltrixEqualiserBandFreqRange(uint32_t range, uint32_t& minimum, uint32_t& maximum)
{
    vyn_object::ScopedLock lock(&mMutex);
    auto it = mBandRanges.find(range);
    if (it == mBandRanges.end())
        return false;
    minimum = it->second.first;
    maximum = it->second.second;
    return true;
}

// Returns a copy, so the caller can walk it without holding the mutex.
std::map<uint32_t, std::pair<uint32_t, uint32_t>> CVynSwitcher::CopyCapsVeltrixEqualiserBandFreqRange()
{
    vyn_object::ScopedLock lock(&mMutex);
    return mBandRanges;
}

VynFeature* CVynSwitcher::GetAudioInput(int64_t id) { return FindById(mAudioInputs, id); }
VynFeature* CVynSwitcher::GetVeltrixAudioInput(int64_t id) { return FindById(mVeltrixAudioInputs, id); }
VynFeature* CVynSwitcher::GetTalkback(uint32_t kind) { return FindById(mTalkbacks, kind); }

bool CVynSwitcher::CanRecordToMedia()
{
    vyn_object::ScopedLock lock(&mMutex);
    return VynProducts::IsRecordingModel(mModel);
}
// Streaming and recording to media come with the same models, so one test serves both.
bool CVynSwitcher::CanStreamRTMP() { return CanRecordToMedia(); }
bool CVynSwitcher::CanRecordAllISOInputs()
{
    vyn_object::ScopedLock lock(&mMutex);
    return VynProducts::IsISORecordingModel(mModel);
}
bool CVynSwitcher::HasSoftwareVersion()
{
    vyn_object::ScopedLock lock(&mMutex);
    return VynProducts::IsVersionedModel(mModel);
}
bool CVynSwitcher::HasDisplayClock()
{
    vyn_object::ScopedLock lock(&mMutex);
    return VynProducts::IsDisplayClockModel(mModel);
}
bool CVynSwitcher::IsBigEndian()
{
    vyn_object::ScopedLock lock(&mMutex);
    return VynProducts::IsBigEndianModel(mModel);
}

// Without a connection the size falls back to 1410, so callers still get a usable value.
uint32_t CVynSwitcher::GetMaxPayloadSize()
{
    VynSwitcherConnection* connection = mConnection.load();
    return connection ? connection->GetMaxPayloadSize() : 1410;
}

size_t CVynSwitcher::GetMediaPoolClipCount() { return mMediaPool ? mMediaPool->GetClipCount() : 0; }

// An offset beyond the stored bytes gives 0, the same as a capability that is absent.
uint8_t CVynSwitcher::GetTopLevelCapability(size_t offset)
{
    vyn_object::ScopedLock lock(&mMutex);
    return offset < sizeof mTopLevel ? mTopLevel[offset] : 0;
}

// A nonzero mLabelForceCapability2 overrides the other field: the answer is then 2, whatever
// mLabelVideoCapability holds.
uint8_t CVynSwitcher::GetLabelClass()
{
    vyn_object::ScopedLock lock(&mMutex);
    return mLabelForceCapability2 != 0 ? 2 : mLabelVideoCapability;
}

const VideoModeRow* CVynSwitcher::GetVideoModeInfo()
{
    uint32_t mode;
    {
        vyn_object::ScopedLock lock(&mMutex);
        mode = mCoreVideoMode;
    }
    return VideoMode(mode);
}

// A row of 1920 pixels takes 3840 bytes in '2vuy' and 7680 in the other three formats. For an
// unknown format bytesPerPixel is left unchanged, so the result must be checked.
bool CVynSwitcher::GetBytesPerPixel(uint32_t pixelFormat, uint32_t& bytesPerPixel)
{
    switch (pixelFormat) {
    case VynFourCC("2vuy"):
        bytesPerPixel = 2;
        return true;
    case VynFourCC("argb"):
    case VynFourCC("xrgb"):
    case VynFourCC("yuva"):
        bytesPerPixel = 4;
        return true;
    default:
        return false;
    }
}

// Bits 12 to 15 are dropped. For 0x0120 the first mask gives 0, bit 5 moves to 0x40 and bit 8 to
// 0x20, so the result is 0x60. Masking each group before moving it keeps the groups from running
// into each other.
uint32_t CVynSwitcher::ConvertFromTyvInputPortType(uint16_t p)
{
    uint32_t out = p & 0x0E1F;          // bits 0-4 and 9-11 stay
    out |= uint32_t(p & 0x00E0) << 1;   // bits 5-7 move up one
    out |= (p & 0x0100) ? 0x20u : 0u;   // bit 8 moves to bit 5
    return out;
}

bool CVynSwitcher::ConvertFromTyvTalkbackMixerId(uint8_t value, uint32_t& kind)
{
    if (value == 0)
        kind = kVynTalkbackProduction;
    else if (value == 1)
        kind = kVynTalkbackEngineering;
    else
        return false;
    return true;
}

// Searches the table for the code; its index is the number, so 'ntsc' gives 0. An unlisted code
// returns false and leaves number as it was.
bool CVynSwitcher::ToTyvVideoMode(uint32_t code, uint8_t& number)
{
    for (uint8_t i = 0; i < 30; ++i) {
        if (kVideoModeConversions[i] == code) {
            number = i;
            return true;
        }
    }
    return false;
}

bool CVynSwitcher::ToVynVideoMode(uint8_t number, uint32_t& code)
{
    // 29 is the last index of the table, so a higher number must not be used to read it.
    if (number > 29)
        return false;
    code = kVideoModeConversions[number];
    return true;
}

// ---------------------------------------------------------------------------------------------
// Interface lookup and iterators

HRESULT CVynSwitcher::QueryInterface(REFIID iid, LPVOID* out)
{
    if (!out)
        return E_POINTER;
    // found is for interfaces answered by the root, its private interface or its adapters, and
    // gets its reference at the end. Member objects return early through their own QueryInterface,
    // which adds the reference, so none is counted twice.
    IUnknown* found = nullptr;
    if (IsIUnknown(iid) || VynIsEqualIID(iid, IID_IVynSwitcher)) {
        found = static_cast<IVynSwitcher*>(this);
    } else if (VynIsEqualIID(iid, IID_IVynSwitcherPrivate)) {
        found = &mPrivate;
    } else if (mCompatAdapters && VynFindRootAdapter && VynFindRootAdapter(mCompatAdapters, iid)) {
        found = VynFindRootAdapter(mCompatAdapters, iid);
    } else {
        // Switcher-wide objects answer with their own interface once their classes exist; the
        // object decides through its QueryInterface whether it serves the id.
        struct Member {
            const CFUUIDBytes* iid;
            VynFeature* object;
        };
        // Both older talkback ids lead to the production talkback, not to the engineering one.
        VynFeature* firstProd = GetTalkback(kVynTalkbackProduction);
        // Older ids are listed beside the current one because only listed ids are passed on to the
        // object. A mixer or recorder that has not been made is a null pointer here.
        const Member members[] = {
            {&IID_IVynSwitcherMediaPool, mMediaPool.get()},
            {&IID_IVynSwitcherMediaPool_v8_1, mMediaPool.get()},
            {&IID_IVynSwitcherMediaPool_v4_0, mMediaPool.get()},
            {&IID_IVynSwitcherAudioMixer, mAudioMixer.get()},
            {&IID_IVynSwitcherAudioMixer_v7_1_2, mAudioMixer.get()},
            {&IID_IVynSwitcherAudioMixer_v6_0, mAudioMixer.get()},
            {&IID_IVynSwitcherVeltrixAudioMixer, mVeltrixAudioMixer.get()},
            {&IID_IVynSwitcherTalkback_v7_5_2, firstProd},
            {&IID_IVynSwitcherTalkback_v6_9, firstProd},
            {&IID_IVynSwitcherMfgTest, mMfgTest.get()},
            {&IID_IVynSwitcherSaveRecall, mSaveRecall.get()},
            {&IID_IVynSwitcherCameraControl, mCameraControl.get()},
            {&IID_IVynSwitcherCameraControl_v7_0_3, mCameraControl.get()},
            {&IID_IVynSwitcherMacroPool, mMacroPool.get()},
            {&IID_IVynSwitcherMacroControl, mMacroControl.get()},
            {&IID_IVynSwitcherRecordAV, mRecordAV.get()},
            {&IID_IVynSwitcherRecordAV_v8_3, mRecordAV.get()},
            {&IID_IVynSwitcherRecordAV_v8_5_3, mRecordAV.get()},
            {&IID_IVynSwitcherStreamRTMP, mStreamRTMP.get()},
            {&IID_IVynSwitcherStreamRTMP_v8_3, mStreamRTMP.get()},
            {&IID_IVynSwitcherStreamRTMP_v8_4, mStreamRTMP.get()},
            {&IID_IVynSwitcherStreamRTMP_v8_5_3, mStreamRTMP.get()},
        };
        for (const Member& m : members) {
            if (VynIsEqualIID(iid, *m.iid)) {
                // A listed id whose object is missing or has no IUnknown leaves the loop and ends
                // in E_NOINTERFACE.
                if (m.object)
                    if (IUnknown* unknown = m.object->GetUnknown())
                        return unknown->QueryInterface(iid, out);
                break;
            }
        }
    }
    if (!found) {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    found->AddRef();
    *out = found;
    return S_OK;
}

namespace {
// Lists the elements' IUnknown pointers in vector order, leaving out empty slots and elements
// without an interface, so an iterator can be shorter than the vector. The id is 0 because it is
// not used for lookup: where GetById is offered, a getter supplies the ids.
template <class T> std::vector<vyn_iterators::Entry> Snap(const std::vector<std::unique_ptr<T>>& v)
{
    std::vector<vyn_iterators::Entry> s;
    for (auto& e : v)
        if (e)
            if (IUnknown* u = e->GetUnknown())
                s.push_back({u, 0});
    return s;
}

// Matches by pointer, so u must be the one GetUnknown returned when the list was made.
bool IdOfFeature(std::vector<std::pair<IUnknown*, int64_t>>* ids, IUnknown* u, int64_t& id)
{
    for (auto& p : *ids)
        if (p.first == u) {
            id = p.second;
            return true;
        }
    return false;
}
} // namespace

// Defines one getter. The snapshot is taken under mMutex, so the iterator walks the elements
// present at the call, not those added later. OldId is null for the current element interface and
// the element's interface id for an older one.
#define VYN_VECTOR_ITERATOR(Getter, Iface, Element, Collection, OldId)                                                 \
    HRESULT CVynSwitcher::Getter(Iface** out)                                                                          \
    {                                                                                                                  \
        if (!out)                                                                                                      \
            return E_POINTER;                                                                                          \
        vyn_object::ScopedLock lock(&mMutex);                                                                          \
        return vyn_iterators::MakeIterator<Iface, Element>(IID_##Iface, Snap(Collection), OldId, out);                 \
    }

VYN_VECTOR_ITERATOR(GetMixEffectBlockIterator, IVynSwitcherMixEffectBlockIterator, IVynSwitcherMixEffectBlock,
                    mMixEffectBlocks, nullptr)
VYN_VECTOR_ITERATOR(GetMixEffectBlockIterator_v7_5, IVynSwitcherMixEffectBlockIterator_v7_5,
                    IVynSwitcherMixEffectBlock_v7_5, mMixEffectBlocks, &IID_IVynSwitcherMixEffectBlock_v7_5)
VYN_VECTOR_ITERATOR(GetDownstreamKeyIterator, IVynSwitcherDownstreamKeyIterator, IVynSwitcherDownstreamKey,
                    mDownstreamKeys, nullptr)
VYN_VECTOR_ITERATOR(GetDownstreamKeyIterator_v4_1_3, IVynSwitcherDownstreamKeyIterator_v4_1_3,
                    IVynSwitcherDownstreamKey_v4_1_3, mDownstreamKeys, &IID_IVynSwitcherDownstreamKey_v4_1_3)
VYN_VECTOR_ITERATOR(GetDownstreamKeyIterator_v8_0, IVynSwitcherDownstreamKeyIterator_v8_0,
                    IVynSwitcherDownstreamKey_v8_0, mDownstreamKeys, &IID_IVynSwitcherDownstreamKey_v8_0)
VYN_VECTOR_ITERATOR(GetMediaPlayerIterator, IVynSwitcherMediaPlayerIterator, IVynSwitcherMediaPlayer, mMediaPlayers,
                    nullptr)
VYN_VECTOR_ITERATOR(GetMultiViewIterator, IVynSwitcherMultiViewIterator, IVynSwitcherMultiView, mMultiViews, nullptr)
VYN_VECTOR_ITERATOR(GetMultiViewIterator_v6_8, IVynSwitcherMultiViewIterator_v6_8, IVynSwitcherMultiView_v6_8,
                    mMultiViews, &IID_IVynSwitcherMultiView_v6_8)
VYN_VECTOR_ITERATOR(GetMultiViewIterator_v7_5_2, IVynSwitcherMultiViewIterator_v7_5_2, IVynSwitcherMultiView_v7_5_2,
                    mMultiViews, &IID_IVynSwitcherMultiView_v7_5_2)
VYN_VECTOR_ITERATOR(GetMultiViewIterator_v8_1_2, IVynSwitcherMultiViewIterator_v8_1_2, IVynSwitcherMultiView_v8_1_2,
                    mMultiViews, &IID_IVynSwitcherMultiView_v8_1_2)
VYN_VECTOR_ITERATOR(GetSerialPortIterator, IVynSwitcherSerialPortIterator, IVynSwitcherSerialPort, mSerialPorts,
                    nullptr)
VYN_VECTOR_ITERATOR(GetMixMinusOutputIterator, IVynSwitcherMixMinusOutputIterator, IVynSwitcherMixMinusOutput,
                    mMixMinusOutputs, nullptr)
VYN_VECTOR_ITERATOR(GetMixMinusOutputIterator_v7_5_2, IVynSwitcherMixMinusOutputIterator_v7_5_2,
                    IVynSwitcherMixMinusOutput_v7_5_2, mMixMinusOutputs, &IID_IVynSwitcherMixMinusOutput_v7_5_2)

#define VYN_INPUT_ITERATOR(Getter, Iface, Element, OldId)                                                              \
    HRESULT CVynSwitcher::Getter(Iface** out)                                                                          \
    {                                                                                                                  \
        if (!out)                                                                                                      \
            return E_POINTER;                                                                                          \
        vyn_object::ScopedLock lock(&mMutex);                                                                          \
        std::vector<vyn_iterators::Entry> s;                                                                           \
        for (auto& kv : mInputs)                                                                                       \
            if (kv.second)                                                                                             \
                if (IUnknown* u = kv.second->GetUnknown())                                                             \
                    s.push_back({u, kv.first});                                                                        \
        return vyn_iterators::MakeIteratorWithGetById<Iface, Element, VynSwitcherInputId>(IID_##Iface, std::move(s),   \
                                                                                          OldId, nullptr, out);        \
    }

VYN_INPUT_ITERATOR(GetInputIterator, IVynSwitcherInputIterator, IVynSwitcherInput, nullptr)
VYN_INPUT_ITERATOR(GetInputIterator_v6_8, IVynSwitcherInputIterator_v6_8, IVynSwitcherInput_v6_8,
                   &IID_IVynSwitcherInput_v6_8)
VYN_INPUT_ITERATOR(GetInputIterator_v6_5_1, IVynSwitcherInputIterator_v6_5_1, IVynSwitcherInput_v6_5_1,
                   &IID_IVynSwitcherInput_v6_5_1)

// Vector iterators with GetById: the element's own id operation decides.
#define VYN_ID_ITERATOR(Getter, Iface, Element, IdType, Collection, OldId)                                             \
    HRESULT CVynSwitcher::Getter(Iface** out)                                                                          \
    {                                                                                                                  \
        if (!out)                                                                                                      \
            return E_POINTER;                                                                                          \
        vyn_object::ScopedLock lock(&mMutex);                                                                          \
        auto ids = std::make_shared<std::vector<std::pair<IUnknown*, int64_t>>>();                                     \
        for (auto& f : Collection) {                                                                                   \
            int64_t id = 0;                                                                                            \
            if (f && f->GetUnknown() && f->GetId(id))                                                                  \
                ids->push_back({f->GetUnknown(), id});                                                                 \
        }                                                                                                              \
        auto getter = [ids](IUnknown* u, IdType& id) {                                                                 \
            int64_t v = 0;                                                                                             \
            if (!IdOfFeature(ids.get(), u, v))                                                                         \
                return false;                                                                                          \
            id = static_cast<IdType>(v);                                                                               \
            return true;                                                                                               \
        };                                                                                                             \
        return vyn_iterators::MakeIteratorWithGetById<Iface, Element, IdType>(IID_##Iface, Snap(Collection), OldId,    \
                                                                              getter, out);                            \
    }

VYN_ID_ITERATOR(GetQuadrelIterator, IVynSwitcherQuadrelIterator, IVynSwitcherQuadrel, int64_t, mQuadrels, nullptr)
VYN_ID_ITERATOR(GetTalkbackIterator, IVynSwitcherTalkbackIterator, IVynSwitcherTalkback, uint32_t, mTalkbacks, nullptr)
VYN_ID_ITERATOR(GetAudioInputIterator, IVynSwitcherAudioInputIterator, IVynSwitcherAudioInput, int64_t, mAudioInputs,
                nullptr)
VYN_ID_ITERATOR(GetAudioInputIterator_v4_0, IVynSwitcherAudioInputIterator_v4_0, IVynSwitcherAudioInput_v4_0, int64_t,
                mAudioInputs, &IID_IVynSwitcherAudioInput_v4_0)
VYN_ID_ITERATOR(GetVeltrixAudioInputIterator, IVynSwitcherVeltrixAudioInputIterator, IVynSwitcherVeltrixAudioInput,
                int64_t, mVeltrixAudioInputs, nullptr)

HRESULT CVynSwitcher::CreateIterator(REFIID iid, LPVOID* out)
{
    if (!out)
        return E_POINTER;
// The id must name exactly the Iface that the getter fills, because the cast from void** carries
// no type check. A mismatched pair would hand the caller a pointer of the wrong type.
#define VYN_CREATE(Iface, Getter)                                                                                    \
    if (VynIsEqualIID(iid, IID_##Iface))                                                                             \
        return Getter(reinterpret_cast<Iface**>(out));
    // The audio input iterators defined above are not among the ids answered here.
    VYN_CREATE(IVynSwitcherInputIterator, GetInputIterator)
    VYN_CREATE(IVynSwitcherInputIterator_v6_5_1, GetInputIterator_v6_5_1)
    VYN_CREATE(IVynSwitcherInputIterator_v6_8, GetInputIterator_v6_8)
    VYN_CREATE(IVynSwitcherMixEffectBlockIterator, GetMixEffectBlockIterator)
    VYN_CREATE(IVynSwitcherMixEffectBlockIterator_v7_5, GetMixEffectBlockIterator_v7_5)
    VYN_CREATE(IVynSwitcherDownstreamKeyIterator, GetDownstreamKeyIterator)
    VYN_CREATE(IVynSwitcherDownstreamKeyIterator_v4_1_3, GetDownstreamKeyIterator_v4_1_3)
    VYN_CREATE(IVynSwitcherDownstreamKeyIterator_v8_0, GetDownstreamKeyIterator_v8_0)
    VYN_CREATE(IVynSwitcherMediaPlayerIterator, GetMediaPlayerIterator)
    VYN_CREATE(IVynSwitcherMultiViewIterator, GetMultiViewIterator)
    VYN_CREATE(IVynSwitcherMultiViewIterator_v6_8, GetMultiViewIterator_v6_8)
    VYN_CREATE(IVynSwitcherMultiViewIterator_v7_5_2, GetMultiViewIterator_v7_5_2)
    VYN_CREATE(IVynSwitcherMultiViewIterator_v8_1_2, GetMultiViewIterator_v8_1_2)
    VYN_CREATE(IVynSwitcherSerialPortIterator, GetSerialPortIterator)
    VYN_CREATE(IVynSwitcherQuadrelIterator, GetQuadrelIterator)
    VYN_CREATE(IVynSwitcherMixMinusOutputIterator, GetMixMinusOutputIterator)
    VYN_CREATE(IVynSwitcherMixMinusOutputIterator_v7_5_2, GetMixMinusOutputIterator_v7_5_2)
    VYN_CREATE(IVynSwitcherTalkbackIterator, GetTalkbackIterator)
#undef VYN_CREATE
    *out = nullptr;
    return E_NOINTERFACE;
}
