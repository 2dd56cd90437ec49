// Earlier layouts of the media pool, stills, clip and camera control interfaces, kept for callers
// built against earlier releases. Each keeps its slot order: the IUnknown trio, its operations as
// listed here, then the two destructor slots. Never reorder or insert.
#pragma once

#include "VynSwitcherDevicesAPI.h"
#include "VynSwitcherMediaAPI.h"
#include "VynSwitcherVideoCompatAPI.h"

class IVynSwitcherStills_v4_0;
class IVynSwitcherClip_v4_0;

#define VYN_STILLS_OPS_v4_0(X)                                                                                \
    X(GetCount, (uint32_t * count), (count))                                                                  \
    X(IsValid, (uint32_t index, bool* valid), (index, valid))                                                 \
    X(GetName, (uint32_t index, CFStringRef* name), (index, name))                                            \
    X(GetHash, (uint32_t index, VynSwitcherHash * hash), (index, hash))                                       \
    X(SetInvalid, (uint32_t index), (index))                                                                  \
    X(Lock, (IVynSwitcherLockCallback * callback), (callback))                                                \
    X(Unlock, (IVynSwitcherLockCallback * callback), (callback))                                              \
    X(Upload, (uint32_t index, CFStringRef name, IVynSwitcherFrame* frame), (index, name, frame))             \
    X(Download, (uint32_t index), (index))                                                                    \
    X(CancelTransfer, (), ())                                                                                 \
    X(GetProgress, (double* progress), (progress))                                                            \
    VYN_OLD_CALLBACKS(X, IVynSwitcherStillsCallback)

#define VYN_CLIP_OPS_v4_0(X)                                                                                  \
    X(GetIndex, (uint32_t * clipIndex), (clipIndex))                                                          \
    X(IsValid, (bool* valid), (valid))                                                                        \
    X(GetName, (CFStringRef * name), (name))                                                                  \
    X(SetValid, (CFStringRef name, uint32_t frameCount), (name, frameCount))                                  \
    X(SetInvalid, (), ())                                                                                     \
    X(GetFrameCount, (uint32_t * frameCount), (frameCount))                                                   \
    X(GetMaxFrameCount, (uint32_t * maxFrameCount), (maxFrameCount))                                          \
    X(IsFrameValid, (uint32_t frameIndex, bool* valid), (frameIndex, valid))                                  \
    X(GetFrameHash, (uint32_t frameIndex, VynSwitcherHash* hash), (frameIndex, hash))                         \
    X(IsAudioValid, (bool* valid), (valid))                                                                   \
    X(GetAudioName, (CFStringRef * name), (name))                                                             \
    X(GetAudioHash, (VynSwitcherHash * hash), (hash))                                                         \
    X(SetAudioInvalid, (), ())                                                                                \
    X(Lock, (IVynSwitcherLockCallback * callback), (callback))                                                \
    X(Unlock, (IVynSwitcherLockCallback * callback), (callback))                                              \
    X(UploadFrame, (uint32_t frameIndex, IVynSwitcherFrame* frame), (frameIndex, frame))                      \
    X(DownloadFrame, (uint32_t frameIndex), (frameIndex))                                                     \
    X(UploadAudio, (CFStringRef name, IVynSwitcherAudio* audio), (name, audio))                               \
    X(DownloadAudio, (), ())                                                                                  \
    X(CancelTransfer, (), ())                                                                                 \
    X(GetProgress, (double* progress), (progress))                                                            \
    VYN_OLD_CALLBACKS(X, IVynSwitcherClipCallback)

VYN_DECLARE_OLD_INTERFACE(IVynSwitcherStills_v4_0, VYN_STILLS_OPS_v4_0)
VYN_DECLARE_OLD_INTERFACE(IVynSwitcherClip_v4_0, VYN_CLIP_OPS_v4_0)

#define VYN_MEDIA_POOL_OPS_ELEMENTS(X)                                                                        \
    X(GetStills, (IVynSwitcherStills * *stills), (stills))                                                    \
    X(GetClip, (uint32_t clipIndex, IVynSwitcherClip** clip), (clipIndex, clip))
#define VYN_MEDIA_POOL_OPS_OLD_ELEMENTS(X)                                                                    \
    X(GetStills, (IVynSwitcherStills_v4_0 * *stills), (stills))                                               \
    X(GetClip, (uint32_t clipIndex, IVynSwitcherClip_v4_0** clip), (clipIndex, clip))
#define VYN_MEDIA_POOL_OPS_BODY(X)                                                                            \
    X(GetClipCount, (uint32_t * clipCount), (clipCount))                                                      \
    X(CreateFrame, (uint32_t pixelFormat, uint32_t width, uint32_t height, IVynSwitcherFrame** frame),        \
      (pixelFormat, width, height, frame))                                                                    \
    X(CreateAudio, (uint32_t sizeInBytes, IVynSwitcherAudio** audio), (sizeInBytes, audio))                   \
    X(GetFrameTotalForClips, (uint32_t * frameTotal), (frameTotal))                                           \
    X(GetClipMaxFrameCounts, (uint32_t count, uint32_t* clipMaxFrameCounts), (count, clipMaxFrameCounts))     \
    X(SetClipMaxFrameCounts, (uint32_t count, const uint32_t* clipMaxFrameCounts), (count, clipMaxFrameCounts))
