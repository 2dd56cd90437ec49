// The tunnel's wire protocol: several byte-stream connections over one vendor interface (class 255,
// subclass 5) with a bulk OUT and a bulk IN pipe. Message layouts (packed), the two byte orders
// (host to device most significant byte first, device to host least significant byte first),
// and the receive parser that cuts the IN stream into messages. A token is 1024 bytes of
// receive space.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Vyn {
namespace USBTunnel {

constexpr uint8_t kTunnelInterfaceClass = 255;
constexpr uint8_t kTunnelInterfaceSubClass = 5;
constexpr uint8_t kResetRequest = 1;
constexpr uint8_t kVersionRequest = 3;
constexpr uint64_t kTokenSize = 1024;
constexpr uint32_t kMaxV2Payload = 4095;

enum class MessageType : uint16_t {
    OpenConnection = 1,
    ConnectionOpened = 2,
    Tokens = 3,
    Transfer = 4,
    CloseConnection = 5,
    ConnectionClosed = 6,
    TransferV2 = 7,
};
enum class ConnectionType : uint16_t { TCP = 1, Test = 2 };
enum class Version : uint16_t { V1 = 1, V2 = 2 };
using ConnectionError = uint16_t;

#pragma pack(push, 1)
struct MessageHeader {
    MessageType type;
    uint16_t connection;
};
struct OpenConnectionMessageHeader {
    MessageHeader header;
    ConnectionType connectionType;
};
struct OpenConnectionTCPMessage {
    OpenConnectionMessageHeader open;
    uint16_t port;
};
struct OpenConnectionTestMessage {
    OpenConnectionMessageHeader open;
    uint8_t testKind;
    uint64_t testValue1;
    uint64_t testValue2;
};
struct ConnectionOpenedMessage {
    MessageHeader header;
};
struct TokensMessage {
    MessageHeader header;
    uint64_t tokens;
};
struct TransferMessage {
    MessageHeader header;
    uint64_t length;
};
struct TransferMessageV2 {
    MessageHeader header;
    uint64_t length;
    uint64_t tokens;
};
struct CloseConnectionMessage {
    MessageHeader header;
};
struct ConnectionClosedMessage {
    MessageHeader header;
    ConnectionError error;
};
#pragma pack(pop)

static_assert(sizeof(OpenConnectionTCPMessage) == 8, "layout");
static_assert(sizeof(OpenConnectionTestMessage) == 23, "layout");
static_assert(sizeof(TokensMessage) == 12, "layout");
static_assert(sizeof(TransferMessage) == 12, "layout");
static_assert(sizeof(TransferMessageV2) == 20, "layout");
static_assert(sizeof(ConnectionClosedMessage) == 6, "layout");

// Host to device: every u16 and u64 field byte-reversed (this host is little-endian).
uint16_t ToConnectionEndian(uint16_t v);
ConnectionType ToConnectionEndian(ConnectionType v);
MessageType ToConnectionEndian(MessageType v);
Version ToConnectionEndian(Version v); // unchanged: the version travels LSB first
MessageHeader ToConnectionEndian(MessageHeader m);
OpenConnectionMessageHeader ToConnectionEndian(OpenConnectionMessageHeader m);
OpenConnectionTCPMessage ToConnectionEndian(OpenConnectionTCPMessage m);
OpenConnectionTestMessage ToConnectionEndian(OpenConnectionTestMessage m);
ConnectionOpenedMessage ToConnectionEndian(ConnectionOpenedMessage m);
TokensMessage ToConnectionEndian(TokensMessage m);
TransferMessage ToConnectionEndian(TransferMessage m);
TransferMessageV2 ToConnectionEndian(TransferMessageV2 m);
CloseConnectionMessage ToConnectionEndian(CloseConnectionMessage m);
ConnectionClosedMessage ToConnectionEndian(ConnectionClosedMessage m);

// Device to host: fields are read as received (little-endian), so these change nothing.
template <class T>
T ToLocalEndian(T m)
{
    return m;
}

// Cuts the IN stream into messages. The caller appends exactly the bytes asked for to buffer()
// (or, in Payload, passes them on) before asking again.
class Parser {
public:
    enum State : uint32_t { Start = 0, Header = 1, OpenConnectionHeader = 2, Body = 3, Payload = 4 };
    static constexpr size_t kBufferSize = 23;

    // Advances over what has been appended; false when those bytes are no valid message.
    bool getBytesRemaining(uint64_t& remaining);
    State state() const { return state_; }
    void setState(State s) { state_ = s; }
    uint8_t* buffer() { return buffer_; }
    const uint8_t* buffer() const { return buffer_; }
    // Empties the buffer and awaits a header (the parser's state after construction and reset).
    void prime(uint64_t& remaining);

private:
    uint16_t u16(size_t at) const { return uint16_t(buffer_[at] | (buffer_[at + 1] << 8)); }
    uint64_t u64(size_t at) const;

    State state_ = Start;
    uint8_t buffer_[kBufferSize] = {};
};

} // namespace USBTunnel
} // namespace Vyn
