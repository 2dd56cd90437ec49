// Public interfaces of the switcher API library (libVynSwitcherAPI).
//
// Callers load the library at run time, look up GetVynSwitcherDiscoveryInstance_0007 by name and
// reach everything else through these interfaces. Every interface starts with the IUnknown trio,
// then its own operations in the order declared here, then two destructor slots that callers never
// use. The order of the operations is part of the binary interface: never reorder or insert.
#pragma once

#include <CoreFoundation/CFPlugInCOM.h>
#include <CoreFoundation/CoreFoundation.h>

#include <cstdint>

#include "VynSwitcherCodes.h"
#include "VynSwitcherInterfaceIds.h"

typedef int64_t VynSwitcherInputId;

// Element interfaces handed out by the iterators below; declared with their features.
class IVynSwitcherInput;
class IVynSwitcherInput_v6_5_1;
class IVynSwitcherInput_v6_8;
class IVynSwitcherMixEffectBlock;
class IVynSwitcherMixEffectBlock_v7_5;
class IVynSwitcherDownstreamKey;
class IVynSwitcherDownstreamKey_v4_1_3;
class IVynSwitcherDownstreamKey_v8_0;
class IVynSwitcherMediaPlayer;
class IVynSwitcherMultiView;
class IVynSwitcherMultiView_v6_8;
class IVynSwitcherMultiView_v7_5_2;
class IVynSwitcherMultiView_v8_1_2;
class IVynSwitcherSerialPort;
class IVynSwitcherQuadrel;
class IVynSwitcherMixMinusOutput;
class IVynSwitcherMixMinusOutput_v7_5_2;
class IVynSwitcherTalkback;
class IVynSwitcherAudioInput;
class IVynSwitcherAudioInput_v4_0;
class IVynSwitcherVeltrixAudioInput;

// Root notifications: Notify(event code, video mode the change applies to or 0).
class IVynSwitcherCallback : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE Notify(uint32_t eventType, uint32_t coreVideoMode) = 0;

protected:
    virtual ~IVynSwitcherCallback() {}
};

class IVynSwitcher : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE GetProductName(CFStringRef* productName) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetVideoMode(uint32_t* videoMode) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetVideoMode(uint32_t videoMode) = 0;
    virtual HRESULT STDMETHODCALLTYPE DoesSupportVideoMode(uint32_t videoMode, bool* supported) = 0;
    virtual HRESULT STDMETHODCALLTYPE DoesVideoModeChangeRequireReconfiguration(uint32_t videoMode,
                                                                                bool* requiresReconfiguration) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetMethodForDownConvertedSD(uint32_t* method) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetMethodForDownConvertedSD(uint32_t method) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDownConvertedHDVideoMode(uint32_t coreVideoMode,
                                                                  uint32_t* downConvertedHDVideoMode) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetDownConvertedHDVideoMode(uint32_t coreVideoMode,
                                                                  uint32_t downConvertedHDVideoMode) = 0;
    virtual HRESULT STDMETHODCALLTYPE DoesSupportDownConvertedHDVideoMode(uint32_t coreVideoMode,
                                                                          uint32_t downConvertedHDVideoMode,
                                                                          bool* supported) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetMultiViewVideoMode(uint32_t coreVideoMode, uint32_t* multiViewVideoMode) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetMultiViewVideoMode(uint32_t coreVideoMode, uint32_t multiViewVideoMode) = 0;
    virtual HRESULT STDMETHODCALLTYPE DoesSupportMultiViewVideoMode(uint32_t coreVideoMode,
                                                                    uint32_t multiViewVideoMode, bool* supported) = 0;
    virtual HRESULT STDMETHODCALLTYPE Get3GSDIOutputLevel(uint32_t* level) = 0;
    virtual HRESULT STDMETHODCALLTYPE Set3GSDIOutputLevel(uint32_t level) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetPowerStatus(uint32_t* powerStatus) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetTimeCode(uint8_t* hours, uint8_t* minutes, uint8_t* seconds, uint8_t* frames,
                                                  bool* dropFrame) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetTimeCode(uint8_t hours, uint8_t minutes, uint8_t seconds, uint8_t frames) = 0;
    virtual HRESULT STDMETHODCALLTYPE RequestTimeCode() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetTimeCodeLocked(bool* locked) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetTimeCodeMode(uint32_t* mode) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetTimeCodeMode(uint32_t mode) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetAreOutputsConfigurable(bool* configurable) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetTessaraCascade(bool* cascade) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetTessaraCascade(bool cascade) = 0;
    virtual HRESULT STDMETHODCALLTYPE SuspendStreaming(uint32_t value) = 0;
    virtual HRESULT STDMETHODCALLTYPE AllowStreamingToResume() = 0;
    virtual HRESULT STDMETHODCALLTYPE DoesSupportAutoVideoMode(bool* supported) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetAutoVideoMode(bool* on) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetAutoVideoModeDetected(bool* detected) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetAutoVideoMode(bool on) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateIterator(REFIID iid, LPVOID* iterator) = 0;
    virtual HRESULT STDMETHODCALLTYPE AddCallback(IVynSwitcherCallback* callback) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveCallback(IVynSwitcherCallback* callback) = 0;

protected:
    virtual ~IVynSwitcher() {}
};

