// The earlier media pool, stills, clip and camera control interfaces against recording
// stand-ins: forwarding, the renamed byte operations, old elements handed out by the v4_0 pool,
// and the slot order.
#include "CVynSwitcherMediaAdapters.h"
#include "AdapterChecks.h"

#include <gtest/gtest.h>

using namespace compat_test;

namespace {

struct RecStills : RecordingObject<IVynSwitcherStills> {
    RecStills() : RecordingObject(IID_IVynSwitcherStills), v4_0(this) {}
    VYN_STILLS_OPS_v4_0(VYN_RECORD)
    VYN_RECORD(SetName, (uint32_t index, CFStringRef name), (index, name))
    IUnknown* Extra(REFIID iid) override
    {
        return VynIsEqualIID(iid, IID_IVynSwitcherStills_v4_0) ? static_cast<IVynSwitcherStills_v4_0*>(&v4_0) : nullptr;
    }
    CVynSwitcherStills_v4_0 v4_0;
};

struct RecClip : RecordingObject<IVynSwitcherClip> {
    RecClip() : RecordingObject(IID_IVynSwitcherClip), v4_0(this) {}
    VYN_CLIP_OPS_v4_0(VYN_RECORD)
    VYN_RECORD(SetName, (CFStringRef name), (name))
    VYN_RECORD(SetAudioName, (CFStringRef name), (name))
    IUnknown* Extra(REFIID iid) override
    {
        return VynIsEqualIID(iid, IID_IVynSwitcherClip_v4_0) ? static_cast<IVynSwitcherClip_v4_0*>(&v4_0) : nullptr;
    }
    CVynSwitcherClip_v4_0 v4_0;
};

struct RecPool : RecordingObject<IVynSwitcherMediaPool> {
    RecPool() : RecordingObject(IID_IVynSwitcherMediaPool) {}
    VYN_MEDIA_POOL_OPS_BODY(VYN_RECORD)
    VYN_MEDIA_POOL_OPS_CALLBACKS(VYN_RECORD)
    VYN_RECORD(Clear, (), ())
    VYN_RECORD(DoesVideoModeChangeClearMediaPool, (uint32_t videoMode, bool* clear), (videoMode, clear))
    HRESULT STDMETHODCALLTYPE GetStills(IVynSwitcherStills** out) override
    {
        log->push_back("GetStills");
        if (result < 0 || !out)
            return result;
        stills.AddRef();
        *out = &stills;
        return result;
    }
    HRESULT STDMETHODCALLTYPE GetClip(uint32_t index, IVynSwitcherClip** out) override
    {
        log->push_back("GetClip");
        if (result < 0 || !out || index > 0)
            return result < 0 ? result : E_INVALIDARG;
        clip.AddRef();
        *out = &clip;
        return result;
    }
    RecStills stills;
    RecClip clip;
};

struct RecCamera : RecordingObject<IVynSwitcherCameraControl> {
    RecCamera() : RecordingObject(IID_IVynSwitcherCameraControl) {}
    VYN_CAMERA_OPS_HEAD(VYN_RECORD)
    VYN_CAMERA_OPS_TYPED(VYN_RECORD, Int8s, int8_t)
    VYN_CAMERA_OPS_WIDE(VYN_RECORD)
    VYN_RECORD(SetString, (uint32_t d, uint32_t c, uint32_t p, CFStringRef v), (d, c, p, v))
    VYN_RECORD(GetString, (uint32_t d, uint32_t c, uint32_t p, CFStringRef* v), (d, c, p, v))
};

TEST(MediaAdapters, EveryOperationReachesItsCurrentCounterpart)
{
    RecPool pool;
    RecCamera camera;
    VynMediaPoolAdapters poolAdapters(&pool);
    CVynSwitcherCameraControl_v7_0_3 camera_v7_0_3(&camera);
    // The camera's byte operations are the current Int8s ones.
    ForwardTable table([](const std::string& op) {
        if (op.size() > 5 && op.compare(op.size() - 5, 5, "Bytes") == 0)
            return op.substr(0, op.size() - 5) + "Int8s";
        return op;
    });
#define TABLE(...) VYN_FORWARD_TABLE(table, __VA_ARGS__)
    TABLE("MediaPool_v8_1", &pool, IVynSwitcherMediaPool_v8_1, &poolAdapters.v8_1, VYN_MEDIA_POOL_OPS_v8_1)
    TABLE("MediaPool_v4_0", &pool, IVynSwitcherMediaPool_v4_0, &poolAdapters.v4_0, VYN_MEDIA_POOL_OPS_BODY)
    TABLE("MediaPool_v4_0", &pool, IVynSwitcherMediaPool_v4_0, &poolAdapters.v4_0, VYN_MEDIA_POOL_OPS_CALLBACKS)
    TABLE("Stills_v4_0", &pool.stills, IVynSwitcherStills_v4_0, &pool.stills.v4_0, VYN_STILLS_OPS_v4_0)
    TABLE("Clip_v4_0", &pool.clip, IVynSwitcherClip_v4_0, &pool.clip.v4_0, VYN_CLIP_OPS_v4_0)
    TABLE("CameraControl_v7_0_3", &camera, IVynSwitcherCameraControl_v7_0_3, &camera_v7_0_3, VYN_CAMERA_OPS_v7_0_3)
#undef TABLE
    EXPECT_EQ(table.rows.size(), 11u + 6u + 2u + 13u + 23u + 26u);
    ExpectForwarding(table.rows, Lookups::Counted);
}

TEST(MediaAdapters, V4_0PoolHandsOutOldElements)
{
    RecPool pool;
    VynMediaPoolAdapters adapters(&pool);
    pool.result = S_OK;
    IVynSwitcherStills_v4_0* stills = nullptr;
    ASSERT_EQ(adapters.v4_0.GetStills(&stills), S_OK);
    EXPECT_EQ(stills, &pool.stills.v4_0);
    EXPECT_EQ(pool.stills.refs, 2); // the caller's only
    // Back to the current stills, one count.
    LPVOID current = nullptr;
    ASSERT_EQ(stills->QueryInterface(IID_IVynSwitcherStills, &current), S_OK);
    EXPECT_EQ(current, static_cast<IVynSwitcherStills*>(&pool.stills));
    EXPECT_EQ(pool.stills.refs, 3);
    stills->Release();
    static_cast<IUnknown*>(current)->Release();
    EXPECT_EQ(pool.stills.refs, 1);

    IVynSwitcherClip_v4_0* clip = nullptr;
    ASSERT_EQ(adapters.v4_0.GetClip(0, &clip), S_OK);
    EXPECT_EQ(clip, &pool.clip.v4_0);
    clip->Release();
    EXPECT_EQ(pool.clip.refs, 1);

    // An index the pool refuses: its failure, and the out value stays.
    auto* untouched = reinterpret_cast<IVynSwitcherClip_v4_0*>(0x20);
    clip = untouched;
    EXPECT_EQ(adapters.v4_0.GetClip(5, &clip), E_INVALIDARG);
    EXPECT_EQ(clip, untouched);
    pool.result = kMarker;
    stills = nullptr;
    EXPECT_EQ(adapters.v4_0.GetStills(&stills), kMarker);
    EXPECT_EQ(stills, nullptr);
}

TEST(SlotOrder, OldMediaAndCameraInterfaces)
{
    SLOTS(IVynSwitcherStills_v4_0, S(GetCount), S(IsValid), S(GetName), S(GetHash), S(SetInvalid), S(Lock), S(Unlock),
          S(Upload), S(Download), S(CancelTransfer), S(GetProgress), S(AddCallback), S(RemoveCallback))
    SLOTS(IVynSwitcherClip_v4_0, S(GetIndex), S(IsValid), S(GetName), S(SetValid), S(SetInvalid), S(GetFrameCount),
          S(GetMaxFrameCount), S(IsFrameValid), S(GetFrameHash), S(IsAudioValid), S(GetAudioName), S(GetAudioHash),
          S(SetAudioInvalid), S(Lock), S(Unlock), S(UploadFrame), S(DownloadFrame), S(UploadAudio), S(DownloadAudio),
          S(CancelTransfer), S(GetProgress), S(AddCallback), S(RemoveCallback))
#define POOL_BODY                                                                                             \
    S(GetStills), S(GetClip), S(GetClipCount), S(CreateFrame), S(CreateAudio), S(GetFrameTotalForClips),      \
        S(GetClipMaxFrameCounts), S(SetClipMaxFrameCounts)
    SLOTS(IVynSwitcherMediaPool_v4_0, POOL_BODY, S(AddCallback), S(RemoveCallback))
    SLOTS(IVynSwitcherMediaPool_v8_1, POOL_BODY, S(Clear), S(AddCallback), S(RemoveCallback))
    SLOTS(IVynSwitcherCameraControl_v7_0_3, S(CreateIterator), S(GetPeriodicFlushInterval),
          S(SetPeriodicFlushInterval), S(GetParameterInfo), S(GetParameterPeriodicFlushEnabled),
          S(SetParameterPeriodicFlushEnabled), S(SetFlags), S(ToggleFlags), S(GetFlags), S(SetBytes), S(OffsetBytes),
          S(GetBytes), S(SetInt16s), S(OffsetInt16s), S(GetInt16s), S(SetInt32s), S(OffsetInt32s), S(GetInt32s),
          S(SetInt64s), S(OffsetInt64s), S(GetInt64s), S(OffsetFloats), S(SetFloats), S(GetFloats), S(AddCallback),
          S(RemoveCallback))
}

} // namespace
