// Routing of every received message: capabilities that create the feature objects, property
// messages that create inputs and audio inputs, and the index, identifier, single-object and
// member routes to the feature objects. The root's mutex is released before a target runs.
#include "CVynSwitcher.h"

#include "VynCommon.h"
#include "VynObjectHelpers.h"
#include "VynProducts.h"
#include "TyvAtomCore.h"
#include "WireAtom.h"

#include <cstring>

using vyn_wire::HostU16;
using vyn_wire::HostU32;
using vyn_wire::U8;

namespace {
// The header holds the size in its first two bytes and the code at byte 4. The payload starts at
// byte 8, which is why the handlers below read their first field there.
uint32_t CodeOf(const void* atom) { return HostU32(atom, 4); }
uint16_t SizeOf(const void* atom) { return HostU16(atom, 0); }

// Compared with byte 40 of an input properties message to choose the part an input gets. Other
// types are initialised without a part.
enum : uint8_t { kPortColour = 3, kPortTessara = 6, kPortAux = 129 };
} // namespace

// mTopLevel is a copy of the message with its header, so an offset here is the same as in the
// received message: TOP(19) is byte 19.
#define TOP(offset) mTopLevel[offset]

// ---------------------------------------------------------------------------------------------
// Route helpers

template <class Collection> void CVynSwitcher::RouteByIndex(Collection& collection, size_t index, void* atom)
{
    // The index comes from the message, so it is checked: with two blocks, index 2 is dropped. A
    // slot can also be null, because a feature that could not be made still takes its place to
    // keep later indexes right.
    if (index < collection.size() && collection[index])
        collection[index]->HandleRoutedAtom(CodeOf(atom), atom);
}

// The object is null until a capability message has made it, and stays null on a model without it.
// A message for it is then dropped without an error.
void CVynSwitcher::RouteToSingle(std::unique_ptr<VynFeature>& object, void* atom)
{
    if (object)
        object->HandleRoutedAtom(CodeOf(atom), atom);
}

// Takes a plain pointer rather than the owning one, so a member held through a smart pointer to a
// derived type converts when the macro below calls get().
void CVynSwitcher::RouteToMember(VynFeature* member, void* atom)
{
    if (member)
        member->HandleRoutedAtom(CodeOf(atom), atom);
}

// For the lists of plain pointers that grow as inputs arrive. The lookup needs the mutex because
// HandleAtomInputProperties appends under it. The target is called after Unlock, so it can call
// back into the root without the mutex being held. The objects themselves belong to their inputs
// or to an input's part.
void CVynSwitcher::RouteLockedIndex(std::vector<VynFeature*>& list, void* atom)
{
    vyn_object::ScopedLock lock(&mMutex);
    size_t index = U8(atom, 8);
    VynFeature* target = index < list.size() ? list[index] : nullptr;
    lock.Unlock();
    if (target)
        target->HandleRoutedAtom(CodeOf(atom), atom);
}

// Defines a complete handler whose target index is the single byte at 8. The whole message is
// passed on, so the target can read further indexes, such as a keyer number, for itself.
#define ROUTE_INDEX(Name, Collection)                                                                                \
    void CVynSwitcher::HandleAtom##Name(void*, TyvAtom##Name* atom) { RouteByIndex(Collection, U8(atom, 8), atom); }
// The same route for messages whose index takes two bytes. Using the one-byte form for these would
// read only half of the index.
#define ROUTE_INDEX16(Name, Collection)                                                                              \
    void CVynSwitcher::HandleAtom##Name(void*, TyvAtom##Name* atom)                                                  \
    {                                                                                                                \
        RouteByIndex(Collection, HostU16(atom, 8), atom);                                                            \
    }
#define ROUTE_SINGLE(Name, Object)                                                                                   \
    void CVynSwitcher::HandleAtom##Name(void*, TyvAtom##Name* atom) { RouteToSingle(Object, atom); }
#define ROUTE_MEMBER(Name, Object)                                                                                   \
    void CVynSwitcher::HandleAtom##Name(void*, TyvAtom##Name* atom) { RouteToMember(Object.get(), atom); }