class IVynSwitcherDiscovery : public IUnknown {
public:
    // Connects to "host[:port]"; on failure *failReason receives "cfnr", "cfst", "cfif", "cfcd" or "cfss".
    virtual HRESULT STDMETHODCALLTYPE ConnectTo(CFStringRef address, IVynSwitcher** switcherDevice,
                                                uint32_t* failReason) = 0;

protected:
    virtual ~IVynSwitcherDiscovery() {}
};

// Iterators: a snapshot of one collection taken when the iterator is created. Next gives 1 at the end.
#define VYN_DECLARE_ITERATOR(Name, Element)                                                                    \
    class Name : public IUnknown {                                                                             \
    public:                                                                                                    \
        virtual HRESULT STDMETHODCALLTYPE Next(Element** element) = 0;                                         \
                                                                                                               \
    protected:                                                                                                 \
        virtual ~Name() {}                                                                                     \
    };
#define VYN_DECLARE_ITERATOR_WITH_GET_BY_ID(Name, Element, IdType)                                             \
    class Name : public IUnknown {                                                                             \
    public:                                                                                                    \
        virtual HRESULT STDMETHODCALLTYPE Next(Element** element) = 0;                                         \
        virtual HRESULT STDMETHODCALLTYPE GetById(IdType id, Element** element) = 0;                           \
                                                                                                               \
    protected:                                                                                                 \
        virtual ~Name() {}                                                                                     \
    };

VYN_DECLARE_ITERATOR_WITH_GET_BY_ID(IVynSwitcherInputIterator, IVynSwitcherInput, VynSwitcherInputId)
VYN_DECLARE_ITERATOR_WITH_GET_BY_ID(IVynSwitcherInputIterator_v6_8, IVynSwitcherInput_v6_8, VynSwitcherInputId)
VYN_DECLARE_ITERATOR_WITH_GET_BY_ID(IVynSwitcherInputIterator_v6_5_1, IVynSwitcherInput_v6_5_1, VynSwitcherInputId)
VYN_DECLARE_ITERATOR(IVynSwitcherMixEffectBlockIterator, IVynSwitcherMixEffectBlock)
VYN_DECLARE_ITERATOR(IVynSwitcherMixEffectBlockIterator_v7_5, IVynSwitcherMixEffectBlock_v7_5)
VYN_DECLARE_ITERATOR(IVynSwitcherDownstreamKeyIterator, IVynSwitcherDownstreamKey)
VYN_DECLARE_ITERATOR(IVynSwitcherDownstreamKeyIterator_v4_1_3, IVynSwitcherDownstreamKey_v4_1_3)
VYN_DECLARE_ITERATOR(IVynSwitcherDownstreamKeyIterator_v8_0, IVynSwitcherDownstreamKey_v8_0)
VYN_DECLARE_ITERATOR(IVynSwitcherMediaPlayerIterator, IVynSwitcherMediaPlayer)
VYN_DECLARE_ITERATOR(IVynSwitcherMultiViewIterator, IVynSwitcherMultiView)
VYN_DECLARE_ITERATOR(IVynSwitcherMultiViewIterator_v6_8, IVynSwitcherMultiView_v6_8)
VYN_DECLARE_ITERATOR(IVynSwitcherMultiViewIterator_v7_5_2, IVynSwitcherMultiView_v7_5_2)
VYN_DECLARE_ITERATOR(IVynSwitcherMultiViewIterator_v8_1_2, IVynSwitcherMultiView_v8_1_2)
VYN_DECLARE_ITERATOR(IVynSwitcherSerialPortIterator, IVynSwitcherSerialPort)
VYN_DECLARE_ITERATOR_WITH_GET_BY_ID(IVynSwitcherQuadrelIterator, IVynSwitcherQuadrel, int64_t)
VYN_DECLARE_ITERATOR(IVynSwitcherMixMinusOutputIterator, IVynSwitcherMixMinusOutput)
VYN_DECLARE_ITERATOR(IVynSwitcherMixMinusOutputIterator_v7_5_2, IVynSwitcherMixMinusOutput_v7_5_2)
VYN_DECLARE_ITERATOR_WITH_GET_BY_ID(IVynSwitcherTalkbackIterator, IVynSwitcherTalkback, uint32_t)
VYN_DECLARE_ITERATOR_WITH_GET_BY_ID(IVynSwitcherAudioInputIterator, IVynSwitcherAudioInput, int64_t)
VYN_DECLARE_ITERATOR_WITH_GET_BY_ID(IVynSwitcherAudioInputIterator_v4_0, IVynSwitcherAudioInput_v4_0, int64_t)
VYN_DECLARE_ITERATOR_WITH_GET_BY_ID(IVynSwitcherVeltrixAudioInputIterator, IVynSwitcherVeltrixAudioInput, int64_t)

#include "VynSwitcherVideoAPI.h"
#include "VynSwitcherAudioAPI.h"
#include "VynSwitcherVideoFeaturesAPI.h"

// The exported entry point; the caller owns one reference to the result (null: library unusable).
extern "C" {
typedef IVynSwitcherDiscovery* (*VynSwitcherDiscoveryInstanceFunc)(void);
IVynSwitcherDiscovery* GetVynSwitcherDiscoveryInstance_0007(void);
}
#define kVynSwitcherDiscoveryEntryPoint "GetVynSwitcherDiscoveryInstance_0007"
