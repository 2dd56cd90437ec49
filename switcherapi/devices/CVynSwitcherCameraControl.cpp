#include "CVynSwitcherCameraControl.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <new>

using namespace vyn_devices;

namespace {

enum : uint8_t { kTypeVoid = 0, kTypeInt8 = 1, kTypeInt16 = 2, kTypeInt32 = 3, kTypeInt64 = 4, kTypeText = 5,
                 kTypeFixed = 128 };
enum : uint8_t { kAssign = 0, kOffset = 1 };
constexpr uint32_t kMaxCommandBytes = 56;

CCParameterKey Key(uint32_t d, uint32_t c, uint32_t p)
{
    return {uint8_t(d), uint8_t(c), uint8_t(p)};
}

class ParameterIterator final : public IVynSwitcherCameraControlParameterIterator {
public:
    explicit ParameterIterator(std::vector<CCParameterKey> keys) : mKeys(std::move(keys)) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, LPVOID* out) override
    {
        if (!out)
            return E_POINTER;
        if (IsIUnknown(iid) || VynIsEqualIID(iid, IID_IVynSwitcherCameraControlParameterIterator)) {
            AddRef();
            *out = static_cast<IVynSwitcherCameraControlParameterIterator*>(this);
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++mRefs; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        ULONG n = --mRefs;
        if (n == 0)
            delete this;
        return n;
    }
    HRESULT STDMETHODCALLTYPE Next(uint32_t* device, uint32_t* category, uint32_t* parameter) override
    {
        if (!device || !category || !parameter)
            return E_POINTER;
        if (mPosition >= mKeys.size())
            return 1;
        const CCParameterKey& k = mKeys[mPosition++];
        *device = k.device;
        *category = k.category;
        *parameter = k.parameter;
        return S_OK;
    }

private:
    ~ParameterIterator() override = default;
    std::vector<CCParameterKey> mKeys;
    uint32_t mPosition = 0;
    std::atomic<ULONG> mRefs{1};
};

} // namespace

CVynSwitcherCameraControl* CVynSwitcherCameraControl::CreateInstance(const VynFeatureArgs& args)
{
    if (!args.root)
        return nullptr;
    try {
        return new (std::nothrow) CVynSwitcherCameraControl(args);
    } catch (...) {
        return nullptr;
    }
}

uint32_t CVynSwitcherCameraControl::GetDataTypeSize(uint8_t type)
{
    switch (type) {
    case kTypeVoid:
    case kTypeInt8:
    case kTypeText:
        return 1;
    case kTypeInt16:
    case kTypeFixed:
        return 2;
    case kTypeInt32:
        return 4;
    case kTypeInt64:
        return 8;
    default:
        return 0;
    }
}

bool CVynSwitcherCameraControl::DataTypeCode(uint8_t type, uint32_t& code)
{
    switch (type) {
    case kTypeVoid: code = VynFourCC("ccvb"); return true;
    case kTypeInt8: code = VynFourCC("ccs8"); return true;
    case kTypeInt16: code = VynFourCC("ccs1"); return true;
    case kTypeInt32: code = VynFourCC("ccs3"); return true;
    case kTypeInt64: code = VynFourCC("ccs6"); return true;
    case kTypeText: code = VynFourCC("ccu8"); return true;
    case kTypeFixed: code = VynFourCC("ccfp"); return true;
    default: return false;
    }
}

bool CVynSwitcherCameraControl::ConvertToFixedPoint511(const double* in, int16_t* out, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
        if (std::isnan(in[i]))
            return false;
    for (uint32_t i = 0; i < count; ++i) {
        double raw = std::trunc(in[i] * 2048.0);
        if (raw > 32767.0)
            raw = 32767.0;
        if (raw < -32768.0)
            raw = -32768.0;
        out[i] = static_cast<int16_t>(raw);
    }
    return true;
}

void CVynSwitcherCameraControl::ConvertFromFixedPoint511(const int16_t* in, double* out, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
        out[i] = static_cast<double>(in[i]) / 2048.0;
}

