// A USB device in umockdev's emulated sysfs and usbfs, so that libusb's real Linux backend runs
// against it: the usbfs requests (URB submit, reap, discard, claim, capabilities) are answered in
// process by the tunnel device model of LoopbackUSB.h. Needs the process to run under
// umockdev-wrapper; a case fails, saying so, where it does not.
#pragma once

#include "LoopbackUSB.h"

#include <umockdev.h>

#include <sys/ioctl.h>
#include <sys/stat.h>
#include <linux/usbdevice_fs.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace umock {

// Empty when umockdev's preload (umockdev-wrapper) emulates the devices for this program, judged
// by what it does: a file a testbed puts in its sysfs is seen under /sys. Else why not. Checked
// once per program, before any case adds a device.
inline const std::string& PreloadMissing()
{
    // Writes a file below the testbed's root and looks for the same name under /sys. The two paths
    // meet only when the preload redirects this program's file calls, so a failed stat shows that
    // it is not active. The static keeps the answer for the life of the program.
    static const std::string why = [] {
        UMockdevTestbed* testbed = umockdev_testbed_new();
        gchar* root = umockdev_testbed_get_root_dir(testbed);
        const std::string inTestbed = std::string(root) + "/sys/ixor-preload-probe";
        g_free(root);
        std::string missing;
        if (FILE* f = std::fopen(inTestbed.c_str(), "w")) {
            std::fclose(f);
            struct stat st;
            if (::stat("/sys/ixor-preload-probe", &st) != 0) {
                const char* preload = std::getenv("LD_PRELOAD");
                missing = std::string("umockdev's preload does not emulate /sys for this program (a file of the "
                                      "testbed is not seen there; LD_PRELOAD=") +
                          (preload ? preload : "") + "): run it under umockdev-wrapper";
            }
            std::remove(inTestbed.c_str());
        } else {
            missing = "no file could be put in umockdev's testbed at " + inTestbed + ": " + std::strerror(errno);
        }
        g_object_unref(testbed);
        return missing;
    }();
    return why;
}