// Mix-effect blocks (the block passes keyer, transition and fade-to-black messages on).
ROUTE_INDEX(CapabilitiesMEBlock, mMixEffectBlocks)
ROUTE_INDEX(ProgramInputSelection, mMixEffectBlocks)
ROUTE_INDEX(PreviewInputSelection, mMixEffectBlocks)
ROUTE_INDEX(TransitionSelectionState, mMixEffectBlocks)
ROUTE_INDEX(TransitionPreviewTrans, mMixEffectBlocks)
ROUTE_INDEX(TransitionCurrentPosition, mMixEffectBlocks)
ROUTE_INDEX(TransitionMixProperties, mMixEffectBlocks)
ROUTE_INDEX(TransitionDipProperties, mMixEffectBlocks)
ROUTE_INDEX(TransitionWipeProperties, mMixEffectBlocks)
ROUTE_INDEX(TransitionDVEProperties, mMixEffectBlocks)
ROUTE_INDEX(TransitionStingerProperties, mMixEffectBlocks)
ROUTE_INDEX(FtbConfigParameters, mMixEffectBlocks)
ROUTE_INDEX(FtbCurrentState, mMixEffectBlocks)
ROUTE_INDEX(KeyOnAir, mMixEffectBlocks)
ROUTE_INDEX(KeyBasicParameters, mMixEffectBlocks)
ROUTE_INDEX(KeyBasicParametersKeyTypeFillInput, mMixEffectBlocks)
ROUTE_INDEX(KeyLumaParameters, mMixEffectBlocks)
ROUTE_INDEX(KeyChromaParameters, mMixEffectBlocks)
ROUTE_INDEX(KeyAdvancedChromaParameters, mMixEffectBlocks)
ROUTE_INDEX(KeyAdvancedChromaCursor, mMixEffectBlocks)
ROUTE_INDEX(KeyPatternParameters, mMixEffectBlocks)
ROUTE_INDEX(KeyDVEAndFlyParameters, mMixEffectBlocks)
ROUTE_INDEX(KeyFlyState, mMixEffectBlocks)
ROUTE_INDEX(KeyFlyKeyFrameParameters, mMixEffectBlocks)
// Downstream keyers, multiviews, aux outputs, Tessara compositors, media players, recorders.
ROUTE_INDEX(DskInputSelection, mDownstreamKeys)
ROUTE_INDEX(DskConfigParameters, mDownstreamKeys)
ROUTE_INDEX(DskCurrentState, mDownstreamKeys)
ROUTE_INDEX(MultiViewProperties, mMultiViews)
ROUTE_INDEX(MultiViewInput, mMultiViews)
ROUTE_INDEX(MultiViewVuMeterEnabledChanged, mMultiViews)
ROUTE_INDEX(MultiViewVuMeterOpacity, mMultiViews)
ROUTE_INDEX(MultiViewSafeArea, mMultiViews)
ROUTE_INDEX(AuxSource, mAuxOutputs)
ROUTE_INDEX(TessaraParameters, mTessaras)
ROUTE_INDEX(TessaraBorderParameters, mTessaras)
ROUTE_INDEX(TessaraBoxParameters, mTessaras)
ROUTE_INDEX(MediaPlayerCurrentSource, mMediaPlayers)
ROUTE_INDEX(MediaPlayerClipPlayStatus, mMediaPlayers)
ROUTE_INDEX16(QuadrelSetup, mQuadrels)
ROUTE_INDEX16(QuadrelClipStatus, mQuadrels)
ROUTE_INDEX16(QuadrelClipCount, mQuadrels)
ROUTE_INDEX16(QuadrelCurrentSource, mQuadrels)
ROUTE_INDEX16(QuadrelClipPlayStatus, mQuadrels)
ROUTE_INDEX16(QuadrelError, mQuadrels)

void CVynSwitcher::HandleAtomColourSourceValue(void*, TyvAtomColourSourceValue* atom)
{
    // Colour generators are numbered in the order their inputs arrived, so the index in the
    // message is a position in that order and not an input id.
    RouteLockedIndex(mColourGenerators, atom);
}
void CVynSwitcher::HandleAtomDisplayClockProperties(void*, TyvAtomDisplayClockProperties* atom)
{
    RouteLockedIndex(mDisplayClocks, atom);
}
void CVynSwitcher::HandleAtomDisplayClockTime(void*, TyvAtomDisplayClockTime* atom)
{
    RouteLockedIndex(mDisplayClocks, atom);
}

// Clips of the media pool.
void CVynSwitcher::HandleAtomMediaPlayerClipStatus(void*, TyvAtomMediaPlayerClipStatus* atom)
{
    if (!mMediaPool)
        return;
    // The clip index is used as it stands here, unlike in the audio entry handler below, which
    // counts from 1.
    if (VynFeature* clip = mMediaPool->GetClip(U8(atom, 8)))
        clip->HandleRoutedAtom(CodeOf(atom), atom);
}
void CVynSwitcher::HandleAtomMediaPlayerAudioEntry(void*, TyvAtomMediaPlayerAudioEntry* atom)
{
    // Audio entries count clips from 1, so entry 1 goes to clip 0. Entry 0 names no clip and is
    // dropped before the subtraction, which would otherwise wrap to a huge index.
    uint8_t index = U8(atom, 8);
    if (!mMediaPool || index == 0)
        return;
    if (VynFeature* clip = mMediaPool->GetClip(index - 1u))
        clip->HandleRoutedAtom(CodeOf(atom), atom);
}

// Members.
ROUTE_MEMBER(CapabilitiesMediaPlayer, mMediaPool)
ROUTE_MEMBER(MediaPlayerSetup, mMediaPool)
ROUTE_MEMBER(MediaPlayerImageFrameEntry, mMediaPool)
ROUTE_MEMBER(MediaPlayerImageFrameMultiEntry, mMediaPool)
ROUTE_MEMBER(MediaPoolLockObtained, mMediaPool)
ROUTE_MEMBER(MediaPoolLockStatus, mMediaPool)
ROUTE_MEMBER(StillCaptureAvailability, mMediaPool)
ROUTE_MEMBER(CapabilitiesMacros, mMacroPool)
ROUTE_MEMBER(MacroProperties, mMacroPool)
ROUTE_MEMBER(MacroRunProperties, mMacroControl)
ROUTE_MEMBER(MacroRecordStatus, mMacroControl)
ROUTE_MEMBER(FileTransferCanDownload, mTransferQueue)
ROUTE_MEMBER(FileTransferError, mTransferQueue)
ROUTE_MEMBER(FileTransferComplete, mTransferQueue)
ROUTE_MEMBER(FileTransferData, mTransferQueue)
ROUTE_MEMBER(MfgTestResult, mMfgTest)