HRESULT CVynSwitcherCameraControl::QueryInterface(REFIID iid, LPVOID* out)
{
    if (!out)
        return E_POINTER;
    if (VynIsEqualIID(iid, IID_IVynSwitcherCameraControl)) {
        AddRef();
        *out = static_cast<IVynSwitcherCameraControl*>(this);
        return S_OK;
    }
    // The root hands this id to the relay, which serves it through its embedded adapter.
    if (VynIsEqualIID(iid, IID_IVynSwitcherCameraControl_v7_0_3)) {
        AddRef();
        *out = static_cast<IVynSwitcherCameraControl_v7_0_3*>(&mCompat_v7_0_3);
        return S_OK;
    }
    return mRoot->QueryInterface(iid, out);
}
ULONG CVynSwitcherCameraControl::AddRef() { return mRoot->AddRef(); }
ULONG CVynSwitcherCameraControl::Release() { return mRoot->Release(); }

bool CVynSwitcherCameraControl::IsValid()
{
    Lock lock(mMutex);
    return mValid;
}

HRESULT CVynSwitcherCameraControl::CreateIterator(REFIID iid, LPVOID* iterator)
{
    if (!iterator)
        return E_POINTER;
    if (!VynIsEqualIID(iid, IID_IVynSwitcherCameraControlParameterIterator)) {
        *iterator = nullptr;
        return E_NOINTERFACE;
    }
    ParameterIterator* it = nullptr;
    try {
        std::vector<CCParameterKey> keys;
        Lock lock(mMutex);
        keys.reserve(mParameters.size());
        for (auto& kv : mParameters)
            keys.push_back(kv.first);
        lock.Unlock();
        it = new (std::nothrow) ParameterIterator(std::move(keys));
    } catch (...) {
        it = nullptr;
    }
    if (!it) {
        *iterator = nullptr;
        return E_OUTOFMEMORY;
    }
    *iterator = static_cast<IVynSwitcherCameraControlParameterIterator*>(it);
    return S_OK;
}

HRESULT CVynSwitcherCameraControl::GetPeriodicFlushInterval(uint32_t* interval)
{
    if (!interval)
        return E_POINTER;
    Lock lock(mMutex);
    *interval = mFlushInterval;
    return S_OK;
}

HRESULT CVynSwitcherCameraControl::SetPeriodicFlushInterval(uint32_t interval)
{
    return SendChange<TyvAtomChangeCameraControlSettings>(
        mRoot, 0x01, [=](TyvAtomChangeCameraControlSettings* a) { a->Set_flush_interval(interval); });
}

HRESULT CVynSwitcherCameraControl::GetParameterInfo(uint32_t d, uint32_t c, uint32_t p, uint32_t* type,
                                                    uint32_t* count)
{
    if (!type || !count)
        return E_POINTER;
    Lock lock(mMutex);
    auto it = mParameters.find(Key(d, c, p));
    if (it == mParameters.end())
        return E_INVALIDARG;
    uint32_t code = 0;
    const uint32_t size = GetDataTypeSize(it->second.type);
    if (!DataTypeCode(it->second.type, code) || size == 0)
        return E_UNEXPECTED;
    *type = code;
    *count = static_cast<uint32_t>(it->second.data.size() / size);
    return S_OK;
}

HRESULT CVynSwitcherCameraControl::GetParameterPeriodicFlushEnabled(uint32_t d, uint32_t c, uint32_t p,
                                                                    bool* enabled)
{
    if (!enabled)
        return E_POINTER;
    Lock lock(mMutex);
    auto it = mParameters.find(Key(d, c, p));
    if (it == mParameters.end())
        return E_INVALIDARG;
    *enabled = it->second.periodicFlush != 0;
    return S_OK;
}

HRESULT CVynSwitcherCameraControl::SetParameterPeriodicFlushEnabled(uint32_t d, uint32_t c, uint32_t p,
                                                                    bool enabled)
{
    return SendChange<TyvAtomCameraControlCommandOptions>(mRoot, 0x01, [=](TyvAtomCameraControlCommandOptions* a) {
        a->Set_address(uint8_t(d));
        a->Set_category(uint8_t(c));
        a->Set_parameter(uint8_t(p));
        a->Set_periodic_flush(enabled ? 1 : 0);
    });
}