// Builds descriptors from the model, attaches an ioctl handler to the node and adds the device to
// the testbed. Each usbfs request then goes through HandleIoctl to Handle, and from there to
// Submit, Reap or Discard. A submitted URB stays in urbs_ until it is reaped: control, face and
// OUT transfers are done when Submit returns, while tunnel reads wait in inQueue_ and finish from
// the model's callback. Where both locks are needed, the gate's mutex is taken before mutex_.
class UsbDevice {
public:
    // A device of the maker's family with the tunnel interface (255/5, bulk OUT 0x01, IN 0x81).
    UsbDevice(UMockdevTestbed* testbed, uint16_t vendor, uint16_t product, int devnum,
              std::function<Vyn::Loopback::TunnelPeer*(uint16_t)> route)
        : UsbDevice(testbed, Vyn::Loopback::FakeDevice::Create(vendor, product, true, std::move(route)), devnum)
    {
    }
    // Any device model (its reference passes to this object): interface 0 is the tunnel when the
    // model has one, then one interface per face with its class descriptors and bulk endpoints
    // (addresses from 2 up). Control requests other than string descriptors go to the model.
    UsbDevice(UMockdevTestbed* testbed, Vyn::Loopback::FakeDevice* model, int devnum)
        : testbed_(testbed)
        , model_(model)
    {
        // The same serial is written in the sysfs record below and in the string descriptor that
        // Submit answers; the three must stay equal.
        model_->setSerialNumber("umock-serial");
        uint16_t vendor = 0, product = 0, release = 0;
        model_->GetDeviceVendor(&vendor);
        model_->GetDeviceProduct(&product);
        model_->GetDeviceReleaseNumber(&release);
        char vid[8], pid[8], dev[8], node[64];
        std::snprintf(vid, sizeof vid, "%04x", vendor);
        std::snprintf(pid, sizeof pid, "%04x", product);
        // Device nodes use three digits: devnum 7 becomes /dev/bus/usb/001/007.
        std::snprintf(dev, sizeof dev, "%03d", devnum);
        std::snprintf(node, sizeof node, "/dev/bus/usb/001/%03d", devnum);
        node_ = node;
        std::vector<uint8_t> interfaces;
        uint8_t count = 0;
        if (model_->hasPipe()) {
            const uint8_t tunnel[] = {9, 4, 0, 0, 2, 255, 5, 0, 0, 7, 5, 0x01, 2, 0x00, 0x02, 0, 7, 5, 0x81, 2, 0x00, 0x02, 0};
            interfaces.insert(interfaces.end(), tunnel, tunnel + sizeof tunnel);
            ++count;
        }
        uint8_t nextEndpoint = 2;
        const auto& faces = model_->faces();
        for (size_t i = 0; i < faces.size(); ++i) {
            const auto& f = faces[i];
            const auto pipes = f->pipes();
            // The interface number is i + 1 even when the model has no tunnel, so number 0 is
            // never given to a face.
            const uint8_t d[] = {9, 4, uint8_t(i + 1), 0, uint8_t(pipes.size()), f->interfaceClass(),
                                 f->interfaceSubClass(), f->interfaceProtocol(), 0};
            interfaces.insert(interfaces.end(), d, d + sizeof d);
            // Class descriptors belong between the interface descriptor and its endpoints, where a
            // USB descriptor parser expects them.
            const auto extra = f->classDescriptors();
            interfaces.insert(interfaces.end(), extra.begin(), extra.end());
            for (size_t j = 0; j < pipes.size(); ++j) {
                // The number runs on across all faces and both directions: an OUT pipe followed by
                // an IN pipe gets 0x02 and 0x83. USB endpoint numbers have four bits, so the faces
                // can have at most 14 pipes together.
                const uint8_t address = uint8_t(nextEndpoint++ | (pipes[j].direction ? 0x80 : 0));
                // Remembers which face and which pipe, counted from 1, Submit must call for this
                // address.
                faceEndpoints_[address] = {f, uint8_t(j + 1)};
                const uint8_t e[] = {7, 5, address, pipes[j].transferType, uint8_t(pipes[j].maxPacketSize),
                                     uint8_t(pipes[j].maxPacketSize >> 8), 0};
                interfaces.insert(interfaces.end(), e, e + sizeof e);
            }
            ++count;
        }
        // Covers the 9-byte configuration descriptor and everything after it, but not the device
        // descriptor. A device with only the tunnel has 9 + 23 = 32. The value is sent as two
        // bytes, low byte first.
        const size_t total = 9 + interfaces.size();
        std::vector<uint8_t> descriptors = {
            18, 1, 0x00, 0x02, 0, 0, 0, 64, uint8_t(vendor), uint8_t(vendor >> 8), uint8_t(product),
            uint8_t(product >> 8), uint8_t(release), uint8_t(release >> 8), 1, 2, 3, 1,
            9, 2, uint8_t(total), uint8_t(total >> 8), count, 1, 0, 0x80, 50,
        };
        descriptors.insert(descriptors.end(), interfaces.begin(), interfaces.end());
        std::string hex;
        for (uint8_t b : descriptors) {
            char h[3];
            std::snprintf(h, sizeof h, "%02X", b);
            hex += h;
        }
        sysPath_ = "/sys/devices/pci0000:00/usb1/1-" + std::to_string(devnum);
        // The record is in umockdev's text format. The doubled backslashes put a literal \n in
        // each attribute, which umockdev turns into the newline that ends a sysfs value. The P:
        // path must be sysPath_ without /sys, because remove uses sysPath_ to find the device.
        const std::string record = "P: /devices/pci0000:00/usb1/1-" + std::to_string(devnum) + "\n" +
                                   "N: bus/usb/001/" + dev + "\n" + "E: SUBSYSTEM=usb\nE: DEVTYPE=usb_device\n" +
                                   "E: BUSNUM=001\nE: DEVNUM=" + dev + "\nE: DEVNAME=/dev/bus/usb/001/" + dev + "\n" +
                                   "A: busnum=1\\n\nA: devnum=" + std::to_string(devnum) + "\\n\n" +
                                   "A: speed=480\\n\nA: bConfigurationValue=1\\n\nA: bNumConfigurations=1\\n\n" +
                                   "A: idVendor=" + vid + "\\n\nA: idProduct=" + pid + "\\n\n" +
                                   "A: serial=umock-serial\\n\nH: descriptors=" + hex + "\n\n";
        // The ioctl handler is in place before the device is added: the add event can reach a
        // running hotplug watcher at once, which then opens the node.
        handler_ = umockdev_ioctl_base_new();
        gate_ = new Gate{{}, this};
        g_signal_connect_data(handler_, "handle-ioctl", G_CALLBACK(&UsbDevice::HandleIoctl), gate_,
                              [](gpointer gate, GClosure*) { delete static_cast<Gate*>(gate); }, GConnectFlags(0));
        GError* error = nullptr;
        // A failure does not throw; it leaves attached_ false, and a test has to ask attached().
        attached_ = umockdev_testbed_attach_ioctl(testbed_, node_.c_str(), handler_, &error);
        if (error)
            g_error_free(error);
        GError* addError = nullptr;
        // A failure here is only printed. attached() does not reflect it, as it speaks for the
        // ioctl handler alone.
        if (!umockdev_testbed_add_from_string(testbed_, record.c_str(), &addError)) {
            std::fprintf(stderr, "umockdev: %s\n", addError ? addError->message : "?");
            if (addError)
                g_error_free(addError);
        }
    }

