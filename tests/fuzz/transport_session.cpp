// Fuzzes the session's datagram input on a connected session: the input is a script of
// received datagrams, clock steps with timers, and sends. Delivered payloads are walked and
// parsed as the dispatch thread would.
#include "AtomDispatch.h"
#include "TyvAtomCore.h"
#include "TyvClientDelegate.h"
#include "VarlSessionClient.h"

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Drives one client session through a script read from the input, with a clock the script controls
// and a loopback socket as the peer. The setup byte picks the sequence start and whether the
// connection is accepted; after that, each operation byte selects a datagram, a time step, a send
// or a disconnect. Payloads the session delivers reach Delegate, which copies them and dispatches
// their atoms to Sink. Health and timeout are checked after each operation, and a broken rule
// aborts.
volatile uint8_t g_sink;

// Reads every byte the walk vouches for at an atom it could not parse: the copy below is exact,
// so a count of bytes in hand that ran past the block would be caught.
struct Sink : TyvClientDelegate {
    void HandleCorruptAtom(void*, uint16_t, void* atom) override { Touch(atom); }
    // The length reported for an unknown atom has to equal the bytes in hand. The corrupt case
    // above has no such check, only the minimum in Touch.
    void HandleUnknownAtom(void*, uint16_t length, void* atom) override
    {
        if (TyvAtomBytesInHand(atom) != length)
            std::abort();
        Touch(atom);
    }
    static void Touch(const void* atom)
    {
        const size_t n = TyvAtomBytesInHand(atom);
        if (n < 8)
            std::abort();
        uint8_t sum = 0;
        for (size_t i = 0; i < n; ++i)
            sum = static_cast<uint8_t>(sum + static_cast<const uint8_t*>(atom)[i]);
        // Writing the sum to a volatile keeps the compiler from dropping the reads above it.
        g_sink = sum;
    }
};

struct Delegate : VarlSessionClientDelegate {
    Sink sink;
    std::vector<uint8_t> copy;
    void ClientChangedState(VarlSessionClient*) override {}
    void ClientHasData(VarlSessionClient*, unsigned long length, const void* data) override
    {
        if (length > Varl::kMaxPayloadSize)
            std::abort();
        // The atoms are walked in this copy, which stays in place until the next delivery.
        copy.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + length);
        AtomDispatch::DispatchBlock(&sink, copy.data(), static_cast<unsigned>(copy.size()));
    }
};

int64_t FakeClock(void* ctx)
{
    // ctx is the target's local now, so time moves only when the script adds to it and a run can
    // be repeated exactly.
    return *static_cast<int64_t*>(ctx);
}

// A bound loopback socket that soaks up what the session sends.
uint16_t PeerPort()
{
    // Opened once per process and left open, so the port stays bound for later inputs. The port
    // field is zero, so the system picks a free port, and getsockname reads it back.
    static uint16_t port = [] {
        int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        // Nobody reads this socket. A small receive buffer makes the system drop further datagrams
        // instead of storing them.
        int small = 4096;
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        return ntohs(a.sin_port);
    }();
    return port;
}

struct Reader {
    const uint8_t* p;
    size_t n;
    bool more() const { return n > 0; }
    uint8_t u8()
    {
        // An exhausted input yields zeros, so an operation cut short still runs with zero fields.
        if (!n)
            return 0;
        --n;
        return *p++;
    }
    uint16_t u16() { return static_cast<uint16_t>((u8() << 8) | u8()); }
    const uint8_t* take(size_t& want)
    {
        // want is lowered to what is left, so the caller must use the changed value as the length.
        if (want > n)
            want = n;
        const uint8_t* r = p;
        p += want;
        n -= want;
        return r;
    }
};

void Put16(uint8_t* p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v >> 8);
    p[1] = static_cast<uint8_t>(v);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Reader in{data, size};
    Delegate delegate;
    int64_t now = 1000000;
    VarlSessionClient session(&delegate);
    session.SetClock(FakeClock, &now);
    const uint8_t setup = in.u8();
    // Bit 0 moves the sequence start and the top four bits choose it, from 32760 to 32775.
    // Counting therefore crosses 32768 after a few packets.
    if (setup & 1)
        session.SetSequenceStartForTesting(static_cast<uint16_t>(32760 + (setup >> 4)),
                                           static_cast<uint16_t>(32760 + (setup >> 4)));
    in_addr loopback{};
    loopback.s_addr = htonl(INADDR_LOOPBACK);
    if (!session.Connect(loopback, PeerPort()))
        return 0;
    const uint16_t assigned = 0x0101;
    // With bit 1 clear, a hand-made accept answers the connect; with it set, the script runs on a
    // session that never got this one.
    if (!(setup & 2)) {
        uint8_t accepted[20] = {};
        // The low bits of the first word hold the datagram's length: 0x1000 | 20 is 0x1014.
        Put16(accepted, 0x1000 | 20);
        Put16(accepted + 2, session.GetOwnSessionId());
        accepted[12] = Varl::kControlConnectAccepted;
        Put16(accepted + 14, assigned);
        session.HandleDatagram(accepted, sizeof accepted);
    }

    uint8_t datagram[2048];
    while (in.more()) {
        const uint8_t op = in.u8();
        switch (op % 5) {
        case 0: { // a raw datagram, as received
            // At most 1499 bytes, which fits the 2048-byte buffer.
            size_t length = in.u16() % 1500;
            const uint8_t* bytes = in.take(length);
            std::memcpy(datagram, bytes, length);
            session.HandleDatagram(datagram, length);
            break;
        }
        case 1: { // a well-framed sequenced packet with fuzzed fields and payload
            // At most 255 * 6 = 1530 bytes; with the 12-byte header that is 1542, which fits the
            // buffer and stays below the flag bits of the first word.
            size_t length = in.u8() * 6u;
            // The top three bits of op become the top three of the word. For example, op 0xE2 is
            // 226, 226 % 5 selects this case, and the bits give 0xE000.
            const uint16_t flags = static_cast<uint16_t>((op & 0xE0) << 8) | Varl::kFlagSequenced;
            // Byte 9 is not set below, so without this it would keep data from an earlier
            // datagram.
            std::memset(datagram, 0, 12);
            Put16(datagram + 2, 0x8000 | assigned);
            Put16(datagram + 4, in.u16());
            Put16(datagram + 6, in.u16());
            datagram[8] = in.u8();
            Put16(datagram + 10, in.u16());
            const uint8_t* payload = in.take(length);
            std::memcpy(datagram + 12, payload, length);
            // Written last because take may have shortened the payload. If 60 bytes were asked for
            // and 20 were left, the length is 32.
            Put16(datagram, static_cast<uint16_t>(flags | (12 + length)));
            session.HandleDatagram(datagram, 12 + length);
            break;
        }
        case 2: // time passes
            // The clock advances by 0 to 255 and never goes back.
            now += in.u8();
            session.HandleTimeout();
            break;
        case 3: {
            size_t length = in.u8();
            const uint8_t* payload = in.take(length);
            session.Send(length, payload);
            break;
        }
        case 4:
            // Of the operation bytes that reach this case, only the value 4 disconnects. The
            // others do nothing, so most scripts keep their session for longer.
            if (op == 4)
                session.Disconnect();
            break;
        }
        // Starting at -1 makes the range check fail if GetHealth leaves either value unset.
        int sendFree = -1;
        int receiveHealth = -1;
        session.GetHealth(sendFree, receiveHealth);
        if (sendFree < 0 || sendFree > 100 || receiveHealth < 0 || receiveHealth > 100)
            std::abort();
        if (session.GetTimeout() < -1)
            std::abort();
    }
    return 0;
}