// Single objects.
ROUTE_SINGLE(AudioMixerProperties, mAudioMixer)
ROUTE_SINGLE(AudioMixerMasterOutProperties, mAudioMixer)
ROUTE_SINGLE(AudioMixerMonitorOutProperties, mAudioMixer)
ROUTE_SINGLE(AudioMixerHeadphoneOutProperties, mAudioMixer)
ROUTE_SINGLE(VeltrixAudioMixerProperties, mVeltrixAudioMixer)
ROUTE_SINGLE(VeltrixAudioMixerMasterOutProperties, mVeltrixAudioMixer)
ROUTE_SINGLE(VeltrixAudioMixerMasterOutEqualiserBandProperties, mVeltrixAudioMixer)
ROUTE_SINGLE(VeltrixAudioMixerMasterOutCompressorProperties, mVeltrixAudioMixer)
ROUTE_SINGLE(VeltrixAudioMixerMasterOutLimiterProperties, mVeltrixAudioMixer)
ROUTE_SINGLE(VeltrixAudioMixerMasterOutLevels, mVeltrixAudioMixer)
ROUTE_SINGLE(CapabilitiesVeltrixAudioMixerHeadphoneOut, mVeltrixAudioMixer)
ROUTE_SINGLE(VeltrixAudioMixerHeadphoneOutProperties, mVeltrixAudioMixer)
ROUTE_SINGLE(VeltrixAudioMixerSolo, mVeltrixAudioMixer)
ROUTE_SINGLE(CameraControlSettings, mCameraControl)
ROUTE_SINGLE(CameraControlCommandProperties, mCameraControl)
ROUTE_SINGLE(RecordToMediaRecordingTimecode, mRecordAV)
ROUTE_SINGLE(RecordToMediaRecordingDuration, mRecordAV)
ROUTE_SINGLE(StreamRtmpAudioBitrates, mStreamRTMP)
ROUTE_SINGLE(StreamRtmpStreamingTimecode, mStreamRTMP)
ROUTE_SINGLE(StreamRtmpStreamingDuration, mStreamRTMP)
ROUTE_SINGLE(StreamRtmpStreamingStatistics, mStreamRTMP)
ROUTE_SINGLE(StreamRtmpAuthentication, mStreamRTMP)
ROUTE_SINGLE(StreamRtmpLowLatency, mStreamRTMP)

void CVynSwitcher::HandleRecordingPassThrough(uint32_t bit, std::unique_ptr<VynFeature>& target, void* atom)
{
    {
        // The inner block releases the mutex before the target runs. The bit records that the
        // message arrived and is set even when there is no recorder or streamer to receive it.
        vyn_object::ScopedLock lock(&mMutex);
        mValidBits |= bit;
    }
    RouteToSingle(target, atom);
}

void CVynSwitcher::HandleAtomRecordToMediaStatus(void*, TyvAtomRecordToMediaStatus* atom)
{
    HandleRecordingPassThrough(kValidRecorder, mRecordAV, atom);
}
void CVynSwitcher::HandleAtomRecordToMediaSetup(void*, TyvAtomRecordToMediaSetup* atom)
{
    HandleRecordingPassThrough(kValidRecorder, mRecordAV, atom);
}
void CVynSwitcher::HandleAtomRecordToMediaDisk(void*, TyvAtomRecordToMediaDisk* atom)
{
    HandleRecordingPassThrough(kValidRecorder, mRecordAV, atom);
}
void CVynSwitcher::HandleAtomRecordAllISOInputs(void*, TyvAtomRecordAllISOInputs* atom)
{
    HandleRecordingPassThrough(kValidRecordAllISO, mRecordAV, atom);
}
void CVynSwitcher::HandleAtomStreamRtmpStatus(void*, TyvAtomStreamRtmpStatus* atom)
{
    HandleRecordingPassThrough(kValidStreamer, mStreamRTMP, atom);
}
void CVynSwitcher::HandleAtomStreamRtmpSetup(void*, TyvAtomStreamRtmpSetup* atom)
{
    HandleRecordingPassThrough(kValidStreamer, mStreamRTMP, atom);
}

void CVynSwitcher::HandleAtomSoftwareVersion(void*, TyvAtomSoftwareVersion*)
{
    // Only the arrival matters here; the contents of the message are not read.
    vyn_object::ScopedLock lock(&mMutex);
    mValidBits |= kValidSoftwareVersion;
}

// ---------------------------------------------------------------------------------------------
// Capabilities

void CVynSwitcher::HandleAtomCapabilitiesVersion(void*, TyvAtomCapabilitiesVersion* atom)
{
    // The connection is picked up under the mutex but stopped after it is released, so TriggerStop
    // does not run with the mutex held.
    VynSwitcherConnection* connection = nullptr;
    {
        vyn_object::ScopedLock lock(&mMutex);
        // Only an exact match counts as valid. Any other value, higher or lower, leaves
        // kValidVersion unset and marks the protocol as unsupported.
        if (HostU32(atom, 8) == 0x0002001E) {
            mValidBits |= kValidVersion;
        } else {
            mUnsupportedProtocol = true;
            // The stop waits until the product information is in, so the name and model are
            // already stored when the connection ends. If it has not arrived yet,
            // HandleAtomCapabilitiesProductInfo triggers the stop instead, so either order of the
            // two messages works.
            if (mProductInfoReceived)
                connection = mConnection.load();
        }
    }
    if (connection)
        connection->TriggerStop();
}

