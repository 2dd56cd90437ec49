// The earlier recorder, disk and streamer interfaces, served by adapters their current objects
// hold. The old GetDuration reported a time code: it is the current GetTimecode now.
#pragma once

#include "VynAdapter.h"
#include "VynSwitcherRecordingCompatAPI.h"

// Has the same three parameters as VYN_FORWARD_OP, so it can take its place in an operation list.
// The override keeps the old name and parameters while the call goes to GetTimecode, so the
// argument list must fit that method.
#define VYN_FORWARD_DURATION(name, params, args)                                                              \
    HRESULT STDMETHODCALLTYPE name params override { return this->mTarget->GetTimecode args; }

// Has no VYN_RECORD_OPS_ISO list, unlike the v8_5_3 adapter; the other groups are the same.
class CVynSwitcherRecordAV_v8_3 final : public VynAdapter<IVynSwitcherRecordAV_v8_3, IVynSwitcherRecordAV> {
public:
    using VynAdapter::VynAdapter;
    VYN_RECORD_OPS_HEAD(VYN_FORWARD_OP)
    VYN_RECORD_OPS_WORKING_SET(VYN_FORWARD_OP)
    VYN_OLD_DURATION(VYN_FORWARD_DURATION)
    VYN_RECORD_OPS_TAIL(VYN_FORWARD_OP)
};

// The lists must together cover the interface exactly: a missing operation leaves the class
// abstract, and an extra override does not compile.
class CVynSwitcherRecordAV_v8_5_3 final : public VynAdapter<IVynSwitcherRecordAV_v8_5_3, IVynSwitcherRecordAV> {
public:
    using VynAdapter::VynAdapter;
    VYN_RECORD_OPS_HEAD(VYN_FORWARD_OP)
    VYN_RECORD_OPS_ISO(VYN_FORWARD_OP)
    VYN_RECORD_OPS_WORKING_SET(VYN_FORWARD_OP)
    VYN_OLD_DURATION(VYN_FORWARD_DURATION)
    VYN_RECORD_OPS_TAIL(VYN_FORWARD_OP)
};

// The current disk has no request for its recording time: the old operation does nothing.
class CVynSwitcherRecordDisk_v8_3 final : public VynAdapter<IVynSwitcherRecordDisk_v8_3, IVynSwitcherRecordDisk> {
public:
    using VynAdapter::VynAdapter;
    // RequestRecordingTimeAvailable answers 1 without calling mTarget. The value is positive, so a
    // caller that tests for a negative result sees success.
    VYN_DISK_OPS_CURRENT(VYN_FORWARD_OP)
    HRESULT STDMETHODCALLTYPE RequestRecordingTimeAvailable() override { return static_cast<HRESULT>(1); }
    // The callback type is a parameter of this list; here it is IVynSwitcherRecordDiskCallback,
    // with no release suffix.
    VYN_OLD_CALLBACKS(VYN_FORWARD_OP, IVynSwitcherRecordDiskCallback)
};

// SetBitrates and GetBitrates stand where the later adapters use the VYN_STREAM_OPS_BITRATES list,
// and call the target's SetVideoBitrates and GetVideoBitrates. There is no authentication or
// low-latency group.
class CVynSwitcherStreamRTMP_v8_3 final : public VynAdapter<IVynSwitcherStreamRTMP_v8_3, IVynSwitcherStreamRTMP> {
public:
    using VynAdapter::VynAdapter;
    VYN_STREAM_OPS_HEAD(VYN_FORWARD_OP)
    HRESULT STDMETHODCALLTYPE SetBitrates(uint32_t first, uint32_t second) override
    {
        return mTarget->SetVideoBitrates(first, second);
    }
    HRESULT STDMETHODCALLTYPE GetBitrates(uint32_t* first, uint32_t* second) override
    {
        return mTarget->GetVideoBitrates(first, second);
    }
    // The request is forwarded under its own name; only the reading of the duration is redirected,
    // to GetTimecode.
    VYN_FORWARD_OP(RequestDuration, (), ())
    VYN_OLD_DURATION(VYN_FORWARD_DURATION)
    VYN_STREAM_OPS_STATISTICS(VYN_FORWARD_OP)
    VYN_STREAM_OPS_CALLBACKS(VYN_FORWARD_OP)
};

