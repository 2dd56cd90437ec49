// Earlier layouts of the recorder, disk and streamer interfaces, kept for callers built against
// earlier releases. Each keeps its slot order: the IUnknown trio, its operations as listed here,
// then the two destructor slots. Never reorder or insert.
#pragma once

#include "VynSwitcherRecordingAPI.h"
#include "VynSwitcherVideoCompatAPI.h"

// The duration as a time code, as the old GetDuration reported it (now GetTimecode).
#define VYN_OLD_DURATION(X)                                                                                   \
    X(GetDuration, (uint8_t * hours, uint8_t * minutes, uint8_t * seconds, uint8_t * frames, bool* dropFrame), \
      (hours, minutes, seconds, frames, dropFrame))

#define VYN_RECORD_OPS_HEAD(X)                                                                                \
    X(StartRecording, (), ())                                                                                 \
    X(StopRecording, (), ())                                                                                  \
    X(SwitchDisk, (), ())                                                                                     \
    X(IsRecording, (bool* recording), (recording))                                                            \
    X(GetStatus, (uint32_t * state, uint32_t * error), (state, error))                                        \
    X(SetFilename, (CFStringRef filename), (filename))                                                        \
    X(GetFilename, (CFStringRef * filename), (filename))                                                      \
    X(SetRecordInAllCameras, (bool record), (record))                                                         \
    X(GetRecordInAllCameras, (bool* record), (record))
#define VYN_RECORD_OPS_ISO(X)                                                                                 \
    X(DoesSupportISORecording, (bool* supported), (supported))                                                \
    X(SetRecordAllISOInputs, (bool record), (record))                                                         \
    X(GetRecordAllISOInputs, (bool* record), (record))
#define VYN_RECORD_OPS_WORKING_SET(X)                                                                         \
    X(GetWorkingSetLimit, (uint32_t * limit), (limit))                                                        \
    X(SetWorkingSetDisk, (uint32_t workingSetIndex, uint32_t diskId), (workingSetIndex, diskId))              \
    X(GetWorkingSetDisk, (uint32_t workingSetIndex, uint32_t * diskId), (workingSetIndex, diskId))            \
    X(GetActiveDiskIndex, (uint32_t * index), (index))                                                        \
    X(RequestDuration, (), ())
#define VYN_RECORD_OPS_TAIL(X)                                                                                \
    X(GetTotalRecordingTimeAvailable, (uint32_t * seconds), (seconds))                                        \
    VYN_OLD_ITERATOR(X)                                                                                       \
    VYN_OLD_CALLBACKS(X, IVynSwitcherRecordAVCallback)

#define VYN_RECORD_OPS_v8_3(X)                                                                                \
    VYN_RECORD_OPS_HEAD(X) VYN_RECORD_OPS_WORKING_SET(X) VYN_OLD_DURATION(X) VYN_RECORD_OPS_TAIL(X)
#define VYN_RECORD_OPS_v8_5_3(X)                                                                              \
    VYN_RECORD_OPS_HEAD(X) VYN_RECORD_OPS_ISO(X) VYN_RECORD_OPS_WORKING_SET(X) VYN_OLD_DURATION(X)            \
    VYN_RECORD_OPS_TAIL(X)

VYN_DECLARE_OLD_INTERFACE(IVynSwitcherRecordAV_v8_3, VYN_RECORD_OPS_v8_3)
VYN_DECLARE_OLD_INTERFACE(IVynSwitcherRecordAV_v8_5_3, VYN_RECORD_OPS_v8_5_3)

#define VYN_DISK_OPS_CURRENT(X)                                                                               \
    X(GetId, (uint32_t * diskId), (diskId))                                                                   \
    X(GetVolumeName, (CFStringRef * volumeName), (volumeName))                                                \
    X(GetRecordingTimeAvailable, (uint32_t * seconds), (seconds))                                             \
    X(GetStatus, (uint32_t * status), (status))
#define VYN_DISK_OPS_v8_3(X)                                                                                  \
    VYN_DISK_OPS_CURRENT(X) X(RequestRecordingTimeAvailable, (), ())                                          \
    VYN_OLD_CALLBACKS(X, IVynSwitcherRecordDiskCallback)

VYN_DECLARE_OLD_INTERFACE(IVynSwitcherRecordDisk_v8_3, VYN_DISK_OPS_v8_3)