HRESULT CVynSwitcherCameraControl::SendCameraControlAtom(uint32_t d, uint32_t c, uint32_t p, uint8_t operation,
                                                         uint8_t type, uint32_t count, const void* values)
{
    uint64_t counts[4] = {0, 0, 0, 0};
    if (values) {
        switch (type) {
        case kTypeVoid:
        case kTypeInt8:
        case kTypeText:
            counts[0] = count;
            break;
        case kTypeInt16:
        case kTypeFixed:
            counts[1] = count;
            break;
        case kTypeInt32:
            counts[2] = count;
            break;
        case kTypeInt64:
            counts[3] = count;
            break;
        default:
            return E_INVALIDARG;
        }
    } else if (type != kTypeVoid || count != 0) {
        return E_POINTER;
    }
    const uint64_t bytes = uint64_t(count) * GetDataTypeSize(type);
    if (values && bytes > kMaxCommandBytes)
        return E_INVALIDARG;

    // Fixed point values are converted before anything is built, so a refused value sends nothing.
    int16_t fixed[kMaxCommandBytes / 2];
    if (values && type == kTypeFixed && !ConvertToFixedPoint511(static_cast<const double*>(values), fixed, count))
        return E_INVALIDARG;

    TyvOutgoingAtom<TyvAtomCameraControlCommand> out(counts[0], counts[1], counts[2], counts[3]);
    if (!out.IsValid())
        return E_OUTOFMEMORY;
    TyvAtomCameraControlCommand* a = out.Get();
    a->Set_address(uint8_t(d));
    a->Set_category(uint8_t(c));
    a->Set_parameter(uint8_t(p));
    a->Set_action(operation);
    a->Set_data_type(type);
    if (values) {
        switch (type) {
        case kTypeVoid: {
            const bool* v = static_cast<const bool*>(values);
            for (uint32_t i = 0; i < count; ++i)
                a->SetAt_data8(i, v[i] ? 1 : 0);
            break;
        }
        case kTypeInt8:
        case kTypeText:
            std::memcpy(a->GetPtr_data8(), values, count);
            break;
        case kTypeInt16: {
            const int16_t* v = static_cast<const int16_t*>(values);
            for (uint32_t i = 0; i < count; ++i)
                a->SetAt_data16(i, v[i]);
            break;
        }
        case kTypeFixed:
            for (uint32_t i = 0; i < count; ++i)
                a->SetAt_data16(i, fixed[i]);
            break;
        case kTypeInt32: {
            const int32_t* v = static_cast<const int32_t*>(values);
            for (uint32_t i = 0; i < count; ++i)
                a->SetAt_data32(i, v[i]);
            break;
        }
        case kTypeInt64: {
            const int64_t* v = static_cast<const int64_t*>(values);
            for (uint32_t i = 0; i < count; ++i)
                a->SetAt_data64(i, v[i]);
            break;
        }
        default:
            break;
        }
    }
    return mRoot->DoQuickSendAtom(out.PrepareForNetwork());
}

HRESULT CVynSwitcherCameraControl::GetCameraControlData(uint32_t d, uint32_t c, uint32_t p, uint8_t type,
                                                        uint32_t* count, void* values)
{
    if (!count || !values)
        return E_POINTER;
    Lock lock(mMutex);
    auto it = mParameters.find(Key(d, c, p));
    if (it == mParameters.end() || it->second.type != type)
        return E_INVALIDARG;
    const uint32_t size = GetDataTypeSize(type);
    const std::vector<uint8_t>& data = it->second.data;
    if (size == 0 || uint64_t(*count) * size < data.size())
        return E_INVALIDARG;
    const uint32_t n = static_cast<uint32_t>(data.size() / size);
    switch (type) {
    case kTypeVoid: {
        bool* v = static_cast<bool*>(values);
        for (uint32_t i = 0; i < n; ++i)
            v[i] = data[i] != 0;
        break;
    }
    case kTypeFixed: {
        double* v = static_cast<double*>(values);
        for (uint32_t i = 0; i < n; ++i) {
            int16_t raw;
            std::memcpy(&raw, data.data() + 2 * i, 2);
            ConvertFromFixedPoint511(&raw, v + i, 1);
        }
        break;
    }
    default:
        if (n)
            std::memcpy(values, data.data(), size_t(n) * size);
        break;
    }
    *count = n;
    return S_OK;
}

