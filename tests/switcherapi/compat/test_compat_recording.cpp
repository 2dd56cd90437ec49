// The earlier recorder, disk and streamer interfaces against recording stand-ins: forwarding, the
// old time-code duration, the single bitrate pair, the disk's request without counterpart, and
// the slot order.
#include "CVynSwitcherRecordingAdapters.h"
#include "AdapterChecks.h"

#include <gtest/gtest.h>

using namespace compat_test;

namespace {

#define VYN_DISK_CALLBACKS(X) VYN_OLD_CALLBACKS(X, IVynSwitcherRecordDiskCallback)

struct RecRecorder : RecordingObject<IVynSwitcherRecordAV> {
    RecRecorder() : RecordingObject(IID_IVynSwitcherRecordAV) {}
    VYN_RECORD_OPS_HEAD(VYN_RECORD)
    VYN_RECORD_OPS_ISO(VYN_RECORD)
    VYN_RECORD_OPS_WORKING_SET(VYN_RECORD)
    VYN_RECORD_OPS_TAIL(VYN_RECORD)
    VYN_RECORD(GetDuration, (uint64_t * duration), (duration))
    VYN_RECORD(GetTimecode, (uint8_t * h, uint8_t* m, uint8_t* s, uint8_t* f, bool* drop), (h, m, s, f, drop))
};

struct RecDisk : RecordingObject<IVynSwitcherRecordDisk> {
    RecDisk() : RecordingObject(IID_IVynSwitcherRecordDisk) {}
    VYN_DISK_OPS_CURRENT(VYN_RECORD)
    VYN_OLD_CALLBACKS(VYN_RECORD, IVynSwitcherRecordDiskCallback)
};

struct RecStreamer : RecordingObject<IVynSwitcherStreamRTMP> {
    RecStreamer() : RecordingObject(IID_IVynSwitcherStreamRTMP) {}
    VYN_STREAM_OPS_HEAD(VYN_RECORD)
    VYN_STREAM_OPS_BITRATES(VYN_RECORD)
    VYN_RECORD(RequestDuration, (), ())
    VYN_RECORD(GetDuration, (uint64_t * duration), (duration))
    VYN_RECORD(GetTimecode, (uint8_t * h, uint8_t* m, uint8_t* s, uint8_t* f, bool* drop), (h, m, s, f, drop))
    VYN_STREAM_OPS_STATISTICS(VYN_RECORD)
    VYN_STREAM_OPS_AUTHENTICATION(VYN_RECORD)
    VYN_STREAM_OPS_LOW_LATENCY(VYN_RECORD)
    VYN_STREAM_OPS_CALLBACKS(VYN_RECORD)
};

TEST(RecordingAdapters, EveryOperationReachesItsCurrentCounterpart)
{
    RecRecorder recorder;
    RecDisk disk;
    RecStreamer streamer;
    VynRecordAVAdapters recorderAdapters(&recorder);
    CVynSwitcherRecordDisk_v8_3 disk_v8_3(&disk);
    VynStreamRTMPAdapters streamerAdapters(&streamer);
    ForwardTable table([](const std::string& name) {
        return name == "GetDuration"   ? std::string("GetTimecode")
               : name == "SetBitrates" ? std::string("SetVideoBitrates")
               : name == "GetBitrates" ? std::string("GetVideoBitrates")
                                       : name;
    });
#define TABLE(...) VYN_FORWARD_TABLE(table, __VA_ARGS__)
    TABLE("RecordAV_v8_3", &recorder, IVynSwitcherRecordAV_v8_3, &recorderAdapters.v8_3, VYN_RECORD_OPS_v8_3)
    TABLE("RecordAV_v8_5_3", &recorder, IVynSwitcherRecordAV_v8_5_3, &recorderAdapters.v8_5_3, VYN_RECORD_OPS_v8_5_3)
    TABLE("RecordDisk_v8_3", &disk, IVynSwitcherRecordDisk_v8_3, &disk_v8_3, VYN_DISK_OPS_CURRENT)
    TABLE("RecordDisk_v8_3", &disk, IVynSwitcherRecordDisk_v8_3, &disk_v8_3, VYN_DISK_CALLBACKS)
    TABLE("StreamRTMP_v8_3", &streamer, IVynSwitcherStreamRTMP_v8_3, &streamerAdapters.v8_3, VYN_STREAM_OPS_v8_3)
    TABLE("StreamRTMP_v8_4", &streamer, IVynSwitcherStreamRTMP_v8_4, &streamerAdapters.v8_4, VYN_STREAM_OPS_v8_4)
    TABLE("StreamRTMP_v8_5_3", &streamer, IVynSwitcherStreamRTMP_v8_5_3, &streamerAdapters.v8_5_3,
          VYN_STREAM_OPS_v8_5_3)
#undef TABLE
    EXPECT_EQ(table.rows.size(), 19u + 22u + 6u + 18u + 22u + 24u);
    ExpectForwarding(table.rows, Lookups::Counted);

    // The time code parts come back as the current GetTimecode wrote them.
    struct TimecodeStreamer : RecStreamer {
        HRESULT STDMETHODCALLTYPE GetTimecode(uint8_t* h, uint8_t* m, uint8_t* s, uint8_t* f, bool* drop) override
        {
            *h = 1, *m = 2, *s = 3, *f = 4, *drop = true;
            return S_OK;
        }
    } timed;
    CVynSwitcherStreamRTMP_v8_4 v8_4(&timed);
    uint8_t h = 0, m = 0, s = 0, f = 0;
    bool drop = false;
    EXPECT_EQ(v8_4.GetDuration(&h, &m, &s, &f, &drop), S_OK);
    EXPECT_EQ((std::vector<int>{h, m, s, f, drop}), (std::vector<int>{1, 2, 3, 4, 1}));

    // The disk's old request has no counterpart: 1, and nothing reaches the disk.
    disk.calls().clear();
    EXPECT_EQ(disk_v8_3.RequestRecordingTimeAvailable(), static_cast<HRESULT>(1));
    EXPECT_TRUE(disk.calls().empty());
}

TEST(SlotOrder, OldRecordingInterfaces)
{
#define RECORD_HEAD                                                                                           \
    S(StartRecording), S(StopRecording), S(SwitchDisk), S(IsRecording), S(GetStatus), S(SetFilename),         \
        S(GetFilename), S(SetRecordInAllCameras), S(GetRecordInAllCameras)
#define RECORD_TAIL                                                                                           \
    S(GetWorkingSetLimit), S(SetWorkingSetDisk), S(GetWorkingSetDisk), S(GetActiveDiskIndex), S(RequestDuration), \
        S(GetDuration), S(GetTotalRecordingTimeAvailable), S(CreateIterator), S(AddCallback), S(RemoveCallback)
    SLOTS(IVynSwitcherRecordAV_v8_3, RECORD_HEAD, RECORD_TAIL)
    SLOTS(IVynSwitcherRecordAV_v8_5_3, RECORD_HEAD, S(DoesSupportISORecording), S(SetRecordAllISOInputs),
          S(GetRecordAllISOInputs), RECORD_TAIL)
    SLOTS(IVynSwitcherRecordDisk_v8_3, S(GetId), S(GetVolumeName), S(GetRecordingTimeAvailable), S(GetStatus),
          S(RequestRecordingTimeAvailable), S(AddCallback), S(RemoveCallback))
#define STREAM_HEAD                                                                                           \
    S(StartStreaming), S(StopStreaming), S(IsStreaming), S(GetStatus), S(SetServiceName), S(GetServiceName),  \
        S(SetUrl), S(GetUrl), S(SetKey), S(GetKey)
#define STREAM_BITRATES S(SetVideoBitrates), S(GetVideoBitrates), S(SetAudioBitrates), S(GetAudioBitrates)
#define STREAM_MIDDLE S(RequestDuration), S(GetDuration), S(GetEncodingBitrate), S(GetCacheUsed)
    SLOTS(IVynSwitcherStreamRTMP_v8_3, STREAM_HEAD, S(SetBitrates), S(GetBitrates), STREAM_MIDDLE, S(AddCallback),
          S(RemoveCallback))
    SLOTS(IVynSwitcherStreamRTMP_v8_4, STREAM_HEAD, STREAM_BITRATES, STREAM_MIDDLE, S(SetAuthentication),
          S(GetAuthentication), S(AddCallback), S(RemoveCallback))
    SLOTS(IVynSwitcherStreamRTMP_v8_5_3, STREAM_HEAD, STREAM_BITRATES, STREAM_MIDDLE, S(SetAuthentication),
          S(GetAuthentication), S(SetLowLatency), S(GetLowLatency), S(AddCallback), S(RemoveCallback))
}

} // namespace