    ~UsbDevice()
    {
        // Must come first: in-flight transfers are failed while the queue, the URBs and the model
        // still exist.
        remove();
        {
            // A program may still hold the node open: its requests get ENODEV from now on.
            std::lock_guard<std::mutex> lock(gate_->mutex);
            // Handle runs under this mutex, so the lock waits for a request in progress, and no
            // later one can enter the object.
            gate_->device = nullptr;
        }
        if (attached_)
            umockdev_testbed_detach_ioctl(testbed_, node_.c_str(), nullptr);
        g_object_unref(handler_);
        std::lock_guard<std::mutex> lock(mutex_);
        // Queue entries and inActive_ borrow pointers that the references in urbs_ keep alive, so
        // they go before the URBs are dropped.
        inQueue_.clear();
        inActive_ = nullptr;
        for (auto& u : urbs_)
            Drop(u);
        urbs_.clear();
        // Gives back the model reference that the constructor took over.
        model_->Release();
    }
    bool attached() const { return attached_; }
    Vyn::Loopback::LoopbackTunnel& tunnel() { return model_->tunnel(); }
    // Affects later claims only; an interface already claimed stays usable.
    void setBusy(bool busy) { busy_ = busy; }
    // The device goes: its model fails what is in flight, the testbed sends the remove event.
    void remove()
    {
        // The destructor calls this again after a test has removed the device itself.
        if (removed_)
            return;
        removed_ = true;
        model_->pullCable();
        // The event goes out while the sysfs entry still exists; the entry is deleted after it.
        umockdev_testbed_uevent(testbed_, sysPath_.c_str(), "remove");
        umockdev_testbed_remove_device(testbed_, sysPath_.c_str());
    }
    // Counts successful claims; releasing an interface does not lower it.
    int claims() const { return claims_; }
    // usbfs requests the device has seen (libusb makes one as it opens a device).
    int requests() const { return requests_; }
    int discards() const { return discards_; }

private:
    // One submitted request, holding a reference to the URB and, when it carries data, one to its
    // buffer. Once done is set, Reap may hand it back.
    struct Urb {
        UMockdevIoctlData* urb = nullptr;
        UMockdevIoctlData* buffer = nullptr;
        bool done = false;
        bool reading = false;
    };

    static void Drop(Urb& u)
    {
        if (u.buffer)
            g_object_unref(u.buffer);
        if (u.urb)
            g_object_unref(u.urb);
        // Cleared so that a second Drop of the same entry does nothing.
        u.buffer = u.urb = nullptr;
    }