#define VYN_CC_COMMAND(Name, Op, Type, T)                                                                            \
    HRESULT CVynSwitcherCameraControl::Name(uint32_t d, uint32_t c, uint32_t p, uint32_t n, const T* v)            \
    {                                                                                                              \
        return SendCameraControlAtom(d, c, p, Op, Type, n, v);                                                     \
    }
#define VYN_CC_READ(Name, Type, T)                                                                                   \
    HRESULT CVynSwitcherCameraControl::Name(uint32_t d, uint32_t c, uint32_t p, uint32_t* n, T* v)                 \
    {                                                                                                              \
        return GetCameraControlData(d, c, p, Type, n, v);                                                          \
    }

VYN_CC_COMMAND(SetFlags, kAssign, kTypeVoid, bool)
VYN_CC_COMMAND(ToggleFlags, kOffset, kTypeVoid, bool)
VYN_CC_READ(GetFlags, kTypeVoid, bool)
VYN_CC_COMMAND(SetInt8s, kAssign, kTypeInt8, int8_t)
VYN_CC_COMMAND(OffsetInt8s, kOffset, kTypeInt8, int8_t)
VYN_CC_READ(GetInt8s, kTypeInt8, int8_t)
VYN_CC_COMMAND(SetInt16s, kAssign, kTypeInt16, int16_t)
VYN_CC_COMMAND(OffsetInt16s, kOffset, kTypeInt16, int16_t)
VYN_CC_READ(GetInt16s, kTypeInt16, int16_t)
VYN_CC_COMMAND(SetInt32s, kAssign, kTypeInt32, int32_t)
VYN_CC_COMMAND(OffsetInt32s, kOffset, kTypeInt32, int32_t)
VYN_CC_READ(GetInt32s, kTypeInt32, int32_t)
VYN_CC_COMMAND(SetInt64s, kAssign, kTypeInt64, int64_t)
VYN_CC_COMMAND(OffsetInt64s, kOffset, kTypeInt64, int64_t)
VYN_CC_READ(GetInt64s, kTypeInt64, int64_t)
VYN_CC_COMMAND(OffsetFloats, kOffset, kTypeFixed, double)
VYN_CC_COMMAND(SetFloats, kAssign, kTypeFixed, double)
VYN_CC_READ(GetFloats, kTypeFixed, double)

HRESULT CVynSwitcherCameraControl::SetString(uint32_t d, uint32_t c, uint32_t p, CFStringRef value)
{
    if (!value)
        return E_POINTER;
    char text[kMaxCommandBytes + 1];
    VynstringToCharArray(value, text, sizeof text);
    return SendCameraControlAtom(d, c, p, kAssign, kTypeText, uint32_t(std::strlen(text)), text);
}

HRESULT CVynSwitcherCameraControl::GetString(uint32_t d, uint32_t c, uint32_t p, CFStringRef* value)
{
    if (!value)
        return E_POINTER;
    char text[kMaxCommandBytes + 1];
    {
        Lock lock(mMutex);
        auto it = mParameters.find(Key(d, c, p));
        if (it == mParameters.end() || it->second.type != kTypeText || it->second.data.size() > kMaxCommandBytes)
            return E_INVALIDARG;
        const size_t n = it->second.data.size();
        if (n)
            std::memcpy(text, it->second.data.data(), n);
        text[n] = 0;
    }
    CFStringRef s = CFStringCreateWithCString(nullptr, text, kCFStringEncodingUTF8);
    if (!s)
        return E_FAIL;
    *value = s;
    return S_OK;
}