void CVynSwitcher::HandleAtomCapabilitiesProductInfo(void*, TyvAtomCapabilitiesProductInfo* atom)
{
    VynSwitcherConnection* connection = nullptr;
    {
        vyn_object::ScopedLock lock(&mMutex);
        const uint8_t* p = reinterpret_cast<const uint8_t*>(atom);
        // The name field is 40 bytes long, from 8 to 47, and a full one has no terminator. The
        // length is therefore capped at 40 and the zero is added below, so mProductName needs room
        // for 41 bytes. The model byte follows directly at 48.
        size_t n = strnlen(reinterpret_cast<const char*>(p + 8), 40);
        n = Utf8WholeCharacterPrefix(reinterpret_cast<const char*>(p + 8), n, 40);
        std::memcpy(mProductName, p + 8, n);
        mProductName[n] = 0;
        mModel = p[48];
        mValidBits |= kValidProductInfo;
        mProductInfoReceived = true;
        // The recorder and streamer come with the later of "_pin" and "_top".
        if ((mValidBits & kValidTopLevel) && VynProducts::IsRecordingModel(mModel) && !mRecordAV && !mStreamRTMP) {
            // Both pointers were null, so a repeated message does not replace objects that are
            // already in use. MakeFeature is called with the mutex held, here and in the other
            // handlers that create objects.
            VynFeatureArgs args;
            args.root = this;
            mRecordAV = MakeFeature(VynFeatureKind::RecordAV, args);
            mStreamRTMP = MakeFeature(VynFeatureKind::StreamRTMP, args);
        }
        // The other half of the rule in HandleAtomCapabilitiesVersion: the version came first and
        // was refused, and the stop was left to this message.
        if (mUnsupportedProtocol)
            connection = mConnection.load();
    }
    if (connection)
        connection->TriggerStop();
}

void CVynSwitcher::HandleAtomCapabilitiesTopLevel(void*, TyvAtomCapabilitiesTopLevel* atom)
{
    vyn_object::ScopedLock lock(&mMutex);
    // Taken once: a repeat changes nothing, not even the stored message.
    if (mValidBits & kValidTopLevel)
        return;
    const uint8_t* p = reinterpret_cast<const uint8_t*>(atom);
    // Each object learns its index when it is made, and the loops below append in the same order,
    // so position and index agree. RouteByIndex relies on this.
    auto make = [&](VynFeatureKind kind, int64_t index) {
        VynFeatureArgs args;
        args.root = this;
        args.index = index;
        return MakeFeature(kind, args);
    };
    // Each count is one byte, and a count of 0 makes nothing. At 255 the loop still ends, since i
    // reaches 255 and fails the test before it could wrap round.
    for (uint8_t i = 0; i < p[8]; ++i)
        mMixEffectBlocks.push_back(make(VynFeatureKind::MixEffectBlock, i));
    for (uint8_t i = 0; i < p[10]; ++i)
        mDownstreamKeys.push_back(make(VynFeatureKind::DownstreamKey, i));
    for (uint8_t i = 0; i < p[13]; ++i)
        mMediaPlayers.push_back(make(VynFeatureKind::MediaPlayer, i));
    for (uint8_t i = 0; i < p[14]; ++i)
        mMultiViews.push_back(make(VynFeatureKind::MultiView, i));
    // A non-zero value makes a single port with index 0, whatever the value is.
    // HandleAtomSerialPortFunction therefore looks only at the front of the list.
    if (p[15])
        mSerialPorts.push_back(make(VynFeatureKind::SerialPort, 0));
    for (uint8_t i = 0; i < p[16]; ++i)
        mQuadrels.push_back(make(VynFeatureKind::Quadrel, i));
    for (uint8_t i = 0; i < p[12]; ++i)
        mMixMinusOutputs.push_back(make(VynFeatureKind::MixMinusOutput, i));
    // This and the next two bytes act as flags. Where one is zero the pointer stays null, and the
    // single-object routes drop the messages meant for it.
    if (p[20])
        mAudioMixer = make(VynFeatureKind::AudioMixer, 0);
    if (p[23])
        mVeltrixAudioMixer = make(VynFeatureKind::VeltrixAudioMixer, 0);
    if (p[26])
        mCameraControl = make(VynFeatureKind::CameraControl, 0);
    mValidBits |= kValidTopLevel;
    // Copied with the mutex still held and together with the valid bit, so code that takes the
    // mutex and sees the bit also finds the stored counts.
    std::memcpy(mTopLevel, p, sizeof mTopLevel);
    // The recorder and streamer come with the later of "_pin" and "_top".
    if (VynProducts::IsRecordingModel(mModel) && !mRecordAV && !mStreamRTMP) {
        mRecordAV = make(VynFeatureKind::RecordAV, 0);
        mStreamRTMP = make(VynFeatureKind::StreamRTMP, 0);
    }
}

void CVynSwitcher::HandleAtomCapabilitiesMultiView(void*, TyvAtomCapabilitiesMultiView* atom)
{
    {
        // The label capabilities are stored before the multiviews get the message, so a multiview
        // that asks the root while handling it already finds the new values.
        vyn_object::ScopedLock lock(&mMutex);
        mLabelVideoCapability = U8(atom, 11);
        mLabelForceCapability2 = U8(atom, 12);
        mValidBits |= kValidMultiView;
    }
    // This message is not addressed to one multiview, so each existing one receives it.
    for (auto& mv : mMultiViews)
        if (mv)
            mv->HandleRoutedAtom(CodeOf(atom), atom);
}

