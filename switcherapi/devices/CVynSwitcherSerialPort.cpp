#include "CVynSwitcherSerialPort.h"

#include <new>

using namespace vyn_devices;

namespace {
enum : size_t { kTopPtz = 27, kTopGvg = 28 };
}

CVynSwitcherSerialPort* CVynSwitcherSerialPort::CreateInstance(const VynFeatureArgs& args)
{
    if (!args.root)
        return nullptr;
    try {
        return new (std::nothrow) CVynSwitcherSerialPort(args);
    } catch (...) {
        return nullptr;
    }
}

HRESULT CVynSwitcherSerialPort::QueryInterface(REFIID iid, LPVOID* out)
{
    if (!out)
        return E_POINTER;
    if (IsIUnknown(iid) || VynIsEqualIID(iid, IID_IVynSwitcherSerialPort)) {
        AddRef();
        *out = static_cast<IVynSwitcherSerialPort*>(this);
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}
ULONG CVynSwitcherSerialPort::AddRef() { return mRoot->AddRef(); }
ULONG CVynSwitcherSerialPort::Release() { return mRoot->Release(); }

bool CVynSwitcherSerialPort::IsValid()
{
    Lock lock(mMutex);
    return mValid;
}

HRESULT CVynSwitcherSerialPort::SetFunction(uint32_t function)
{
    uint8_t number;
    if (function == VynFourCC("spfn"))
        number = 0;
    else if (function == VynFourCC("spfp"))
        number = 1;
    else if (function == VynFourCC("spfg"))
        number = 2;
    else
        return E_INVALIDARG;
    return SendPlain<TyvAtomSerialPortFunction>(mRoot,
                                                [=](TyvAtomSerialPortFunction* a) { a->Set_function(number); });
}

HRESULT CVynSwitcherSerialPort::GetFunction(uint32_t* function)
{
    if (!function)
        return E_POINTER;
    Lock lock(mMutex);
    switch (mFunction) {
    case 0: *function = VynFourCC("spfn"); return S_OK;
    case 1: *function = VynFourCC("spfp"); return S_OK;
    case 2: *function = VynFourCC("spfg"); return S_OK;
    default: return E_FAIL; // a function this library does not know
    }
}

HRESULT CVynSwitcherSerialPort::DoesSupportFunction(uint32_t function, bool* supported)
{
    if (!supported)
        return E_POINTER;
    if (function == VynFourCC("spfn"))
        *supported = true;
    else if (function == VynFourCC("spfp"))
        *supported = mRoot->GetTopLevelCapability(kTopPtz) != 0;
    else if (function == VynFourCC("spfg"))
        *supported = mRoot->GetTopLevelCapability(kTopGvg) != 0;
    else {
        *supported = false;
        return E_INVALIDARG;
    }
    return S_OK;
}

HRESULT CVynSwitcherSerialPort::AddCallback(IVynSwitcherSerialPortCallback* callback)
{
    return mSubscribers.AddCallback(callback);
}
HRESULT CVynSwitcherSerialPort::RemoveCallback(IVynSwitcherSerialPortCallback* callback)
{
    return mSubscribers.RemoveCallback(callback);
}

void CVynSwitcherSerialPort::HandleRoutedAtom(uint32_t code, void* atom)
{
    if (code == TyvAtomSerialPortFunction::kCode)
        HandleAtomSerialPortFunction(static_cast<const TyvAtomSerialPortFunction*>(atom));
}

void CVynSwitcherSerialPort::HandleAtomSerialPortFunction(const TyvAtomSerialPortFunction* atom)
{
    const uint8_t function = atom->Get_function();
    bool changed;
    {
        Lock lock(mMutex);
        changed = function != mFunction;
        mFunction = function;
        mValid = true;
    }
    if (changed)
        mSubscribers.NotifyAll([](IVynSwitcherSerialPortCallback* cb) { cb->Notify(VynFourCC("spfc")); });
}
