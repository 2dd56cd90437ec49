#include "USBTunnelConnection.h"

#include <algorithm>
#include <cstring>

namespace Vyn {
namespace USBTunnel {

USBTunnelConnection::USBTunnelConnection()
    : recvBuffer_(new char[kBufferSize])
{
}

uint64_t USBTunnelConnection::takeRecvTokens()
{
    const uint64_t tokens = ungrantedRecvBytes_ / 1024;
    ungrantedRecvBytes_ %= 1024;
    grantedRecvBytes_ += tokens * 1024;
    return tokens;
}

void USBTunnelConnection::returnTokens(uint64_t tokens)
{
    const uint64_t bytes = std::min(tokens * 1024, grantedRecvBytes_);
    grantedRecvBytes_ -= bytes;
    ungrantedRecvBytes_ += bytes;
}

uint64_t USBTunnelConnection::consumeRecvBytes(char* dst, uint64_t n)
{
    const uint64_t m = std::min(n, recvValidSize_);
    const uint64_t tail = kBufferSize - recvReadPoint_;
    if (m < tail) {
        std::memcpy(dst, recvBuffer_.get() + recvReadPoint_, m);
        recvReadPoint_ += m;
    } else {
        std::memcpy(dst, recvBuffer_.get() + recvReadPoint_, tail);
        std::memcpy(dst + tail, recvBuffer_.get(), m - tail);
        recvReadPoint_ = m - tail;
    }
    recvValidSize_ -= m;
    ungrantedRecvBytes_ += m;
    return m;
}

std::pair<char*, uint64_t> USBTunnelConnection::contiguousRecvPoint()
{
    const uint64_t tail = kBufferSize - recvReadPoint_;
    if (recvValidSize_ < tail)
        return {recvBuffer_.get() + recvReadPoint_ + recvValidSize_, tail - recvValidSize_};
    const uint64_t at = recvValidSize_ - tail;
    return {recvBuffer_.get() + at, recvReadPoint_ - at};
}

void USBTunnelConnection::updateRecvPoint(uint64_t n)
{
    recvValidSize_ += std::min(n, kBufferSize - recvValidSize_);
    grantedRecvBytes_ -= std::min(n, grantedRecvBytes_);
}

void USBTunnelConnection::writeBytes(const char* src, uint64_t n)
{
    auto run = contiguousRecvPoint();
    const uint64_t k = std::min(n, run.second);
    std::memcpy(run.first, src, k);
    updateRecvPoint(k);
    run = contiguousRecvPoint();
    const uint64_t rest = std::min(n - k, run.second);
    std::memcpy(run.first, src + k, rest);
    updateRecvPoint(rest);
}

void USBTunnelConnection::discardRecvBytes()
{
    ungrantedRecvBytes_ += recvValidSize_;
    recvValidSize_ = 0;
    recvReadPoint_ = 0;
}

} // namespace USBTunnel
} // namespace Vyn
