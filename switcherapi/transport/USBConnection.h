// The switcher on USB: watches for attached switchers and carries the protocol's byte stream
// over the USB tunnel. This build has no USB tunnel yet: the watch never finds a device, so
// connect always fails and a switcher is reached over the network only.
#pragma once

#include <cstdint>
#include <vector>

class USBConnection;

class USBConnectionClientDelegate {
public:
    virtual ~USBConnectionClientDelegate() = default;
    // The connected state changed (connected or lost).
    virtual void usbClientChangedState(USBConnection* connection) = 0;
    // Received stream bytes; gives back how many were consumed (the rest is offered again,
    // with more bytes behind it, on the next call).
    virtual unsigned long usbClientHasData(unsigned long length, const void* data) = 0;
};

class USBConnection {
public:
    explicit USBConnection(USBConnectionClientDelegate& delegate);
    ~USBConnection();

    USBConnection(const USBConnection&) = delete;
    USBConnection& operator=(const USBConnection&) = delete;

    // Starts the device watch for the given USB product ids; always true.
    bool start(const std::vector<uint16_t>& productIds);
    bool hasUSBDevice();
    bool connected() const;
    // Opens the stream to the first known device; true when connected.
    bool connect();
    void disconnect();
    // Queues one packet; nothing is written until flush.
    bool send(unsigned long length, const void* data);
    void flush();
    bool writeSendbuffer(unsigned long length, const void* data);
    void connectionClosed();

private:
    USBConnectionClientDelegate& delegate_;
    bool started_ = false;
};