#define VYN_MEDIA_POOL_OPS_CALLBACKS(X) VYN_OLD_CALLBACKS(X, IVynSwitcherMediaPoolCallback)

#define VYN_MEDIA_POOL_OPS_v8_1(X)                                                                            \
    VYN_MEDIA_POOL_OPS_ELEMENTS(X) VYN_MEDIA_POOL_OPS_BODY(X) X(Clear, (), ()) VYN_MEDIA_POOL_OPS_CALLBACKS(X)
#define VYN_MEDIA_POOL_OPS_v4_0(X)                                                                            \
    VYN_MEDIA_POOL_OPS_OLD_ELEMENTS(X) VYN_MEDIA_POOL_OPS_BODY(X) VYN_MEDIA_POOL_OPS_CALLBACKS(X)

VYN_DECLARE_OLD_INTERFACE(IVynSwitcherMediaPool_v8_1, VYN_MEDIA_POOL_OPS_v8_1)
VYN_DECLARE_OLD_INTERFACE(IVynSwitcherMediaPool_v4_0, VYN_MEDIA_POOL_OPS_v4_0)

// Camera control before v8: the byte-valued operations were named Bytes (now Int8s); no strings.
#define VYN_CAMERA_OPS_HEAD(X)                                                                                \
    X(CreateIterator, (REFIID iid, LPVOID * iterator), (iid, iterator))                                       \
    X(GetPeriodicFlushInterval, (uint32_t * interval), (interval))                                            \
    X(SetPeriodicFlushInterval, (uint32_t interval), (interval))                                              \
    X(GetParameterInfo, (uint32_t device, uint32_t category, uint32_t parameter, uint32_t* type, uint32_t* count), \
      (device, category, parameter, type, count))                                                             \
    X(GetParameterPeriodicFlushEnabled, (uint32_t device, uint32_t category, uint32_t parameter, bool* enabled), \
      (device, category, parameter, enabled))                                                                 \
    X(SetParameterPeriodicFlushEnabled, (uint32_t device, uint32_t category, uint32_t parameter, bool enabled), \
      (device, category, parameter, enabled))                                                                 \
    X(SetFlags, (uint32_t device, uint32_t category, uint32_t parameter, uint32_t count, const bool* values),  \
      (device, category, parameter, count, values))                                                           \
    X(ToggleFlags, (uint32_t device, uint32_t category, uint32_t parameter, uint32_t count, const bool* values), \
      (device, category, parameter, count, values))                                                           \
    X(GetFlags, (uint32_t device, uint32_t category, uint32_t parameter, uint32_t* count, bool* values),      \
      (device, category, parameter, count, values))
#define VYN_CAMERA_OPS_BYTES(X)                                                                               \
    X(SetBytes, (uint32_t device, uint32_t category, uint32_t parameter, uint32_t count, const int8_t* values), \
      (device, category, parameter, count, values))                                                           \
    X(OffsetBytes, (uint32_t device, uint32_t category, uint32_t parameter, uint32_t count, const int8_t* values), \
      (device, category, parameter, count, values))                                                           \
    X(GetBytes, (uint32_t device, uint32_t category, uint32_t parameter, uint32_t* count, int8_t* values),    \
      (device, category, parameter, count, values))
#define VYN_CAMERA_OPS_TYPED(X, Name, T)                                                                      \
    X(Set##Name, (uint32_t device, uint32_t category, uint32_t parameter, uint32_t count, const T* values),   \
      (device, category, parameter, count, values))                                                           \
    X(Offset##Name, (uint32_t device, uint32_t category, uint32_t parameter, uint32_t count, const T* values), \
      (device, category, parameter, count, values))                                                           \
    X(Get##Name, (uint32_t device, uint32_t category, uint32_t parameter, uint32_t* count, T* values),        \
      (device, category, parameter, count, values))
#define VYN_CAMERA_OPS_FLOATS(X)                                                                              \
    X(OffsetFloats, (uint32_t device, uint32_t category, uint32_t parameter, uint32_t count, const double* values), \
      (device, category, parameter, count, values))                                                           \
    X(SetFloats, (uint32_t device, uint32_t category, uint32_t parameter, uint32_t count, const double* values), \
      (device, category, parameter, count, values))                                                           \
    X(GetFloats, (uint32_t device, uint32_t category, uint32_t parameter, uint32_t* count, double* values),   \
      (device, category, parameter, count, values))
#define VYN_CAMERA_OPS_WIDE(X)                                                                                \
    VYN_CAMERA_OPS_TYPED(X, Int16s, int16_t)                                                                  \
    VYN_CAMERA_OPS_TYPED(X, Int32s, int32_t) VYN_CAMERA_OPS_TYPED(X, Int64s, int64_t) VYN_CAMERA_OPS_FLOATS(X) \
    VYN_OLD_CALLBACKS(X, IVynSwitcherCameraControlCallback)

#define VYN_CAMERA_OPS_v7_0_3(X) VYN_CAMERA_OPS_HEAD(X) VYN_CAMERA_OPS_BYTES(X) VYN_CAMERA_OPS_WIDE(X)

VYN_DECLARE_OLD_INTERFACE(IVynSwitcherCameraControl_v7_0_3, VYN_CAMERA_OPS_v7_0_3)