HRESULT CVynSwitcherCameraControl::AddCallback(IVynSwitcherCameraControlCallback* callback)
{
    return mSubscribers.AddCallback(callback);
}
HRESULT CVynSwitcherCameraControl::RemoveCallback(IVynSwitcherCameraControlCallback* callback)
{
    return mSubscribers.RemoveCallback(callback);
}

void CVynSwitcherCameraControl::Notify(uint32_t event, uint32_t d, uint32_t c, uint32_t p)
{
    mSubscribers.NotifyAll([=](IVynSwitcherCameraControlCallback* cb) { cb->Notify(event, d, c, p); });
}

void CVynSwitcherCameraControl::HandleRoutedAtom(uint32_t code, void* atom)
{
    if (code == TyvAtomCameraControlSettings::kCode)
        HandleAtomCameraControlSettings(static_cast<const TyvAtomCameraControlSettings*>(atom));
    else if (code == TyvAtomCameraControlCommandProperties::kCode)
        HandleAtomCameraControlCommandProperties(static_cast<const TyvAtomCameraControlCommandProperties*>(atom));
}

void CVynSwitcherCameraControl::HandleAtomCameraControlSettings(const TyvAtomCameraControlSettings* atom)
{
    const uint32_t interval = atom->Get_flush_interval();
    bool changed;
    {
        Lock lock(mMutex);
        changed = interval != mFlushInterval;
        mFlushInterval = interval;
        mValid = true;
    }
    if (changed)
        Notify(VynFourCC("pfic"), 0, 0, 0);
}

void CVynSwitcherCameraControl::HandleAtomCameraControlCommandProperties(
    const TyvAtomCameraControlCommandProperties* atom)
{
    const uint16_t size = atom->GetSize();
    if (size < TyvAtomCameraControlCommandProperties::kFixedSize)
        return;
    const uint8_t type = atom->Get_data_type();
    uint64_t length = 0;
    const uint8_t* values = nullptr;
    switch (type) {
    case kTypeVoid:
    case kTypeInt8:
    case kTypeText:
        length = atom->GetLen_data8();
        values = atom->GetPtr_data8();
        break;
    case kTypeInt16:
    case kTypeFixed:
        length = uint64_t(atom->GetLen_data16()) * 2;
        values = atom->GetPtr_data16();
        break;
    case kTypeInt32:
        length = uint64_t(atom->GetLen_data32()) * 4;
        values = atom->GetPtr_data32();
        break;
    case kTypeInt64:
        length = uint64_t(atom->GetLen_data64()) * 8;
        values = atom->GetPtr_data64();
        break;
    default:
        return;
    }
    // The values must lie within the message.
    const uint64_t offset = uint64_t(values - atom->Bytes());
    if (offset < TyvAtomCameraControlCommandProperties::kFixedSize || offset + length > size)
        return;

    const CCParameterKey key{atom->Get_address(), atom->Get_category(), atom->Get_parameter()};
    const uint8_t flush = atom->Get_periodic_flush();
    bool valueChanged = false, flushChanged = false;
    try {
        Lock lock(mMutex);
        auto it = mParameters.find(key);
        if (it == mParameters.end()) {
            CCParameter parameter;
            parameter.copyData(type, values, size_t(length));
            parameter.periodicFlush = flush;
            mParameters.emplace(key, std::move(parameter));
            valueChanged = flushChanged = true;
        } else {
            CCParameter& parameter = it->second;
            const bool same = parameter.type == type && parameter.data.size() == length &&
                              (length == 0 || std::memcmp(parameter.data.data(), values, size_t(length)) == 0);
            if (!same) {
                parameter.copyData(type, values, size_t(length));
                valueChanged = true;
            }
            flushChanged = parameter.periodicFlush != flush;
            parameter.periodicFlush = flush;
        }
    } catch (const std::bad_alloc&) {
        return;
    }
    if (valueChanged)
        Notify(VynFourCC("pmvc"), key.device, key.category, key.parameter);
    if (flushChanged)
        Notify(VynFourCC("pmpc"), key.device, key.category, key.parameter);
}
