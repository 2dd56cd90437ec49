// The device abstraction the USB tunnel works on: abstract devices and interfaces with lookups that
// raise std::runtime_error and transfers that return a three-valued result, and its implementation
// over the handles of VynUSB.h (VynUSBDevice, VynUSBInterface). Owns nothing but its references;
// no threads, no locks, one user at a time. Asynchronous completions arrive on the thread of the
// run loop the device was reported on (once that thread has ended, on the USB layer's own), each
// exactly once.
#pragma once

#include "VynUSB.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace Vyn {
namespace AbstractUSB {

enum class USBResult : uint32_t { Success = 0, Failure = 1, Aborted = 2 };
USBResult ToUSBResult(USB::VynUsbReturn r);

enum class USBDirection : uint32_t { Out = 0, In = 1 };

struct USBEndpoint {
    uint8_t pipe; // 1 for the first endpoint
    USBDirection direction;
    uint16_t maxPacketSize;
    bool isBulk;
};

// Owns one reference on a handle; copying adds one.
template <class T>
class RefWrapper {
public:
    RefWrapper() = default;
    explicit RefWrapper(T* p)
        : p_(p)
    {
    }
    RefWrapper(const RefWrapper& o)
        : p_(o.p_)
    {
        if (p_)
            p_->AddRef();
    }
    RefWrapper(RefWrapper&& o) noexcept
        : p_(std::exchange(o.p_, nullptr))
    {
    }
    RefWrapper& operator=(RefWrapper o) noexcept
    {
        std::swap(p_, o.p_);
        return *this;
    }
    ~RefWrapper() { reset(); }
    void reset()
    {
        if (p_)
            std::exchange(p_, nullptr)->Release();
    }
    T* get() const { return p_; }
    T* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }

private:
    T* p_ = nullptr;
};

class AbstractUSBInterface;

class AbstractUSBDevice {
public:
    virtual ~AbstractUSBDevice() = default;
    virtual uint16_t getVendor() = 0;
    virtual std::vector<std::unique_ptr<AbstractUSBInterface>> getInterfaces() = 0;
    virtual std::vector<std::unique_ptr<AbstractUSBInterface>> getInterfaces(uint8_t usbClass, uint8_t usbSubClass) = 0;
    virtual std::unique_ptr<AbstractUSBInterface> getFirstInterface(uint8_t usbClass, uint8_t usbSubClass) = 0;
};

class AbstractUSBInterface {
public:
    using ReadCompletion = std::function<void(USBResult, size_t)>;
    using WriteCompletion = std::function<void(USBResult)>;

    virtual ~AbstractUSBInterface() = default;
    virtual bool takeExclusive() = 0;
    virtual bool releaseExclusive() = 0;
    virtual uint8_t getUSBClass() = 0;
    virtual uint8_t getUSBSubClass() = 0;
    virtual std::vector<USBEndpoint> getEndpoints() = 0;
    virtual USBResult clearPipeStall(uint8_t pipe) = 0;
    // The buffer stays valid until the completion has run.
    virtual USBResult readAsync(uint8_t pipe, void* buffer, size_t length, ReadCompletion completion) = 0;
    virtual USBResult writeAsync(uint8_t pipe, const void* buffer, size_t length, WriteCompletion completion) = 0;
    virtual std::pair<USBResult, size_t> read(uint8_t pipe, void* buffer, size_t length) = 0;
    virtual USBResult write(uint8_t pipe, const void* buffer, size_t length) = 0;
    // The same with a completion time-out (ms); used where a wait must end.
    virtual USBResult write(uint8_t pipe, const void* buffer, size_t length, uint32_t timeoutMs) = 0;
    // A class request to this interface, 1000 ms time-out.
    virtual USBResult controlRequest(USBDirection direction, uint8_t request, void* data, size_t length) = 0;
};

namespace VynUSB {

class VynUSBDevice final : public AbstractUSBDevice {
public:
    // Adds a reference of its own (null gives an empty holder).
    explicit VynUSBDevice(USB::IUSBDevice* device);
    uint16_t getVendor() override;
    std::vector<std::unique_ptr<AbstractUSBInterface>> getInterfaces() override;
    std::vector<std::unique_ptr<AbstractUSBInterface>> getInterfaces(uint8_t usbClass, uint8_t usbSubClass) override;
    std::unique_ptr<AbstractUSBInterface> getFirstInterface(uint8_t usbClass, uint8_t usbSubClass) override;
    USB::IUSBDevice* device() const { return device_.get(); }

private:
    std::vector<std::unique_ptr<AbstractUSBInterface>> find(uint16_t usbClass, uint16_t usbSubClass, bool firstOnly);
    RefWrapper<USB::IUSBDevice> device_;
};

class VynUSBInterface final : public AbstractUSBInterface {
public:
    // Raises "Couldn't get interface number".
    VynUSBInterface(RefWrapper<USB::IUSBInterface> interface, RefWrapper<USB::IUSBDevice> device);
    bool takeExclusive() override;
    bool releaseExclusive() override;
    uint8_t getUSBClass() override;
    uint8_t getUSBSubClass() override;
    std::vector<USBEndpoint> getEndpoints() override;
    USBResult clearPipeStall(uint8_t pipe) override;
    USBResult readAsync(uint8_t pipe, void* buffer, size_t length, ReadCompletion completion) override;
    USBResult writeAsync(uint8_t pipe, const void* buffer, size_t length, WriteCompletion completion) override;
    std::pair<USBResult, size_t> read(uint8_t pipe, void* buffer, size_t length) override;
    USBResult write(uint8_t pipe, const void* buffer, size_t length) override;
    USBResult write(uint8_t pipe, const void* buffer, size_t length, uint32_t timeoutMs) override;
    USBResult controlRequest(USBDirection direction, uint8_t request, void* data, size_t length) override;

private:
    RefWrapper<USB::IUSBInterface> interface_;
    RefWrapper<USB::IUSBDevice> device_;
    uint8_t number_ = 0;
};

} // namespace VynUSB
} // namespace AbstractUSB
} // namespace Vyn