void CVynSwitcher::HandleAtomCapabilitiesTessara(void*, TyvAtomCapabilitiesTessara* atom)
{
    // These values are needed when a Tessara input is created, so this message has to come before
    // that input's properties message.
    vyn_object::ScopedLock lock(&mMutex);
    mTessaraBorder = U8(atom, 9);
    mTessaraBoxes = U8(atom, 10);
    mValidBits |= kValidTessara;
}

void CVynSwitcher::HandleAtomCapabilitiesAudioMixer(void*, TyvAtomCapabilitiesAudioMixer* atom)
{
    {
        vyn_object::ScopedLock lock(&mMutex);
        // The count and its bit are in place before the mixer handles the message, and the mutex
        // is released in between.
        mAudioInputCount = U8(atom, 8);
        mValidBits |= kValidAudioMixer;
    }
    RouteToSingle(mAudioMixer, atom);
}

void CVynSwitcher::HandleAtomCapabilitiesVeltrixAudioMixer(void*, TyvAtomCapabilitiesVeltrixAudioMixer* atom)
{
    {
        vyn_object::ScopedLock lock(&mMutex);
        mVeltrixInputCount = U8(atom, 8);
        mValidBits |= kValidVeltrixAudioMixer;
    }
    RouteToSingle(mVeltrixAudioMixer, atom);
}

void CVynSwitcher::HandleAtomCapabilitiesDVE(void*, TyvAtomCapabilitiesDVE* atom)
{
    // There is no block index to route by, so each block gets the message. The valid bit is set
    // only afterwards, so once it is visible the blocks have already handled their DVE
    // capabilities.
    for (auto& block : mMixEffectBlocks)
        if (block)
            block->HandleRoutedAtom(CodeOf(atom), atom);
    vyn_object::ScopedLock lock(&mMutex);
    mValidBits |= kValidDVE;
}

void CVynSwitcher::HandleAtomCapabilitiesVeltrixEqualiserBandRange(void*, TyvAtomCapabilitiesVeltrixEqualiserBandRange* atom)
{
    const uint8_t* p = reinterpret_cast<const uint8_t*>(atom);
    // Held in 64 bits so the size sum cannot wrap. Three entries need 12 + 36 = 48 bytes, while
    // 65535 entries need 786432, which no 16-bit size can match.
    const uint64_t count = HostU16(p, 8);
    // Used only when the size is exactly 12 + 12N.
    if (SizeOf(atom) != 12 + 12 * count)
        return;
    vyn_object::ScopedLock lock(&mMutex);
    // The bit is set before the check for existing ranges, so a repeat, or a message with no
    // entries, still counts as received. Once filled, the ranges are not changed again.
    mValidBits |= kValidVeltrixBandRanges;
    if (!mBandRanges.empty())
        return;
    for (uint64_t i = 0; i < count; ++i) {
        const uint8_t* e = p + 12 + 12 * i;
        // The low four bits of the entry's first byte are the key, so keys run from 0 to 15. If a
        // key occurs twice in one message, the later entry replaces the earlier one.
        mBandRanges[e[0] & 0x0Fu] = {HostU32(e, 4), HostU32(e, 8)};
    }
}

// ---------------------------------------------------------------------------------------------
// Property messages that create objects

