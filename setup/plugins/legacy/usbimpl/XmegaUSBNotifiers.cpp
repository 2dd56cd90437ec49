#include "XmegaUSBNotifiers.h"

#include "LegacyUSBProducts.h"
#include "VynProducts.h"

using namespace Vyn::LegacyProducts;

namespace {

std::shared_ptr<XmegaUSBDevice> CreateStreaming(Vyn::USB::IUSBDevice* device)
{
    return StreamingXmegaUSBDevice::createInstance(device);
}

constexpr uint16_t kVendor = VynProducts::kUSBVendorId;

const XmegaDeviceSpec kPanelRows[3] = {
    {kVendor, kXmegaPanels[0], &CreateStreaming},
    {kVendor, kXmegaPanels[1], &CreateStreaming},
    {kVendor, kXmegaPanels[2], &CreateStreaming},
};

const XmegaDeviceSpec kStreamingRows[4] = {
    {kVendor, kStreamingSwitchers[0], &CreateStreaming},
    {kVendor, kStreamingSwitchers[1], &CreateStreaming},
    {kVendor, kStreamingSwitchers[2], &CreateStreaming},
    {kVendor, kStreamingSwitchers[3], &CreateStreaming},
};

const XmegaDeviceSpec kSwitcherRows[9] = {
    {kVendor, kXmegaSwitchers[0], &XmegaUSBDevice::createInstance}, {kVendor, kXmegaSwitchers[1], &XmegaUSBDevice::createInstance},
    {kVendor, kXmegaSwitchers[2], &XmegaUSBDevice::createInstance}, {kVendor, kXmegaSwitchers[3], &XmegaUSBDevice::createInstance},
    {kVendor, kXmegaSwitchers[4], &XmegaUSBDevice::createInstance}, {kVendor, kXmegaSwitchers[5], &XmegaUSBDevice::createInstance},
    {kVendor, kXmegaSwitchers[6], &XmegaUSBDevice::createInstance}, {kVendor, kXmegaSwitchers[7], &XmegaUSBDevice::createInstance},
    {kVendor, kXmegaSwitchers[8], &XmegaUSBDevice::createInstance},
};

} // namespace

template <>
void XmegaUSBNotifierTemplate<XmegaUSBDevice>::detectUnprogrammedDevice()
{
    addSpec({kVendor, kUnprogrammedXmega, &XmegaUSBDevice::createInstance});
}

IxorPanelXmegaUSBNotifier::IxorPanelXmegaUSBNotifier() { addSpecs(kPanelRows, 3); }

void IxorPanelXmegaUSBNotifier::GetIxorPanelSpecs(const XmegaDeviceSpec*& specs, int& count)
{
    specs = kPanelRows;
    count = 3;
}

IxorSwitcherStreamingXmegaUSBNotifier::IxorSwitcherStreamingXmegaUSBNotifier() { addSpecs(kStreamingRows, 4); }

void IxorSwitcherStreamingXmegaUSBNotifier::GetIxorSwitcherSpecs(const XmegaDeviceSpec*& specs, int& count)
{
    specs = kStreamingRows;
    count = 4;
}

IxorSwitcherXmegaUSBNotifier::IxorSwitcherXmegaUSBNotifier() { addSpecs(kSwitcherRows, 9); }

void IxorSwitcherXmegaUSBNotifier::GetIxorSwitcherSpecs(const XmegaDeviceSpec*& specs, int& count)
{
    specs = kSwitcherRows;
    count = 9;
}
