// The camera control relay: every camera parameter the switcher reports, kept in a typed map by
// (device, category, parameter); assignments, offsets and toggles sent as camera commands; the
// periodic-flush settings of the relay and of each parameter.
#pragma once

#include "CVynSwitcherMediaAdapters.h"
#include "CallbackList.h"
#include "VynDevicesCommon.h"
#include "VynFeature.h"

#include <map>
#include <vector>

struct CCParameterKey {
    uint8_t device = 0;
    uint8_t category = 0;
    uint8_t parameter = 0;
    bool operator<(const CCParameterKey& o) const
    {
        if (device != o.device)
            return device < o.device;
        if (category != o.category)
            return category < o.category;
        return parameter < o.parameter;
    }
};

struct CCParameter {
    uint8_t type = 0;
    std::vector<uint8_t> data; // values in host order
    uint8_t periodicFlush = 0;
    void copyData(uint8_t newType, const uint8_t* bytes, size_t length)
    {
        type = newType;
        data.assign(bytes, bytes + length);
    }
};

class CVynSwitcherCameraControl final : public IVynSwitcherCameraControl, public VynFeature {
public:
    static CVynSwitcherCameraControl* CreateInstance(const VynFeatureArgs& args);
    ~CVynSwitcherCameraControl() override = default;

    // Element size of a wire data type (0 for unknown types).
    static uint32_t GetDataTypeSize(uint8_t type);
    // Wire data type <-> interface type code; false for unknown ones.
    static bool DataTypeCode(uint8_t type, uint32_t& code);
    // 5.11 fixed point: value * 2048 truncated toward zero, limited to -32768..32767. False for NaN.
    static bool ConvertToFixedPoint511(const double* in, int16_t* out, uint32_t count);
    static void ConvertFromFixedPoint511(const int16_t* in, double* out, uint32_t count);

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, LPVOID* out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE CreateIterator(REFIID iid, LPVOID* iterator) override;
    HRESULT STDMETHODCALLTYPE GetPeriodicFlushInterval(uint32_t* interval) override;
    HRESULT STDMETHODCALLTYPE SetPeriodicFlushInterval(uint32_t interval) override;
    HRESULT STDMETHODCALLTYPE GetParameterInfo(uint32_t d, uint32_t c, uint32_t p, uint32_t* type,
                                               uint32_t* count) override;
    HRESULT STDMETHODCALLTYPE GetParameterPeriodicFlushEnabled(uint32_t d, uint32_t c, uint32_t p,
                                                               bool* enabled) override;
    HRESULT STDMETHODCALLTYPE SetParameterPeriodicFlushEnabled(uint32_t d, uint32_t c, uint32_t p,
                                                               bool enabled) override;
    HRESULT STDMETHODCALLTYPE SetFlags(uint32_t d, uint32_t c, uint32_t p, uint32_t n, const bool* v) override;
    HRESULT STDMETHODCALLTYPE ToggleFlags(uint32_t d, uint32_t c, uint32_t p, uint32_t n, const bool* v) override;
    HRESULT STDMETHODCALLTYPE GetFlags(uint32_t d, uint32_t c, uint32_t p, uint32_t* n, bool* v) override;
    HRESULT STDMETHODCALLTYPE SetInt8s(uint32_t d, uint32_t c, uint32_t p, uint32_t n, const int8_t* v) override;
    HRESULT STDMETHODCALLTYPE OffsetInt8s(uint32_t d, uint32_t c, uint32_t p, uint32_t n, const int8_t* v) override;
    HRESULT STDMETHODCALLTYPE GetInt8s(uint32_t d, uint32_t c, uint32_t p, uint32_t* n, int8_t* v) override;
    HRESULT STDMETHODCALLTYPE SetInt16s(uint32_t d, uint32_t c, uint32_t p, uint32_t n, const int16_t* v) override;
    HRESULT STDMETHODCALLTYPE OffsetInt16s(uint32_t d, uint32_t c, uint32_t p, uint32_t n,
                                           const int16_t* v) override;
    HRESULT STDMETHODCALLTYPE GetInt16s(uint32_t d, uint32_t c, uint32_t p, uint32_t* n, int16_t* v) override;
    HRESULT STDMETHODCALLTYPE SetInt32s(uint32_t d, uint32_t c, uint32_t p, uint32_t n, const int32_t* v) override;
    HRESULT STDMETHODCALLTYPE OffsetInt32s(uint32_t d, uint32_t c, uint32_t p, uint32_t n,
                                           const int32_t* v) override;
    HRESULT STDMETHODCALLTYPE GetInt32s(uint32_t d, uint32_t c, uint32_t p, uint32_t* n, int32_t* v) override;
    HRESULT STDMETHODCALLTYPE SetInt64s(uint32_t d, uint32_t c, uint32_t p, uint32_t n, const int64_t* v) override;
    HRESULT STDMETHODCALLTYPE OffsetInt64s(uint32_t d, uint32_t c, uint32_t p, uint32_t n,
                                           const int64_t* v) override;
    HRESULT STDMETHODCALLTYPE GetInt64s(uint32_t d, uint32_t c, uint32_t p, uint32_t* n, int64_t* v) override;
    HRESULT STDMETHODCALLTYPE SetString(uint32_t d, uint32_t c, uint32_t p, CFStringRef value) override;
    HRESULT STDMETHODCALLTYPE GetString(uint32_t d, uint32_t c, uint32_t p, CFStringRef* value) override;
    HRESULT STDMETHODCALLTYPE OffsetFloats(uint32_t d, uint32_t c, uint32_t p, uint32_t n, const double* v) override;
    HRESULT STDMETHODCALLTYPE SetFloats(uint32_t d, uint32_t c, uint32_t p, uint32_t n, const double* v) override;
    HRESULT STDMETHODCALLTYPE GetFloats(uint32_t d, uint32_t c, uint32_t p, uint32_t* n, double* v) override;
    HRESULT STDMETHODCALLTYPE AddCallback(IVynSwitcherCameraControlCallback* callback) override;
    HRESULT STDMETHODCALLTYPE RemoveCallback(IVynSwitcherCameraControlCallback* callback) override;

    // VynFeature
    IUnknown* GetUnknown() override { return static_cast<IVynSwitcherCameraControl*>(this); }
    bool IsValid() override;
    void HandleRoutedAtom(uint32_t code, void* atom) override;

    void HandleAtomCameraControlSettings(const TyvAtomCameraControlSettings* atom);
    void HandleAtomCameraControlCommandProperties(const TyvAtomCameraControlCommandProperties* atom);

private:
    explicit CVynSwitcherCameraControl(const VynFeatureArgs& args) : VynFeature(args) {}

    HRESULT SendCameraControlAtom(uint32_t d, uint32_t c, uint32_t p, uint8_t operation, uint8_t type, uint32_t count,
                                  const void* values);
    HRESULT GetCameraControlData(uint32_t d, uint32_t c, uint32_t p, uint8_t type, uint32_t* count, void* values);
    void Notify(uint32_t event, uint32_t d, uint32_t c, uint32_t p);

    vyn_devices::Mutex mMutex;
    bool mValid = false;
    uint32_t mFlushInterval = 0;
    std::map<CCParameterKey, CCParameter> mParameters;
    CallbackList<IVynSwitcherCameraControlCallback> mSubscribers;
    CVynSwitcherCameraControl_v7_0_3 mCompat_v7_0_3{this}; // the earlier camera control interface
};