void CVynSwitcher::HandleAtomInputProperties(void*, TyvAtomInputProperties* atom)
{
    vyn_object::ScopedLock lock(&mMutex);
    int64_t id = HostU16(atom, 8);
    // A known id only needs its properties passed on. The pointer is taken under the mutex and
    // used after Unlock.
    auto it = mInputs.find(id);
    if (it != mInputs.end()) {
        VynFeature* input = it->second.get();
        lock.Unlock();
        if (input)
            input->HandleRoutedAtom(CodeOf(atom), atom);
        return;
    }
    // New inputs are accepted only while the initial state is coming in. After that an unknown id
    // is ignored, so the set of inputs stays fixed.
    if (mInitialStateComplete)
        return;
    VynFeatureArgs args;
    args.root = this;
    args.index = id;
    std::unique_ptr<VynFeature> input = MakeFeature(VynFeatureKind::Input, args);
    if (!input)
        return;
    // Kept because the next line moves ownership into mInputs. The object stays where it is, so
    // the pointer remains good for the rest of the method.
    VynFeature* inputPtr = input.get();
    mInputs[id] = std::move(input);
    uint8_t type = U8(atom, 40);
    std::unique_ptr<VynFeature> part;
    bool initialise = true;
    VynFeatureArgs partArgs;
    partArgs.root = this;
    partArgs.holder = inputPtr;
    if (type == kPortAux) {
        // The index is the number of aux outputs so far, so the first aux input gets 0 and the
        // third gets 2. Message indexes for aux outputs refer to this order of arrival, not to
        // input ids.
        partArgs.index = static_cast<int64_t>(mAuxOutputs.size());
        part = MakeFeature(VynFeatureKind::InputAux, partArgs);
        if (part) {
            mAuxOutputs.push_back(part.get());
            // The size is tested after the push, so 1 means this is the first aux output. Only
            // that one gets a display clock, and only on models that have one.
            if (mAuxOutputs.size() == 1 && VynProducts::IsDisplayClockModel(mModel)) {
                VynFeatureArgs clockArgs;
                clockArgs.root = this;
                clockArgs.holder = part.get();
                clockArgs.index = static_cast<uint8_t>(mDisplayClocks.size());
                std::unique_ptr<VynFeature> clock = MakeFeature(VynFeatureKind::DisplayClock, clockArgs);
                if (clock) {
                    // The list keeps a plain pointer for routing, while the aux part owns the
                    // clock. The pointer has to be stored before the move empties the local.
                    mDisplayClocks.push_back(clock.get());
                    part->SetDisplayClock(std::move(clock));
                }
            }
        }
    } else if (type == kPortTessara) {
        // A Tessara part needs its box count and border setting, so both capability messages must
        // be in, and byte 19 of the top-level message must not be zero.
        if ((mValidBits & kValidTopLevel) && (mValidBits & kValidTessara) && TOP(19) != 0) {
            partArgs.index = static_cast<int64_t>(mTessaras.size());
            partArgs.boxes = mTessaraBoxes;
            partArgs.border = mTessaraBorder != 0;
            part = MakeFeature(VynFeatureKind::InputTessara, partArgs);
            if (part)
                mTessaras.push_back(part.get());
        } else {
            // The input stays in mInputs and still gets its properties, but it is not given its
            // type.
            initialise = false;
        }
    } else if (type == kPortColour) {
        partArgs.index = static_cast<int64_t>(mColourGenerators.size());
        part = MakeFeature(VynFeatureKind::InputColor, partArgs);
        if (part)
            mColourGenerators.push_back(part.get());
    }
    if (initialise)
        inputPtr->InitialiseAsType(type, std::move(part));
    lock.Unlock();
    // The message that created the input also carries its first properties, so it is delivered
    // like any later one, after the part is in place and the mutex is free.
    inputPtr->HandleRoutedAtom(CodeOf(atom), atom);
}

void CVynSwitcher::HandleAudioInputProperties(bool veltrix, void* atom, bool link)
{
    // Both mixers share this method; the flag picks the list here, and further down the kind of
    // object and the setter on the parent.
    auto& list = veltrix ? mVeltrixAudioInputs : mAudioInputs;
    vyn_object::ScopedLock lock(&mMutex);
    int64_t id = HostU16(atom, 8);
    VynFeature* target = FindById(list, id);
    if (!target) {
        // As with inputs, an unknown id creates an object only during the initial state. The early
        // return releases the mutex through the lock's destructor.
        if (mInitialStateComplete)
            return;
        VynFeatureArgs args;
        args.root = this;
        args.index = id;
        std::unique_ptr<VynFeature> created =
            MakeFeature(veltrix ? VynFeatureKind::VeltrixAudioInput : VynFeatureKind::AudioInput, args);
        if (!created)
            return;
        target = created.get();
        list.push_back(std::move(created));
        if (link) {
            // The owner field has two meanings. With type 1 it is a media player index and is
            // checked against the list; with type 0 it is an input id and is looked up. Any other
            // type, or an owner that is not found, leaves the audio input without a parent.
            uint8_t typeIndex = U8(atom, 10);
            uint16_t owner = HostU16(atom, 12);
            VynFeature* parent = nullptr;
            if (typeIndex == 1 && owner < mMediaPlayers.size())
                parent = mMediaPlayers[owner].get();
            else if (typeIndex == 0) {
                auto it = mInputs.find(owner);
                parent = it != mInputs.end() ? it->second.get() : nullptr;
            }
            if (parent) {
                // Linked in both directions before the first properties are delivered, so the
                // handler already sees its parent. Linking happens only at creation, so later
                // messages do not change it.
                target->SetParent(parent);
                if (veltrix)
                    parent->SetVeltrixAudioInput(target);
                else
                    parent->SetAudioInput(target);
            }
        }
    }
    lock.Unlock();
    target->HandleRoutedAtom(CodeOf(atom), atom);
}

void CVynSwitcher::HandleAtomAudioMixerInputProperties(void*, TyvAtomAudioMixerInputProperties* atom)
{
    HandleAudioInputProperties(false, atom, true);
}
void CVynSwitcher::HandleAtomVeltrixAudioMixerInputProperties(void*, TyvAtomVeltrixAudioMixerInputProperties* atom)
{
    HandleAudioInputProperties(true, atom, true);
}
void CVynSwitcher::HandleAtomVeltrixAudioMixerAnalogInputExtendedProperties(
    void*, TyvAtomVeltrixAudioMixerAnalogInputExtendedProperties* atom)
{
    // Passing false keeps bytes 10 and 12 of this message from being read as an owner type and an
    // owner.
    HandleAudioInputProperties(true, atom, false);
}

// Veltrix source messages go to the input named by the first payload field (rule 3).
#define ROUTE_VELTRIX_INPUT(Name, offset)                                                                              \
    void CVynSwitcher::HandleAtom##Name(void*, TyvAtom##Name* atom)                                                    \
    {                                                                                                                  \
        vyn_object::ScopedLock lock(&mMutex);                                                                          \
        VynFeature* target = FindById(mVeltrixAudioInputs, HostU16(atom, offset));                                     \
        lock.Unlock();                                                                                                 \
        if (target)                                                                                                    \
            target->HandleRoutedAtom(CodeOf(atom), atom);                                                              \
    }
