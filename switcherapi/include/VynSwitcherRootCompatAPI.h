// Earlier layouts of the root and discovery interfaces, kept for callers built against earlier
// releases. Each keeps its slot order: the IUnknown trio, its operations as declared here, then
// the two destructor slots. Never reorder or insert.
#pragma once

#include "VynSwitcherAPI.h"

#define VYN_OLD_OP(...) virtual HRESULT STDMETHODCALLTYPE __VA_ARGS__ = 0;

class IVynSwitcherCallback_v4_0 : public IUnknown {
public:
    VYN_OLD_OP(PropertyChanged(uint32_t propertyId, uint32_t value))
    VYN_OLD_OP(SwitcherDisconnected(uint32_t eventCode, uint32_t value))

protected:
    virtual ~IVynSwitcherCallback_v4_0() {}
};

class IVynSwitcherCallback_v6_4_1 : public IUnknown {
public:
    VYN_OLD_OP(Notify(uint32_t eventCode, uint32_t value))

protected:
    virtual ~IVynSwitcherCallback_v6_4_1() {}
};

// Property ids of the v4_0 property bag.
enum : uint32_t {
    kVynSwitcherPropertyVideoMode_v4_0 = VynFourCC("vdmd"),
    kVynSwitcherPropertyDownConverterMode_v4_0 = VynFourCC("dcmd"),
    kVynSwitcherPropertyPowerStatus_v4_0 = VynFourCC("pwrs"),
    kVynSwitcherPropertyProductName_v4_0 = VynFourCC("pdnm"),
};

// Down-converter codes before v6_7.
enum : uint32_t {
    kVynDownConverterModeCentreCut_v6_4_1 = VynFourCC("dccc"),
    kVynDownConverterModeAnamorphic_v6_4_1 = VynFourCC("dcam"),
    kVynDownConverterModeLetterbox_v6_4_1 = VynFourCC("dclb"),
    kVynSwitcherEventDownConverterModeChanged_v6_4_1 = VynFourCC("sedc"),
};

#define VYN_PROPERTY_BAG_OPS                                                                                 \
    VYN_OLD_OP(SetFlag(uint32_t propertyId, bool value))                                                     \
    VYN_OLD_OP(GetFlag(uint32_t propertyId, bool* value))                                                    \
    VYN_OLD_OP(SetInt(uint32_t propertyId, int64_t value))                                                   \
    VYN_OLD_OP(GetInt(uint32_t propertyId, int64_t* value))                                                  \
    VYN_OLD_OP(SetFloat(uint32_t propertyId, double value))                                                  \
    VYN_OLD_OP(GetFloat(uint32_t propertyId, double* value))                                                 \
    VYN_OLD_OP(SetString(uint32_t propertyId, CFStringRef value))                                            \
    VYN_OLD_OP(GetString(uint32_t propertyId, CFStringRef* value))

class IVynSwitcher_v4_0 : public IUnknown {
public:
    VYN_OLD_OP(CreateIterator(REFIID iid, LPVOID* iterator))
    VYN_OLD_OP(AddCallback(IVynSwitcherCallback_v4_0* callback))
    VYN_OLD_OP(RemoveCallback(IVynSwitcherCallback_v4_0* callback))
    VYN_PROPERTY_BAG_OPS

protected:
    virtual ~IVynSwitcher_v4_0() {}
};

class IVynSwitcher_v6_4_1 : public IUnknown {
public:
    VYN_OLD_OP(GetProductName(CFStringRef* productName))
    VYN_OLD_OP(GetVideoMode(uint32_t* videoMode))
    VYN_OLD_OP(SetVideoMode(uint32_t videoMode))
    VYN_OLD_OP(GetDownConverterMode(uint32_t* mode))
    VYN_OLD_OP(SetDownConverterMode(uint32_t mode))
    VYN_OLD_OP(GetPowerStatus(uint32_t* powerStatus))
    VYN_OLD_OP(DoesSupportVideoMode(uint32_t videoMode, bool* supported))
    VYN_OLD_OP(CreateIterator(REFIID iid, LPVOID* iterator))
    VYN_OLD_OP(AddCallback(IVynSwitcherCallback_v6_4_1* callback))
    VYN_OLD_OP(RemoveCallback(IVynSwitcherCallback_v6_4_1* callback))

protected:
    virtual ~IVynSwitcher_v6_4_1() {}
};

// Operation groups shared by the layouts from v6_7 on; X(name, params, args).
#define VYN_ROOT_OPS_HEAD(X)                                                                                 \
    X(GetProductName, (CFStringRef * productName), (productName))                                            \
    X(GetVideoMode, (uint32_t * videoMode), (videoMode))                                                     \
    X(SetVideoMode, (uint32_t videoMode), (videoMode))                                                       \
    X(DoesSupportVideoMode, (uint32_t videoMode, bool* supported), (videoMode, supported))