    // What the ioctl handler reaches the device through: umockdev serves requests on its own
    // thread, also while the device goes and after it has gone.
    struct Gate {
        std::mutex mutex;
        // Null once the UsbDevice is destroyed; read and written only under mutex.
        UsbDevice* device;
    };

    // Returning TRUE tells umockdev that the request was dealt with, so every path must have
    // completed the client exactly once before it returns.
    static gboolean HandleIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer data)
    {
        auto* gate = static_cast<Gate*>(data);
        std::lock_guard<std::mutex> lock(gate->mutex);
        if (!gate->device) {
            umockdev_ioctl_client_complete(client, -1, ENODEV);
            return TRUE;
        }
        return gate->device->Handle(client);
    }

    gboolean Handle(UMockdevIoctlClient* client)
    {
        ++requests_;
        const gulong request = umockdev_ioctl_client_get_request(client);
        UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
        GError* error = nullptr;
        // Makes the caller's memory behind the ioctl argument available here. It returns null and
        // sets error when that fails, and the cases that break out then end at the common ENOTTY
        // reply.
        auto resolve = [&](gsize size) { return umockdev_ioctl_data_resolve(arg, 0, size, &error); };
        switch (request) {
        case USBDEVFS_GET_CAPABILITIES: {
            UMockdevIoctlData* d = resolve(sizeof(uint32_t));
            if (!d)
                break;
            // The continuation capability lets libusb split a long read into several URBs and flag
            // the later ones, which is the case startNextReadLocked handles.
            const uint32_t caps = USBDEVFS_CAP_ZERO_PACKET | USBDEVFS_CAP_BULK_CONTINUATION | USBDEVFS_CAP_NO_PACKET_SIZE_LIM;
            std::memcpy(d->data, &caps, sizeof caps);
            umockdev_ioctl_client_complete(client, 0, 0);
            return TRUE;
        }
        case USBDEVFS_CLAIMINTERFACE:
        case USBDEVFS_DISCONNECT_CLAIM:
            // A device that is gone reports ENODEV even when it is also set busy.
            if (busy_ || model_->tunnel().gone()) {
                umockdev_ioctl_client_complete(client, -1, model_->tunnel().gone() ? ENODEV : EBUSY);
                return TRUE;
            }
            ++claims_;
            umockdev_ioctl_client_complete(client, 0, 0);
            return TRUE;
        // These requests change nothing in the model; they succeed for as long as the device is
        // present.
        case USBDEVFS_RELEASEINTERFACE:
        case USBDEVFS_SETINTERFACE:
        case USBDEVFS_CLEAR_HALT:
        case USBDEVFS_RESET:
        case USBDEVFS_SETCONFIGURATION:
            umockdev_ioctl_client_complete(client, model_->tunnel().gone() ? -1 : 0, model_->tunnel().gone() ? ENODEV : 0);
            return TRUE;
        case USBDEVFS_SUBMITURB:
            return Submit(client, arg);
        case USBDEVFS_REAPURB:
        case USBDEVFS_REAPURBNDELAY:
            return Reap(client, arg);
        case USBDEVFS_DISCARDURB:
            return Discard(client, arg);
        default:
            break;
        }
        if (error)
            g_error_free(error);
        umockdev_ioctl_client_complete(client, -1, ENOTTY);
        return TRUE;
    }

    // Records the URB and then serves or queues it by type and endpoint. The ioctl succeeds even
    // when the transfer fails: the failure is put in urb->status, and the caller sees it on
    // reaping.
    gboolean Submit(UMockdevIoctlClient* client, UMockdevIoctlData* arg)
    {
        if (model_->tunnel().gone()) {
            umockdev_ioctl_client_complete(client, -1, ENODEV);
            return TRUE;
        }
        GError* error = nullptr;
        UMockdevIoctlData* urbData = umockdev_ioctl_data_resolve(arg, 0, sizeof(usbdevfs_urb), &error);
        if (!urbData) {
            umockdev_ioctl_client_complete(client, -1, EFAULT);
            return TRUE;
        }
        auto* urb = reinterpret_cast<usbdevfs_urb*>(urbData->data);
        UMockdevIoctlData* buffer = urb->buffer_length > 0
            ? umockdev_ioctl_data_resolve(urbData, G_STRUCT_OFFSET(usbdevfs_urb, buffer), gsize(urb->buffer_length), &error)
            : nullptr;
        // Held to the end, so that no other thread can reap or complete the URB while it is being
        // filled in.
        std::lock_guard<std::mutex> lock(mutex_);
        // The extra references keep the URB and its buffer alive after this request is answered,
        // until Drop. The entry must exist before a read starts, because completeLocked looks it
        // up here.
        urbs_.push_back({g_object_ref(urbData), buffer ? g_object_ref(buffer) : nullptr, false, false});
        Urb& u = urbs_.back();
        urb->status = 0;
        urb->actual_length = 0;
        if (urb->type == USBDEVFS_URB_TYPE_CONTROL) {
            const uint8_t* setup = buffer ? buffer->data : nullptr;
            // A control buffer starts with the 8-byte setup packet, and the data stage follows it.
            if (!setup || urb->buffer_length < 8) {
                urb->status = -EINVAL;
            } else {
                const uint8_t type = setup[0], req = setup[1];
                // Setup fields are little-endian: bytes 0x02, 0x03 give 0x0302, a string
                // descriptor request (high byte 3) for index 2.
                const uint16_t wValue = uint16_t(setup[2] | (setup[3] << 8));
                const uint16_t wLength = uint16_t(setup[6] | (setup[7] << 8));
                uint8_t* data = buffer->data + 8;
                if (type == 0x80 && req == 6 && (wValue >> 8) == 3) {
                    // Index 0 asks for the language list and every other index gets the serial, so
                    // the manufacturer and product strings read the same. Its 12 characters become
                    // two bytes each, which gives a descriptor length of 2 + 24 = 26.
                    const std::string serial = (wValue & 0xFF) == 0 ? std::string("\x09\x04", 2) : "umock-serial";
                    std::vector<uint8_t> d{uint8_t((wValue & 0xFF) == 0 ? 4 : 2 + 2 * serial.size()), 3};
                    for (char ch : serial) {
                        d.push_back(uint8_t(ch));
                        if ((wValue & 0xFF) != 0)
                            d.push_back(0);
                    }
                    // A short request gets only the beginning: with wLength 2 just the length and
                    // type bytes are returned.
                    const size_t n = std::min<size_t>(d.size(), wLength);
                    std::memcpy(data, d.data(), n);
                    urb->actual_length = int(n); // the data stage only, as usbfs counts it
                } else {
                    Vyn::USB::VynUsb_DevRequest r{};
                    r.bmRequestType = type;
                    r.bRequest = req;
                    r.wValue = wValue;
                    r.wIndex = uint16_t(setup[4] | (setup[5] << 8));
                    r.wLength = wLength;
                    r.pData = data;
                    // A refusal becomes -EPIPE, the status usbfs gives for a stalled endpoint.
                    if (model_->DeviceRequest(&r) != 0)
                        urb->status = -EPIPE;
                    else
                        urb->actual_length = int((type & 0x80) ? r.wLenDone : wLength);
                }
            }
            u.done = true;
        } else if (faceEndpoints_.count(urb->endpoint)) {
            // A face's pipe: served at once.
            const auto& fe = faceEndpoints_.at(urb->endpoint);
            uint32_t r = 0;
            if (urb->endpoint & 0x80) {
                // Goes in as the room in the buffer and comes back as the number of bytes read.
                uint32_t size = uint32_t(urb->buffer_length);
                r = fe.first->readPipe(fe.second, buffer ? buffer->data : nullptr, &size, 5000);
                urb->actual_length = r == 0 ? int(size) : 0;
            } else {
                r = fe.first->writePipe(fe.second, buffer ? buffer->data : nullptr, uint32_t(urb->buffer_length));
                urb->actual_length = r == 0 ? urb->buffer_length : 0;
            }
            urb->status = r == 0 ? 0 : -EPIPE;
            u.done = true;
        } else if (urb->endpoint & 0x80) {
            u.reading = true;
            // The entry borrows its pointers from the references in urbs_. The read starts now
            // only if no other one is active.
            inQueue_.push_back({u.urb, buffer ? buffer->data : nullptr, uint32_t(urb->buffer_length),
                                (urb->flags & USBDEVFS_URB_BULK_CONTINUATION) != 0});
            startNextReadLocked();
        } else {
            std::vector<uint8_t> bytes(buffer ? buffer->data : nullptr,
                                       buffer ? buffer->data + urb->buffer_length : nullptr);
            const uint32_t r = model_->tunnel().hostTransfer(bytes);
            // Result 3 is passed on as -ENODEV and any other failure as -EPIPE, with no bytes
            // counted as sent.
            urb->status = r == 0 ? 0 : r == 3 ? -ENODEV : -EPIPE;
            urb->actual_length = r == 0 ? urb->buffer_length : 0;
            u.done = true;
        }
        umockdev_ioctl_client_complete(client, 0, 0);
        return TRUE;
    }

    // As usbfs has the host controller do: the IN URBs reach the device one at a time in the order
    // submitted, and once one ends short or failed, the URBs that continue its transfer (libusb
    // splits a long read into several) complete empty with -EREMOTEIO instead of taking the
    // device's next transfer.
    void startNextReadLocked()
    {
        while (!inActive_ && !inQueue_.empty()) {
            const QueuedRead next = inQueue_.front();
            inQueue_.pop_front();
            // If a read is split into three URBs and the first ends short, the two flagged ones
            // complete here with length 0. The next URB without the flag starts a new transfer and
            // clears the state.
            if (next.continuation && cancelContinuation_) {
                completeLocked(next.urb, -EREMOTEIO, 0);
                continue;
            }
            cancelContinuation_ = false;
            inActive_ = next.urb;
            UMockdevIoctlData* target = next.urb;
            const uint32_t length = next.length;
            // The callback takes mutex_, which is already held here and is not recursive, so it
            // must not run on this thread before startRead returns. It finishes the URB and then
            // starts the next one.
            const uint32_t r = model_->tunnel().startRead(next.data, length, [this, target, length](uint32_t result, uint32_t n) {
                std::lock_guard<std::mutex> l(mutex_);
                // Result 8 is the code that Discard passes to abortRead, so a discarded read ends
                // with -ENOENT, as a cancelled URB does in usbfs.
                completeLocked(target, result == 0 ? 0 : result == 8 ? -ENOENT : -ENODEV, n);
                if (inActive_ == target)
                    inActive_ = nullptr;
                // A read that fills its buffer exactly leaves this false, and the following
                // continuation URB goes on with the transfer.
                cancelContinuation_ = result != 0 || n < length;
                startNextReadLocked();
            });
            // When the read could not start, the URB is completed here and the loop tries the next
            // one.
            if (r != 0) {
                inActive_ = nullptr;
                cancelContinuation_ = true;
                completeLocked(target, -EPIPE, 0);
            }
        }
    }

    // The caller must hold mutex_. The target is only compared with the list, so a URB that is no
    // longer there is ignored, and one already done keeps its first status.
    void completeLocked(UMockdevIoctlData* target, int status, uint32_t n)
    {
        for (Urb& x : urbs_) {
            if (x.urb != target || x.done)
                continue;
            auto* p = reinterpret_cast<usbdevfs_urb*>(x.urb->data);
            p->actual_length = int(n);
            p->status = status;
            x.done = true;
        }
    }

    // Hands back the first finished URB in submission order, which may be later than one still
    // reading. Both reap requests are answered at once, with EAGAIN when nothing has finished.
    gboolean Reap(UMockdevIoctlClient* client, UMockdevIoctlData* arg)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto it = urbs_.begin(); it != urbs_.end(); ++it) {
            if (!it->done)
                continue;
            GError* error = nullptr;
            UMockdevIoctlData* out = umockdev_ioctl_data_resolve(arg, 0, sizeof(void*), &error);
            // The URB stays in the list here, so a later reap can still get it.
            if (!out) {
                umockdev_ioctl_client_complete(client, -1, EFAULT);
                return TRUE;
            }
            // The caller gets the address of its own URB, by which libusb finds the transfer it
            // belongs to.
            umockdev_ioctl_data_set_ptr(out, 0, it->urb);
            // Copied because erase destroys the element; the references are still needed until the
            // reply has been sent.
            Urb u = *it;
            urbs_.erase(it);
            umockdev_ioctl_client_complete(client, 0, 0);
            Drop(u);
            return TRUE;
        }
        // ENODEV is reported only when the list is empty, so that URBs failed by the removal can
        // be reaped first.
        umockdev_ioctl_client_complete(client, -1, model_->tunnel().gone() && urbs_.empty() ? ENODEV : EAGAIN);
        return TRUE;
    }

    gboolean Discard(UMockdevIoctlClient* client, UMockdevIoctlData* arg)
    {
        ++discards_;
        gulong addr = 0;
        // The argument of this request is the URB's address itself, so its value is copied and
        // compared with client_addr instead of being resolved.
        std::memcpy(&addr, arg->data, std::min<size_t>(sizeof addr, size_t(arg->data_len)));
        bool found = false;
        // The device's current read is only noted under the lock and aborted after it is released,
        // because the read's callback takes mutex_ itself.
        bool active = false;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            for (Urb& u : urbs_) {
                if (u.urb->client_addr != addr || u.done)
                    continue;
                found = true;
                if (u.urb == inActive_) {
                    active = true;
                    continue;
                }
                // Still waiting for its turn: it completes as cancelled at once.
                for (auto q = inQueue_.begin(); q != inQueue_.end(); ++q) {
                    if (q->urb == u.urb) {
                        // Without this the cancelled URB would still get its turn and take data
                        // from the device.
                        inQueue_.erase(q);
                        break;
                    }
                }
                auto* p = reinterpret_cast<usbdevfs_urb*>(u.urb->data);
                p->actual_length = 0;
                // A cancelled URB stays in urbs_ as done and still has to be reaped.
                p->status = -ENOENT;
                u.done = true;
            }
        }
        // Also the answer for a URB that has already finished, which stays ready for reaping.
        if (!found) {
            umockdev_ioctl_client_complete(client, -1, EINVAL);
            return TRUE;
        }
        if (active)
            model_->tunnel().abortRead(8); // the read completes as cancelled
        umockdev_ioctl_client_complete(client, 0, 0);
        return TRUE;
    }

    // Borrowed: the testbed must outlive this object, whose destructor still uses it.
    UMockdevTestbed* testbed_;
    Vyn::Loopback::FakeDevice* model_;
    UMockdevIoctlBase* handler_ = nullptr;
    Gate* gate_ = nullptr; // freed with the handler, which the node's last client may hold on to
    std::string node_, sysPath_;
    bool attached_ = false;
    bool removed_ = false;
    // Atomic because tests use these on their own thread while umockdev's thread serves requests.
    std::atomic<bool> busy_{false};
    std::atomic<int> claims_{0}, discards_{0}, requests_{0};
    // Guards urbs_, inQueue_, inActive_ and cancelContinuation_, which the request thread and the
    // model's read callback both change.
    std::mutex mutex_;
    std::deque<Urb> urbs_;
    struct QueuedRead {
        UMockdevIoctlData* urb = nullptr;
        uint8_t* data = nullptr;
        uint32_t length = 0;
        bool continuation = false;
    };
    std::deque<QueuedRead> inQueue_;       // IN URBs waiting for their turn, in order
    UMockdevIoctlData* inActive_ = nullptr; // the IN URB the device reads into
    bool cancelContinuation_ = false;      // the last IN URB ended short or failed
    // Filled in the constructor before the handler is attached and not changed afterwards.
    std::map<uint8_t, std::pair<std::shared_ptr<Vyn::Loopback::InterfaceFace>, uint8_t>> faceEndpoints_;
};

} // namespace umock