// These handlers only look an input up and never create one, so a message for an unknown id is
// dropped.
ROUTE_VELTRIX_INPUT(VeltrixAudioMixerInputSourceProperties, 8)
ROUTE_VELTRIX_INPUT(VeltrixAudioMixerInputSourceDeactivated, 8)
ROUTE_VELTRIX_INPUT(VeltrixAudioMixerInputSourceEqualiserBandProperties, 8)
ROUTE_VELTRIX_INPUT(VeltrixAudioMixerInputSourceExpanderProperties, 8)
ROUTE_VELTRIX_INPUT(VeltrixAudioMixerInputSourceCompressorProperties, 8)
ROUTE_VELTRIX_INPUT(VeltrixAudioMixerInputSourceLimiterProperties, 8)
// "FMLv": the input id follows the 64-bit source id.
ROUTE_VELTRIX_INPUT(VeltrixAudioMixerInputSourceLevels, 16)

void CVynSwitcher::HandleAtomAudioMixerLevels(void*, TyvAtomAudioMixerLevels* atom)
{
    // Used only when the size is exactly what the counts give: 44 + 2N (+2 for odd N) + 16M.
    const uint8_t* p = reinterpret_cast<const uint8_t*>(atom);
    // With three ids and three entries the size must be 44 + 6 + 2 + 48 = 100. The 2 is padding
    // that brings an odd number of two-byte ids up to a multiple of four.
    const uint64_t ids = HostU16(p, 8), entries = HostU16(p, 10);
    if (SizeOf(atom) != 44 + 2 * ids + (ids % 2 ? 2 : 0) + 16 * entries)
        return;
    // The mixer takes the whole message, then each input its own entry, only when every entry
    // has its id.
    RouteToSingle(mAudioMixer, atom);
    if (ids != entries || ids == 0)
        return;
    // The entries start after the ids and their padding, at byte 52 for three ids. Id and entry
    // are paired by position, so the third id, at byte 48, takes the 16 bytes from 84.
    const uint8_t* levels = p + 44 + 2 * ids + (ids % 2 ? 2 : 0);
    for (uint64_t i = 0; i < ids; ++i)
        if (VynFeature* input = FindById(mAudioInputs, HostU16(p, 44 + 2 * i)))
            input->HandleAudioLevelEntry(levels + 16 * i);
}

void CVynSwitcher::HandleAtomAudioMixerTally(void*, TyvAtomAudioMixerTally* atom)
{
    // Used only when the size is exactly 10 + 3N rounded up to a multiple of 4.
    const uint8_t* p = reinterpret_cast<const uint8_t*>(atom);
    const uint64_t count = HostU16(p, 8);
    // Three entries take 19 bytes, so the size must be 20. The check also keeps the loop below
    // inside the message, since it trusts the count.
    if (SizeOf(atom) != ((10 + 3 * count + 3) & ~uint64_t(3)))
        return;
    for (uint64_t i = 0; i < count; ++i) {
        int64_t id = HostU16(p, 10 + 3 * i);
        // An id without an audio input is skipped and the remaining entries are still used.
        if (VynFeature* input = FindById(mAudioInputs, id))
            input->HandleAudioTallyEntry(p[10 + 3 * i + 2] != 0);
    }
}

void CVynSwitcher::HandleAtomVeltrixAudioMixerTally(void*, TyvAtomVeltrixAudioMixerTally* atom)
{
    // Used only when the size is exactly 16 + 11N rounded up to a multiple of 4; entries of 11
    // packed bytes (source id, input id, mixed in) go to their inputs one by one.
    const uint8_t* p = reinterpret_cast<const uint8_t*>(atom);
    const uint64_t count = HostU16(p, 8);
    // Two entries end at byte 38, so the size must be 40.
    if (SizeOf(atom) != ((16 + 11 * count + 3) & ~uint64_t(3)))
        return;
    for (uint64_t i = 0; i < count; ++i) {
        const uint8_t* entry = p + 16 + 11 * i;
        // The mutex is taken again for each entry and released before the call, so no input runs
        // with it held, at the cost of one lock per entry.
        vyn_object::ScopedLock lock(&mMutex);
        // The input id follows the eight-byte source id. The whole entry is passed on, because the
        // input has to find the right source itself.
        VynFeature* input = FindById(mVeltrixAudioInputs, HostU16(entry, 8));
        lock.Unlock();
        if (input)
            input->HandleVeltrixAudioTallyEntry(entry);
    }
}

void CVynSwitcher::HandleTalkback(bool create, void* atom)
{
    uint32_t kind;
    // An id that cannot be converted names no known talkback, so the message is dropped before the
    // mutex is taken.
    if (!ConvertFromTyvTalkbackMixerId(U8(atom, 8), kind))
        return;
    vyn_object::ScopedLock lock(&mMutex);
    VynFeature* target = FindById(mTalkbacks, kind);
    // Only the mixer properties message may create a talkback, and only during the initial state.
    // Input properties for a talkback that does not exist yet are dropped.
    if (!target && create && !mInitialStateComplete) {
        VynFeatureArgs args;
        args.root = this;
        args.index = kind;
        std::unique_ptr<VynFeature> created = MakeFeature(VynFeatureKind::Talkback, args);
        // Read before the move below empties the pointer. If nothing was made, the target is null
        // too and the message goes no further.
        target = created.get();
        if (created)
            mTalkbacks.push_back(std::move(created));
    }
    lock.Unlock();
    if (target)
        target->HandleRoutedAtom(CodeOf(atom), atom);
}

