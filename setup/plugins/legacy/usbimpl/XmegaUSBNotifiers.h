// The notifiers of the newer (Xmega) devices: the template that reports devices to its delegate,
// and the three product lists (control panels and streaming switchers made as streaming devices,
// the other switchers as plain ones). detectUnprogrammedDevice adds the unprogrammed controller.
#pragma once

#include "StreamingXmegaUSBDevice.h"
#include "XmegaUSBDevice.h"

template <typename Device>
class XmegaUSBNotifierTemplate : public XmegaUSBNotifierBase {
public:
    class Delegate : public XmegaUSBNotifierBase::Delegate {
    public:
        virtual void onDeviceAdded(const std::shared_ptr<Device>& device) = 0;
        virtual void onDeviceRemoved(const std::shared_ptr<Device>& device) = 0;
    };

    void detectUnprogrammedDevice() override;
    void onDeviceAdded(const std::shared_ptr<XmegaUSBDevice>& device) override
    {
        if (auto* d = dynamic_cast<Delegate*>(delegate()); d && device)
            d->onDeviceAdded(device);
    }
    void onDeviceRemoved(const std::shared_ptr<XmegaUSBDevice>& device) override
    {
        if (auto* d = dynamic_cast<Delegate*>(delegate()); d && device)
            d->onDeviceRemoved(device);
    }
};

template <>
void XmegaUSBNotifierTemplate<XmegaUSBDevice>::detectUnprogrammedDevice();

class IxorPanelXmegaUSBNotifier : public XmegaUSBNotifierTemplate<XmegaUSBDevice> {
public:
    IxorPanelXmegaUSBNotifier();
    static void GetIxorPanelSpecs(const XmegaDeviceSpec*& specs, int& count);
};

class IxorSwitcherStreamingXmegaUSBNotifier : public XmegaUSBNotifierTemplate<XmegaUSBDevice> {
public:
    IxorSwitcherStreamingXmegaUSBNotifier();
    static void GetIxorSwitcherSpecs(const XmegaDeviceSpec*& specs, int& count);
};

class IxorSwitcherXmegaUSBNotifier : public XmegaUSBNotifierTemplate<XmegaUSBDevice> {
public:
    IxorSwitcherXmegaUSBNotifier();
    static void GetIxorSwitcherSpecs(const XmegaDeviceSpec*& specs, int& count);
};