#define VYN_ROOT_OPS_RECONFIGURATION(X)                                                                      \
    X(DoesVideoModeChangeRequireReconfiguration, (uint32_t videoMode, bool* requires), (videoMode, requires))
#define VYN_ROOT_OPS_DOWN_CONVERSION(X)                                                                      \
    X(GetMethodForDownConvertedSD, (uint32_t * method), (method))                                            \
    X(SetMethodForDownConvertedSD, (uint32_t method), (method))                                              \
    X(GetDownConvertedHDVideoMode, (uint32_t coreMode, uint32_t * mode), (coreMode, mode))                   \
    X(SetDownConvertedHDVideoMode, (uint32_t coreMode, uint32_t mode), (coreMode, mode))                     \
    X(DoesSupportDownConvertedHDVideoMode, (uint32_t coreMode, uint32_t mode, bool* supported),              \
      (coreMode, mode, supported))                                                                           \
    X(GetMultiViewVideoMode, (uint32_t coreMode, uint32_t * mode), (coreMode, mode))                         \
    X(SetMultiViewVideoMode, (uint32_t coreMode, uint32_t mode), (coreMode, mode))                           \
    X(DoesSupportMultiViewVideoMode, (uint32_t coreMode, uint32_t mode, bool* supported),                    \
      (coreMode, mode, supported))
#define VYN_ROOT_OPS_3G(X)                                                                                   \
    X(Get3GSDIOutputLevel, (uint32_t * level), (level))                                                      \
    X(Set3GSDIOutputLevel, (uint32_t level), (level))
#define VYN_ROOT_OPS_POWER(X) X(GetPowerStatus, (uint32_t * powerStatus), (powerStatus))
#define VYN_ROOT_OPS_TIME_CODE_REST(X)                                                                       \
    X(SetTimeCode, (uint8_t hours, uint8_t minutes, uint8_t seconds, uint8_t frames),                        \
      (hours, minutes, seconds, frames))                                                                     \
    X(RequestTimeCode, (), ())                                                                               \
    X(GetTimeCodeLocked, (bool* locked), (locked))                                                           \
    X(GetAreOutputsConfigurable, (bool* configurable), (configurable))                                       \
    X(GetTessaraCascade, (bool* cascade), (cascade))                                                         \
    X(SetTessaraCascade, (bool cascade), (cascade))
#define VYN_ROOT_OPS_STREAMING_AUTO(X)                                                                       \
    X(SuspendStreaming, (uint32_t value), (value))                                                           \
    X(AllowStreamingToResume, (), ())                                                                        \
    X(DoesSupportAutoVideoMode, (bool* supported), (supported))                                              \
    X(GetAutoVideoMode, (bool* on), (on))                                                                    \
    X(GetAutoVideoModeDetected, (bool* detected), (detected))                                                \
    X(SetAutoVideoMode, (bool on), (on))
#define VYN_ROOT_OPS_TAIL(X)                                                                                 \
    X(CreateIterator, (REFIID iid, LPVOID * iterator), (iid, iterator))                                      \
    X(AddCallback, (IVynSwitcherCallback * callback), (callback))                                            \
    X(RemoveCallback, (IVynSwitcherCallback * callback), (callback))
#define VYN_ROOT_TIME_CODE_4(X)                                                                              \
    X(GetTimeCode, (uint8_t * hours, uint8_t * minutes, uint8_t * seconds, uint8_t * frames),                \
      (hours, minutes, seconds, frames))
#define VYN_ROOT_TIME_CODE_5(X)                                                                              \
    X(GetTimeCode, (uint8_t * hours, uint8_t * minutes, uint8_t * seconds, uint8_t * frames, bool* dropFrame), \
      (hours, minutes, seconds, frames, dropFrame))

#define VYN_ROOT_OPS_v6_7(X) VYN_ROOT_OPS_HEAD(X) VYN_ROOT_OPS_DOWN_CONVERSION(X) VYN_ROOT_OPS_POWER(X) VYN_ROOT_OPS_TAIL(X)
#define VYN_ROOT_OPS_v7_5_2(X)                                                                               \
    VYN_ROOT_OPS_HEAD(X) VYN_ROOT_OPS_DOWN_CONVERSION(X) VYN_ROOT_OPS_3G(X) VYN_ROOT_OPS_POWER(X) VYN_ROOT_OPS_TAIL(X)
#define VYN_ROOT_OPS_v8_0_BEFORE_TIME_CODE(X)                                                                \
    VYN_ROOT_OPS_HEAD(X) VYN_ROOT_OPS_RECONFIGURATION(X) VYN_ROOT_OPS_DOWN_CONVERSION(X) VYN_ROOT_OPS_3G(X)   \
    VYN_ROOT_OPS_POWER(X)