void CVynSwitcher::HandleAtomAudioTalkbackMixerProperties(void*, TyvAtomAudioTalkbackMixerProperties* atom)
{
    HandleTalkback(true, atom);
}
void CVynSwitcher::HandleAtomAudioTalkbackInputProperties(void*, TyvAtomAudioTalkbackInputProperties* atom)
{
    HandleTalkback(false, atom);
}

void CVynSwitcher::HandleAtomMixMinusOutProperties(void*, TyvAtomMixMinusOutProperties* atom)
{
    vyn_object::ScopedLock lock(&mMutex);
    size_t index = U8(atom, 8);
    if (index >= mMixMinusOutputs.size())
        return;
    VynFeature* output = mMixMinusOutputs[index].get();
    // Output and aux output are paired by equal index, so output 1 belongs to the second aux input
    // that arrived. The link is made only during the initial state, when byte 11 is not zero and
    // that aux output already exists.
    if (output && !mInitialStateComplete && U8(atom, 11) != 0 && index < mAuxOutputs.size() && mAuxOutputs[index]) {
        output->SetParent(mAuxOutputs[index]);
        mAuxOutputs[index]->SetMixMinusOutput(output);
    }
    lock.Unlock();
    // The output gets its properties whether or not it was linked.
    if (output)
        output->HandleRoutedAtom(CodeOf(atom), atom);
}

void CVynSwitcher::HandleAtomSerialPortFunction(void*, TyvAtomSerialPortFunction* atom)
{
    vyn_object::ScopedLock lock(&mMutex);
    VynFeature* port = mSerialPorts.empty() ? nullptr : mSerialPorts.front().get();
    lock.Unlock();
    if (port)
        port->HandleRoutedAtom(CodeOf(atom), atom);
}

void CVynSwitcher::HandleAtomTalliedSources(void*, TyvAtomTalliedSources* atom)
{
    const uint8_t* p = reinterpret_cast<const uint8_t*>(atom);
    uint16_t size = SizeOf(atom);
    uint16_t count = HostU16(p, 8);
    // The pointers are copied under the mutex so that SetTallySelection can be called for each
    // input without holding it. Building one map also avoids taking the mutex for each entry.
    std::map<int64_t, VynFeature*> inputs;
    {
        vyn_object::ScopedLock lock(&mMutex);
        for (auto& kv : mInputs)
            inputs[kv.first] = kv.second.get();
    }
    // The count is limited by the size, so only whole entries are read. With a count of 5 and a
    // size of 20, the third entry ends at 19 and is used, while the fourth would end at 22 and
    // stops the loop.
    for (uint32_t i = 0; i < count && 10u + 3u * (i + 1) <= size; ++i) {
        auto it = inputs.find(HostU16(p, 10 + 3 * i));
        if (it != inputs.end() && it->second)
            it->second->SetTallySelection(p[10 + 3 * i + 2]);
    }
}

// ---------------------------------------------------------------------------------------------
// End of the initial state, corrupt messages, disconnection

void CVynSwitcher::HandleAtomInitialStateComplete(void*, TyvAtomInitialStateComplete*)
{
    vyn_object::ScopedLock lock(&mMutex);
    mValidBits |= kValidInitialStateComplete;
    // From here on, messages with unknown ids no longer create inputs, audio inputs or talkbacks,
    // and mix-minus outputs are no longer linked to aux outputs.
    mInitialStateComplete = true;
}

void CVynSwitcher::HandleCorruptAtom(void*, uint16_t size, void* atom)
{
    // A whole data message whose data length runs past its end belongs to one transfer: it fails
    // that transfer, not the connection. One cut short by its block is corrupt data like any
    // other, and nothing past the bytes in hand is read or written.
    if (atom && size >= 12 && TyvAtomBytesInHand(atom) >= size &&
        TyvAtomHeader::NetworkCode(atom) == VynFourCC("FTDa") && mTransferQueue) {
        // The message is still in network byte order here, but the transfer queue reads host order
        // like any routed target. The size, the code and the two 16-bit fields at 8 and 10 are
        // swapped in place; the test for 12 bytes above covers all of them.
        uint8_t* b = static_cast<uint8_t*>(atom);
        TyvSwapInPlace(b, 2);
        TyvSwapInPlace(b + 4, 4);
        TyvSwapInPlace(b + 8, 2);
        TyvSwapInPlace(b + 10, 2);
        mTransferQueue->HandleRoutedAtom(VynFourCC("FTDa"), atom);
        return;
    }
    // Set before the stop is triggered, so the reason is already recorded when the connection goes
    // down. The pointer is loaded once, so the test and the call use the same value.
    mCorrupt = true;
    if (VynSwitcherConnection* connection = mConnection.load())
        connection->TriggerStop();
}

// A message with an unknown code is ignored and the connection goes on, in contrast to a corrupt
// one.
void CVynSwitcher::HandleUnknownAtom(void*, uint16_t, void*) {}

void CVynSwitcher::Disconnected()
{
    // The transfer queue learns of the loss before the root announces the disconnection, so its
    // handling has already run when the event goes out.
    if (mTransferQueue)
        mTransferQueue->ConnectionLost();
    NotifyRoot(kVynSwitcherEventDisconnected, 0);
}
