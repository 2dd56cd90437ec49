// The accounts and receive buffer of one tunnel connection: the allowance the device granted the
// host, the receive space not yet granted to the device (whole tokens of 1024 bytes go out), the
// space granted and not yet used by the device, and a 4 MiB ring buffer. Work thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

namespace Vyn {
namespace USBTunnel {

class USBTunnelConnection {
public:
    static constexpr uint64_t kBufferSize = 4194304;

    USBTunnelConnection();
    USBTunnelConnection(const USBTunnelConnection&) = delete;
    USBTunnelConnection& operator=(const USBTunnelConnection&) = delete;

    uint64_t availableSendBytes() const { return sendAllowance_; }
    void consumeSendBytes(uint64_t n) { sendAllowance_ -= n < sendAllowance_ ? n : sendAllowance_; }
    void grantTokens(uint32_t tokens) { sendAllowance_ += uint64_t(tokens) * 1024; }

    // Whole tokens of the ungranted space; the remainder below 1024 bytes stays.
    uint64_t takeRecvTokens();
    // Tokens taken but not sent.
    void returnTokens(uint64_t tokens);
    // Receive space granted to the device and not yet filled by it.
    uint64_t grantedRecvBytes() const { return grantedRecvBytes_; }
    uint64_t ungrantedRecvBytes() const { return ungrantedRecvBytes_; }

    uint64_t bufferValidSize() const { return recvValidSize_; }
    uint64_t consumeRecvBytes(char* dst, uint64_t n);
    // Appends received bytes (the device's use of its grant); bytes beyond the free space are
    // dropped.
    void writeBytes(const char* src, uint64_t n);
    std::pair<char*, uint64_t> contiguousRecvPoint();
    void updateRecvPoint(uint64_t n);
    void discardRecvBytes();

private:
    uint64_t sendAllowance_ = 0;
    uint64_t ungrantedRecvBytes_ = kBufferSize;
    uint64_t grantedRecvBytes_ = 0;
    std::unique_ptr<char[]> recvBuffer_;
    uint64_t recvValidSize_ = 0;
    uint64_t recvReadPoint_ = 0; // offset of the oldest held byte
};

} // namespace USBTunnel
} // namespace Vyn