#define VYN_ROOT_OPS_v8_0_3(X)                                                                               \
    VYN_ROOT_OPS_v8_0_BEFORE_TIME_CODE(X) VYN_ROOT_TIME_CODE_5(X) VYN_ROOT_OPS_TIME_CODE_REST(X) VYN_ROOT_OPS_TAIL(X)
#define VYN_ROOT_OPS_v8_1_2(X)                                                                               \
    VYN_ROOT_OPS_v8_0_BEFORE_TIME_CODE(X) VYN_ROOT_TIME_CODE_5(X) VYN_ROOT_OPS_TIME_CODE_REST(X)             \
    VYN_ROOT_OPS_STREAMING_AUTO(X) VYN_ROOT_OPS_TAIL(X)

#define VYN_DECLARE_OLD_OP(name, params, args) virtual HRESULT STDMETHODCALLTYPE name params = 0;

class IVynSwitcher_v6_7 : public IUnknown {
public:
    VYN_ROOT_OPS_v6_7(VYN_DECLARE_OLD_OP)

protected:
    virtual ~IVynSwitcher_v6_7() {}
};

class IVynSwitcher_v7_5_2 : public IUnknown {
public:
    VYN_ROOT_OPS_v7_5_2(VYN_DECLARE_OLD_OP)

protected:
    virtual ~IVynSwitcher_v7_5_2() {}
};

class IVynSwitcher_v8_0 : public IUnknown {
public:
    VYN_ROOT_OPS_v8_0_BEFORE_TIME_CODE(VYN_DECLARE_OLD_OP)
    VYN_ROOT_TIME_CODE_4(VYN_DECLARE_OLD_OP)
    VYN_ROOT_OPS_TIME_CODE_REST(VYN_DECLARE_OLD_OP)
    VYN_ROOT_OPS_TAIL(VYN_DECLARE_OLD_OP)

protected:
    virtual ~IVynSwitcher_v8_0() {}
};

class IVynSwitcher_v8_0_3 : public IUnknown {
public:
    VYN_ROOT_OPS_v8_0_3(VYN_DECLARE_OLD_OP)

protected:
    virtual ~IVynSwitcher_v8_0_3() {}
};

class IVynSwitcher_v8_1_2 : public IUnknown {
public:
    VYN_ROOT_OPS_v8_1_2(VYN_DECLARE_OLD_OP)

protected:
    virtual ~IVynSwitcher_v8_1_2() {}
};

// Old discovery interfaces: only the type of ConnectTo's second argument differs.
#define VYN_DECLARE_OLD_DISCOVERY(Name, Root)                                                                \
    class Name : public IUnknown {                                                                           \
    public:                                                                                                  \
        VYN_OLD_OP(ConnectTo(CFStringRef address, Root** switcherDevice, uint32_t* failReason))              \
                                                                                                             \
    protected:                                                                                               \
        virtual ~Name() {}                                                                                   \
    };
VYN_DECLARE_OLD_DISCOVERY(IVynSwitcherDiscovery_v4_0, IVynSwitcher_v4_0)
VYN_DECLARE_OLD_DISCOVERY(IVynSwitcherDiscovery_v6_4_1, IVynSwitcher_v6_4_1)
VYN_DECLARE_OLD_DISCOVERY(IVynSwitcherDiscovery_v6_7, IVynSwitcher_v6_7)
VYN_DECLARE_OLD_DISCOVERY(IVynSwitcherDiscovery_v7_5_2, IVynSwitcher_v7_5_2)
VYN_DECLARE_OLD_DISCOVERY(IVynSwitcherDiscovery_v8_0, IVynSwitcher_v8_0)
VYN_DECLARE_OLD_DISCOVERY(IVynSwitcherDiscovery_v8_0_3, IVynSwitcher_v8_0_3)
VYN_DECLARE_OLD_DISCOVERY(IVynSwitcherDiscovery_v8_1_2, IVynSwitcher_v8_1_2)

extern "C" {
IVynSwitcherDiscovery_v4_0* GetVynSwitcherDiscoveryInstance_0000(void);
IVynSwitcherDiscovery_v6_4_1* GetVynSwitcherDiscoveryInstance_0001(void);
IVynSwitcherDiscovery_v6_7* GetVynSwitcherDiscoveryInstance_0002(void);
IVynSwitcherDiscovery_v7_5_2* GetVynSwitcherDiscoveryInstance_0003(void);
IVynSwitcherDiscovery_v8_0* GetVynSwitcherDiscoveryInstance_0004(void);
IVynSwitcherDiscovery_v8_0_3* GetVynSwitcherDiscoveryInstance_0005(void);
IVynSwitcherDiscovery_v8_1_2* GetVynSwitcherDiscoveryInstance_0006(void);
}
