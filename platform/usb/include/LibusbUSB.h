// The libusb-1.0 device source: one libusb context per watch with an event thread of its own
// (UsbEventLoop). Arrivals and removals come from libusb's hot-plug callbacks (or a once-a-second
// enumeration where libusb has no hot-plug support); devices are opened outside the callbacks.
#pragma once

#include "VynUSB.h"

namespace Vyn {
namespace USB {
// The process-wide libusb source (the default device source).
USBDeviceSource* LibusbDeviceSource();
// Whether watches started afterwards may use libusb's hot-plug reports (default); without them a
// watch enumerates once a second, as on a libusb without hot-plug support.
void SetLibusbHotplugAllowed(bool allowed);
// libusb contexts not yet ended (each with its event thread).
int LibusbEventLoopsForTesting();
} // namespace USB
} // namespace Vyn