// Takes the bitrate operations from their list and adds authentication to the v8_3 groups, still
// without low latency.
class CVynSwitcherStreamRTMP_v8_4 final : public VynAdapter<IVynSwitcherStreamRTMP_v8_4, IVynSwitcherStreamRTMP> {
public:
    using VynAdapter::VynAdapter;
    VYN_STREAM_OPS_HEAD(VYN_FORWARD_OP)
    VYN_STREAM_OPS_BITRATES(VYN_FORWARD_OP)
    VYN_FORWARD_OP(RequestDuration, (), ())
    VYN_OLD_DURATION(VYN_FORWARD_DURATION)
    VYN_STREAM_OPS_STATISTICS(VYN_FORWARD_OP)
    VYN_STREAM_OPS_AUTHENTICATION(VYN_FORWARD_OP)
    VYN_STREAM_OPS_CALLBACKS(VYN_FORWARD_OP)
};

// Adds the low-latency group to the v8_4 set.
class CVynSwitcherStreamRTMP_v8_5_3 final : public VynAdapter<IVynSwitcherStreamRTMP_v8_5_3, IVynSwitcherStreamRTMP> {
public:
    using VynAdapter::VynAdapter;
    VYN_STREAM_OPS_HEAD(VYN_FORWARD_OP)
    VYN_STREAM_OPS_BITRATES(VYN_FORWARD_OP)
    VYN_FORWARD_OP(RequestDuration, (), ())
    VYN_OLD_DURATION(VYN_FORWARD_DURATION)
    VYN_STREAM_OPS_STATISTICS(VYN_FORWARD_OP)
    VYN_STREAM_OPS_AUTHENTICATION(VYN_FORWARD_OP)
    VYN_STREAM_OPS_LOW_LATENCY(VYN_FORWARD_OP)
    VYN_STREAM_OPS_CALLBACKS(VYN_FORWARD_OP)
};

// The adapter serving iid among the holder's, or null.
struct VynRecordAVAdapters {
    // Both adapters wrap the same recorder and are members, so what Find returns lives no longer
    // than this struct.
    explicit VynRecordAVAdapters(IVynSwitcherRecordAV* recorder) : v8_3(recorder), v8_5_3(recorder) {}
    IUnknown* Find(REFIID iid)
    {
        VYN_FIND_ADAPTER(v8_3, IVynSwitcherRecordAV_v8_3)
        VYN_FIND_ADAPTER(v8_5_3, IVynSwitcherRecordAV_v8_5_3)
        return nullptr;
    }
    CVynSwitcherRecordAV_v8_3 v8_3;
    CVynSwitcherRecordAV_v8_5_3 v8_5_3;
};

// One adapter per earlier release, all on the same streamer. An id not listed in Find gives null
// and is left to the holder to answer.
struct VynStreamRTMPAdapters {
    explicit VynStreamRTMPAdapters(IVynSwitcherStreamRTMP* streamer) : v8_3(streamer), v8_4(streamer), v8_5_3(streamer) {}
    IUnknown* Find(REFIID iid)
    {
        VYN_FIND_ADAPTER(v8_3, IVynSwitcherStreamRTMP_v8_3)
        VYN_FIND_ADAPTER(v8_4, IVynSwitcherStreamRTMP_v8_4)
        VYN_FIND_ADAPTER(v8_5_3, IVynSwitcherStreamRTMP_v8_5_3)
        return nullptr;
    }
    CVynSwitcherStreamRTMP_v8_3 v8_3;
    CVynSwitcherStreamRTMP_v8_4 v8_4;
    CVynSwitcherStreamRTMP_v8_5_3 v8_5_3;
};