#define VYN_STREAM_OPS_HEAD(X)                                                                                \
    X(StartStreaming, (), ())                                                                                 \
    X(StopStreaming, (), ())                                                                                  \
    X(IsStreaming, (bool* streaming), (streaming))                                                            \
    X(GetStatus, (uint32_t * state, uint32_t * error), (state, error))                                        \
    X(SetServiceName, (CFStringRef serviceName), (serviceName))                                               \
    X(GetServiceName, (CFStringRef * serviceName), (serviceName))                                             \
    X(SetUrl, (CFStringRef url), (url))                                                                       \
    X(GetUrl, (CFStringRef * url), (url))                                                                     \
    X(SetKey, (CFStringRef key), (key))                                                                       \
    X(GetKey, (CFStringRef * key), (key))
#define VYN_STREAM_OPS_BITRATE_PAIR(X)                                                                        \
    X(SetBitrates, (uint32_t first, uint32_t second), (first, second))                                        \
    X(GetBitrates, (uint32_t * first, uint32_t * second), (first, second))
#define VYN_STREAM_OPS_BITRATES(X)                                                                            \
    X(SetVideoBitrates, (uint32_t first, uint32_t second), (first, second))                                   \
    X(GetVideoBitrates, (uint32_t * first, uint32_t * second), (first, second))                               \
    X(SetAudioBitrates, (uint32_t first, uint32_t second), (first, second))                                   \
    X(GetAudioBitrates, (uint32_t * first, uint32_t * second), (first, second))
#define VYN_STREAM_OPS_STATISTICS(X)                                                                          \
    X(GetEncodingBitrate, (uint32_t * bitrate), (bitrate))                                                    \
    X(GetCacheUsed, (double* cacheUsed), (cacheUsed))
#define VYN_STREAM_OPS_AUTHENTICATION(X)                                                                      \
    X(SetAuthentication, (CFStringRef userName, CFStringRef password), (userName, password))                  \
    X(GetAuthentication, (CFStringRef * userName, CFStringRef * password), (userName, password))
#define VYN_STREAM_OPS_LOW_LATENCY(X)                                                                         \
    X(SetLowLatency, (bool lowLatency), (lowLatency))                                                         \
    X(GetLowLatency, (bool* lowLatency), (lowLatency))
#define VYN_STREAM_OPS_CALLBACKS(X) VYN_OLD_CALLBACKS(X, IVynSwitcherStreamRTMPCallback)
#define VYN_STREAM_OPS_DURATION(X) X(RequestDuration, (), ()) VYN_OLD_DURATION(X)

#define VYN_STREAM_OPS_v8_3(X)                                                                                \
    VYN_STREAM_OPS_HEAD(X) VYN_STREAM_OPS_BITRATE_PAIR(X) VYN_STREAM_OPS_DURATION(X)                          \
    VYN_STREAM_OPS_STATISTICS(X) VYN_STREAM_OPS_CALLBACKS(X)
#define VYN_STREAM_OPS_v8_4(X)                                                                                \
    VYN_STREAM_OPS_HEAD(X) VYN_STREAM_OPS_BITRATES(X) VYN_STREAM_OPS_DURATION(X) VYN_STREAM_OPS_STATISTICS(X) \
    VYN_STREAM_OPS_AUTHENTICATION(X) VYN_STREAM_OPS_CALLBACKS(X)
#define VYN_STREAM_OPS_v8_5_3(X)                                                                              \
    VYN_STREAM_OPS_HEAD(X) VYN_STREAM_OPS_BITRATES(X) VYN_STREAM_OPS_DURATION(X) VYN_STREAM_OPS_STATISTICS(X) \
    VYN_STREAM_OPS_AUTHENTICATION(X) VYN_STREAM_OPS_LOW_LATENCY(X) VYN_STREAM_OPS_CALLBACKS(X)

VYN_DECLARE_OLD_INTERFACE(IVynSwitcherStreamRTMP_v8_3, VYN_STREAM_OPS_v8_3)
VYN_DECLARE_OLD_INTERFACE(IVynSwitcherStreamRTMP_v8_4, VYN_STREAM_OPS_v8_4)
VYN_DECLARE_OLD_INTERFACE(IVynSwitcherStreamRTMP_v8_5_3, VYN_STREAM_OPS_v8_5_3)
