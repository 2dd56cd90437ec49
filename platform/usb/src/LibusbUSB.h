// The libusb-1.0 device source: one libusb context per watch with an event thread of its own
// (UsbEventLoop). Arrivals and removals come from libusb's hot-plug callbacks (or a once-a-second
// enumeration where libusb has no hot-plug support); devices are opened outside the callbacks.
#pragma once

#include "VynUSB.h"

namespace Vyn {
namespace USB {
// The process-wide libusb source (the default device source).
USBDeviceSource* LibusbDeviceSource();
} // namespace USB
} // namespace Vyn
