#include "USBTunnelProtocol.h"

namespace Vyn {
namespace USBTunnel {
namespace {
uint64_t Swap64(uint64_t v)
{
    return __builtin_bswap64(v);
}
} // namespace

uint16_t ToConnectionEndian(uint16_t v)
{
    return __builtin_bswap16(v);
}
ConnectionType ToConnectionEndian(ConnectionType v)
{
    return ConnectionType(ToConnectionEndian(uint16_t(v)));
}
MessageType ToConnectionEndian(MessageType v)
{
    return MessageType(ToConnectionEndian(uint16_t(v)));
}
Version ToConnectionEndian(Version v)
{
    return v;
}
MessageHeader ToConnectionEndian(MessageHeader m)
{
    m.type = ToConnectionEndian(m.type);
    m.connection = ToConnectionEndian(m.connection);
    return m;
}
OpenConnectionMessageHeader ToConnectionEndian(OpenConnectionMessageHeader m)
{
    m.header = ToConnectionEndian(m.header);
    m.connectionType = ToConnectionEndian(m.connectionType);
    return m;
}
OpenConnectionTCPMessage ToConnectionEndian(OpenConnectionTCPMessage m)
{
    m.open = ToConnectionEndian(m.open);
    m.port = ToConnectionEndian(m.port);
    return m;
}
OpenConnectionTestMessage ToConnectionEndian(OpenConnectionTestMessage m)
{
    m.open = ToConnectionEndian(m.open);
    m.testValue1 = Swap64(m.testValue1);
    m.testValue2 = Swap64(m.testValue2);
    return m;
}
ConnectionOpenedMessage ToConnectionEndian(ConnectionOpenedMessage m)
{
    m.header = ToConnectionEndian(m.header);
    return m;
}
TokensMessage ToConnectionEndian(TokensMessage m)
{
    m.header = ToConnectionEndian(m.header);
    m.tokens = Swap64(m.tokens);
    return m;
}
TransferMessage ToConnectionEndian(TransferMessage m)
{
    m.header = ToConnectionEndian(m.header);
    m.length = Swap64(m.length);
    return m;
}
TransferMessageV2 ToConnectionEndian(TransferMessageV2 m)
{
    m.header = ToConnectionEndian(m.header);
    m.length = Swap64(m.length);
    m.tokens = Swap64(m.tokens);
    return m;
}
CloseConnectionMessage ToConnectionEndian(CloseConnectionMessage m)
{
    m.header = ToConnectionEndian(m.header);
    return m;
}
ConnectionClosedMessage ToConnectionEndian(ConnectionClosedMessage m)
{
    m.header = ToConnectionEndian(m.header);
    m.error = ToConnectionEndian(m.error);
    return m;
}

uint64_t Parser::u64(size_t at) const
{
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | buffer_[at + size_t(i)];
    return v;
}

void Parser::prime(uint64_t& remaining)
{
    for (uint8_t& b : buffer_)
        b = 0;
    state_ = Start;
    getBytesRemaining(remaining);
}

bool Parser::getBytesRemaining(uint64_t& remaining)
{
    if (state_ == Start) {
        state_ = Header;
        remaining = 4;
        return true;
    }
    const auto type = MessageType(u16(0));
    switch (state_) {
    case Header:
        switch (type) {
        case MessageType::OpenConnection: state_ = OpenConnectionHeader; remaining = 2; return true;
        case MessageType::ConnectionOpened: state_ = Body; remaining = 0; return true;
        case MessageType::Tokens: state_ = Body; remaining = 8; return true;
        case MessageType::Transfer: state_ = Body; remaining = 8; return true;
        case MessageType::CloseConnection: state_ = Body; remaining = 0; return true;
        case MessageType::ConnectionClosed: state_ = Body; remaining = 2; return true;
        case MessageType::TransferV2: state_ = Body; remaining = 16; return true;
        default: return false;
        }
    case OpenConnectionHeader:
        if (type != MessageType::OpenConnection)
            return false;
        switch (ConnectionType(u16(4))) {
        case ConnectionType::TCP: state_ = Body; remaining = 2; return true;
        case ConnectionType::Test: state_ = Body; remaining = 17; return true;
        default: return false;
        }
    case Body:
        switch (type) {
        case MessageType::OpenConnection:
        case MessageType::ConnectionOpened:
        case MessageType::Tokens:
        case MessageType::CloseConnection:
        case MessageType::ConnectionClosed:
            state_ = Start;
            remaining = 0;
            return true;
        case MessageType::Transfer:
        case MessageType::TransferV2:
            state_ = Payload;
            remaining = u64(4);
            return true;
        default:
            return false;
        }
    case Payload:
        if (type != MessageType::Transfer && type != MessageType::TransferV2)
            return false;
        state_ = Start;
        remaining = 0;
        return true;
    default:
        return false;
    }
}

} // namespace USBTunnel
} // namespace Vyn
