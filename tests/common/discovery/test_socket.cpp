// The socket wrapper, the UDP socket with its receive thread, and the string utilities.
#include "DiscoveryStrings.h"
#include "ScratchFolder.h"
#include "UdpSocket.h"
#include "VynSocket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <future>
#include <string>
#include <thread>
#include <vector>

using namespace Vyn;

// Closing a descriptor while another thread is blocked on it is the documented way to end that
// receive; ThreadSanitizer reports the close against the pending recv.
extern "C" const char* __tsan_default_suppressions()
{
    return "race:SocketWrapper_CloseFromAnotherThreadEndsABlockedReceive_Test\n";
}
using Clock = std::chrono::steady_clock;

namespace {

// A plain UDP peer on 127.0.0.1 with an ephemeral port.
struct UdpPeer {
    UdpPeer()
    {
        fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
    }
    ~UdpPeer() { ::close(fd); }
    // Waits for one datagram; returns it and remembers its sender.
    std::vector<unsigned char> receive(int timeoutMs = 2000)
    {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, timeoutMs) != 1)
            return {};
        std::vector<unsigned char> buf(70000);
        socklen_t len = sizeof from;
        const ssize_t n = ::recvfrom(fd, buf.data(), buf.size(), 0, reinterpret_cast<sockaddr*>(&from), &len);
        buf.resize(n > 0 ? static_cast<size_t>(n) : 0);
        return buf;
    }
    void reply(const std::vector<unsigned char>& bytes)
    {
        ::sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&from), sizeof from);
    }
    int fd = -1;
    unsigned short port = 0;
    sockaddr_in from{};
};

unsigned short boundPort(const Socket& s)
{
    sockaddr_in a{};
    socklen_t len = sizeof a;
    ::getsockname(s.Descriptor(), reinterpret_cast<sockaddr*>(&a), &len);
    return ntohs(a.sin_port);
}

} // namespace

TEST(StringUtilities, SplitReadsLikeGetline)
{
    struct Case {
        std::string text;
        std::vector<std::string> pieces;
    } cases[] = {
        {"_corvane._tcp.local", {"_corvane", "_tcp", "local"}},
        {"a..b", {"a", "", "b"}},
        {".a", {"", "a"}},
        {"a.", {"a"}},
        {".", {""}},
        {"", {}},
        {"..", {"", ""}},
        {"abc", {"abc"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StringSplit(c.text, '.'), c.pieces) << "'" << c.text << "'";
}

TEST(StringUtilities, JoinEndsEveryPieceWithTheSeparator)
{
    EXPECT_EQ(StringJoin({"a", "b"}, "."), "a.b.");
    EXPECT_EQ(StringJoin({}, "."), "");
    EXPECT_EQ(StringJoin({"a", ""}, ", "), "a, , ");
    EXPECT_EQ(StringJoin({"a", "b"}, std::string("-\0x", 3)), "a-b-"); // up to the first NUL
}

TEST(SocketTexts, PrintTablesAndErrnoTranslation)
{
    const std::pair<int, const char*> errors[] = {
        {0, "eSocketSuccess"}, {1, "eSocketError"}, {2, "eSocketNotFound"}, {3, "eSocketBadFileDescriptor"},
        {4, "eSocketNoMemory"}, {5, "Unknown Socket Error"}, {6, "eSocketBadArgument"}, {7, "eSocketNoSocket"},
        {8, "eSocketDestinationAddressRequired"}, {9, "eSocketMessageTooLong"}, {10, "eSocketPrototype"},
        {11, "eSocketAddressInUse"}, {12, "eSocketAddressNotAvailable"}, {13, "eSocketConnectionReset"},
        {14, "eSocketTimedOut"}, {15, "eSocketConnectionRefused"}, {16, "Unknown Socket Error"},
        {-1, "Unknown Socket Error"},
    };
    for (const auto& e : errors)
        EXPECT_STREQ(Socket::PrintError(e.first), e.second) << e.first;
    EXPECT_STREQ(Socket::PrintDomain(0), "eSocketNetwork");
    EXPECT_STREQ(Socket::PrintDomain(1), "eSocketLocal");
    EXPECT_STREQ(Socket::PrintDomain(2), "Unknown Socket Domain");
    EXPECT_STREQ(Socket::PrintType(0), "eSocketStream");
    EXPECT_STREQ(Socket::PrintType(1), "eSocketDatagram");
    EXPECT_STREQ(Socket::PrintType(-3), "Unknown Socket Type");

    Socket s(eSocketNetwork, eSocketDatagram);
    const std::pair<int, SocketError> errnos[] = {
        {0, eSocketSuccess}, {ENOENT, eSocketNotFound}, {EBADF, eSocketBadFileDescriptor},
        {ENOMEM, eSocketNoMemory}, {EEXIST, eSocketExists}, {EINVAL, eSocketBadArgument},
        {ENOTSOCK, eSocketNoSocket}, {EDESTADDRREQ, eSocketDestinationAddressRequired},
        {EMSGSIZE, eSocketMessageTooLong}, {EPROTOTYPE, eSocketPrototype}, {EADDRINUSE, eSocketAddressInUse},
        {EADDRNOTAVAIL, eSocketAddressNotAvailable}, {ECONNRESET, eSocketConnectionReset},
        {ETIMEDOUT, eSocketTimedOut}, {ECONNREFUSED, eSocketConnectionRefused},
    };
    for (const auto& e : errnos)
        EXPECT_EQ(s.GetSocketError(e.first), e.second) << e.first;

    testing::internal::CaptureStderr();
    EXPECT_EQ(s.GetSocketError(EPERM), eSocketError);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "No error code translation for 1 (" + std::string(std::strerror(EPERM)) + ")\n");
}

TEST(SocketWrapper, ConfigureNetworkReadsHostAndPort)
{
    Socket s(eSocketNetwork, eSocketDatagram);
    struct Case {
        const char* text;
        SocketError rc;
        const char* address;
        unsigned short port;
    } cases[] = {
        {"10.0.0.5:5353", eSocketSuccess, "10.0.0.5", 5353},
        {"10.0.0.5:", eSocketSuccess, "10.0.0.5", 0},
        {"127.0.0.1:65535", eSocketSuccess, "127.0.0.1", 65535},
        {"localhost:80", eSocketSuccess, "127.0.0.1", 80},
        {"10.0.0.5", eSocketBadArgument, nullptr, 0},
        {nullptr, eSocketBadArgument, nullptr, 0},
        {"10.0.0.256:1", eSocketBadArgument, nullptr, 0},
        {"10.0.0:1", eSocketBadArgument, nullptr, 0},
        {"10.0.0.5:65536", eSocketBadArgument, nullptr, 0},
        {"10.0.0.5:-1", eSocketBadArgument, nullptr, 0},
        {"10.0.0.5:12ab", eSocketBadArgument, nullptr, 0},
        {":53", eSocketBadArgument, nullptr, 0},
    };
    for (const auto& c : cases) {
        sockaddr_in a{};
        EXPECT_EQ(s.ConfigureNetwork(a, c.text), c.rc) << (c.text ? c.text : "(null)");
        EXPECT_EQ(a.sin_family, AF_INET);
        if (c.rc == eSocketSuccess) {
            char text[INET_ADDRSTRLEN];
            inet_ntop(AF_INET, &a.sin_addr, text, sizeof text);
            EXPECT_STREQ(text, c.address) << c.text;
            EXPECT_EQ(a.sin_port, htons(c.port)) << c.text;
        }
    }
    Socket local(eSocketLocal, eSocketStream);
    sockaddr_in a{};
    EXPECT_EQ(local.ConfigureNetwork(a, "10.0.0.5:1"), eSocketPrototype);
    sockaddr_un u{};
    EXPECT_EQ(s.ConfigureLocal(u, "/tmp/x"), eSocketBadArgument);
    EXPECT_EQ(local.ConfigureLocal(u, nullptr), eSocketBadArgument);
    EXPECT_EQ(local.ConfigureLocal(u, std::string(sizeof u.sun_path, 'x').c_str()), eSocketBadArgument);
    EXPECT_EQ(local.ConfigureLocal(u, "/tmp/x"), eSocketSuccess);
    EXPECT_STREQ(u.sun_path, "/tmp/x");
}

TEST(SocketWrapper, LifecycleAndRefusals)
{
    Socket s(eSocketNetwork, eSocketDatagram);
    EXPECT_FALSE(s.Closed());
    EXPECT_FALSE(s.BoundOrConnected());
    EXPECT_EQ(s.Open(), eSocketExists);
    Socket* accepted = nullptr;
    EXPECT_EQ(s.Accept(accepted, nullptr, nullptr), eSocketPrototype);
    EXPECT_EQ(s.SetTCPNoDelay(true), eSocketPrototype);
    EXPECT_EQ(s.Connect(nullptr), eSocketDestinationAddressRequired);
    unsigned int sent = 0;
    EXPECT_EQ(s.SendTo("x", 1, sent, nullptr), eSocketDestinationAddressRequired);
    EXPECT_EQ(s.Close(), eSocketSuccess);
    EXPECT_TRUE(s.Closed());
    EXPECT_EQ(s.Close(), eSocketSuccess);

    unsigned int count = 7;
    char buf[4];
    EXPECT_EQ(s.Send("x", 1, count), eSocketNoSocket);
    EXPECT_EQ(count, 0u);
    count = 7;
    EXPECT_EQ(s.Receive(buf, sizeof buf, count), eSocketNoSocket);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(s.Bind("127.0.0.1:0"), eSocketNoSocket);
    EXPECT_EQ(s.Open(), eSocketSuccess);
    EXPECT_FALSE(s.Closed());

    Socket stream(eSocketNetwork, eSocketStream);
    EXPECT_EQ(stream.SendTo("x", 1, sent, "127.0.0.1:1"), eSocketPrototype);
    EXPECT_EQ(stream.JoinMulticastGroup("224.0.0.251"), eSocketPrototype);
}

TEST(SocketWrapper, StreamConnectAcceptAndRefusal)
{
    Socket server(eSocketNetwork, eSocketStream);
    ASSERT_EQ(server.Bind("127.0.0.1:0"), eSocketSuccess);
    ASSERT_TRUE(server.BoundOrConnected());
    ASSERT_EQ(server.Listen(4), eSocketSuccess);
    const unsigned short port = boundPort(server);
    const std::string where = "127.0.0.1:" + std::to_string(port);

    Socket client(eSocketNetwork, eSocketStream);
    ASSERT_EQ(client.Connect(where.c_str()), eSocketSuccess);
    EXPECT_TRUE(client.BoundOrConnected());
    EXPECT_EQ(client.SetTCPNoDelay(true), eSocketSuccess);
    Socket* accepted = nullptr;
    unsigned int address = 0;
    unsigned short peerPort = 0;
    ASSERT_EQ(server.Accept(accepted, &address, &peerPort), eSocketSuccess);
    std::unique_ptr<Socket> peer(accepted);
    EXPECT_EQ(address, 0x7F000001u);
    EXPECT_EQ(peerPort, boundPort(client));
    EXPECT_TRUE(peer->BoundOrConnected());
    unsigned int n = 0;
    ASSERT_EQ(client.Send("hello", 5, n), eSocketSuccess);
    EXPECT_EQ(n, 5u);
    char buf[16];
    ASSERT_EQ(peer->Receive(buf, sizeof buf, n), eSocketSuccess);
    EXPECT_EQ(std::string(buf, n), "hello");
    ASSERT_EQ(client.Close(), eSocketSuccess);
    EXPECT_EQ(peer->Receive(buf, sizeof buf, n), eSocketConnectionReset); // orderly close: 0 bytes
    EXPECT_EQ(n, 0u);

    // A second bind to the listening address fails, also after the retry, and leaves the flag.
    Socket second(eSocketNetwork, eSocketStream);
    EXPECT_EQ(second.Bind(where.c_str()), eSocketAddressInUse);
    EXPECT_FALSE(second.BoundOrConnected());

    // Nobody listens any more: refused, and the flag is cleared.
    server.Close();
    Socket late(eSocketNetwork, eSocketStream);
    EXPECT_EQ(late.Connect(where.c_str()), eSocketConnectionRefused);
    EXPECT_FALSE(late.BoundOrConnected());
}

TEST(SocketWrapper, LocalSocketsBindConnectAndRemoveTheirPath)
{
    const testsupport::ScratchFolder dir("ixor-sock");
    ASSERT_TRUE(dir.ok());
    const std::string path = dir.path() + "/local";
    ASSERT_LT(path.size(), sizeof(sockaddr_un::sun_path)) << path << " is too long for a local socket's address";
    {
        Socket server(eSocketLocal, eSocketStream);
        ASSERT_EQ(server.Bind(path.c_str()), eSocketSuccess);
        ASSERT_EQ(server.Listen(1), eSocketSuccess);
        struct stat st{};
        EXPECT_EQ(::stat(path.c_str(), &st), 0);

        // A live listener keeps its path: the second bind is refused and removes nothing.
        Socket rival(eSocketLocal, eSocketStream);
        EXPECT_EQ(rival.Bind(path.c_str()), eSocketAddressInUse);
        EXPECT_EQ(::stat(path.c_str(), &st), 0);
        Socket client(eSocketLocal, eSocketStream);
        EXPECT_EQ(client.Connect(path.c_str()), eSocketSuccess);

        EXPECT_EQ(server.Close(), eSocketSuccess);
        EXPECT_NE(::stat(path.c_str(), &st), 0); // Close removed it
    }
    Socket missing(eSocketLocal, eSocketStream);
    EXPECT_EQ(missing.Connect(path.c_str()), eSocketNotFound);
    EXPECT_FALSE(missing.BoundOrConnected());

    // A stale file with nobody behind it is replaced.
    {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un u{};
        u.sun_family = AF_UNIX;
        std::strcpy(u.sun_path, path.c_str());
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&u), sizeof u), 0);
        ::close(fd); // leaves the file
    }
    Socket again(eSocketLocal, eSocketStream);
    EXPECT_EQ(again.Bind(path.c_str()), eSocketSuccess);
    EXPECT_TRUE(again.BoundOrConnected());
}

TEST(SocketWrapper, CloseFromAnotherThreadEndsABlockedReceive)
{
    Socket s(eSocketNetwork, eSocketDatagram);
    ASSERT_EQ(s.Bind("127.0.0.1:0"), eSocketSuccess);
    std::atomic<bool> entered{false};
    auto blocked = std::async(std::launch::async, [&] {
        char buf[16];
        unsigned int n = 0;
        entered = true;
        return s.Receive(buf, sizeof buf, n);
    });
    while (!entered)
        std::this_thread::yield();
    // The receive may not have reached recv yet; either way it must end once the socket closes.
    EXPECT_EQ(blocked.wait_for(std::chrono::milliseconds(20)), std::future_status::timeout);
    EXPECT_EQ(s.Close(), eSocketSuccess);
    ASSERT_EQ(blocked.wait_for(std::chrono::seconds(2)), std::future_status::ready);
    const SocketError rc = blocked.get();
    EXPECT_TRUE(rc == eSocketConnectionReset || rc == eSocketNoSocket) << rc;
}

TEST(UdpSocketTest, OneAnswerPerDatagramCutToTheBuffer)
{
    UdpPeer peer;
    UdpSocket socket(1500);
    std::atomic<int> ready{0};
    socket.readyRead.add([&] { ++ready; });

    const std::string hello = "hello";
    ASSERT_EQ(socket.writeDatagram(hello.data(), 5, "127.0.0.1", peer.port), 0);
    EXPECT_EQ(peer.receive(), std::vector<unsigned char>(hello.begin(), hello.end()));
    // The answer is not taken yet: the next datagram is refused and nothing is sent.
    EXPECT_EQ(socket.writeDatagram("x", 1, "127.0.0.1", peer.port), -1);
    peer.reply(std::vector<unsigned char>(2000, 0xAB));
    const auto deadline = Clock::now() + std::chrono::seconds(2);
    while (ready == 0 && Clock::now() < deadline)
        std::this_thread::yield();
    ASSERT_EQ(ready, 1);
    EXPECT_EQ(peer.receive(50).size(), 0u);
    unsigned short port = 0;
    std::string address;
    const auto datagram = socket.takeDatagram(&port, &address);
    EXPECT_EQ(datagram.size(), 1499u);
    EXPECT_EQ(port, peer.port);
    EXPECT_EQ(address, "127.0.0.1");

    // Taken: the next datagram goes out.
    ASSERT_EQ(socket.writeDatagram("again", 5, "127.0.0.1", peer.port), 0);
    EXPECT_EQ(peer.receive().size(), 5u);
}

TEST(UdpSocketTest, RefusedPeerEndsTheExchangeAndDestructionIsPrompt)
{
    unsigned short closedPort = 0;
    {
        UdpPeer gone;
        closedPort = gone.port;
    }
    {
        UdpSocket socket(64);
        std::atomic<int> ready{0};
        socket.readyRead.add([&] { ++ready; });
        ASSERT_EQ(socket.writeDatagram("x", 1, "127.0.0.1", closedPort), 0);
        // The refusal comes back as a failed receive: nothing fires, and the socket sends again.
        const auto deadline = Clock::now() + std::chrono::seconds(2);
        long rc = -1;
        while (rc != 0 && Clock::now() < deadline) {
            rc = socket.writeDatagram("y", 1, "127.0.0.1", closedPort);
            std::this_thread::yield();
        }
        EXPECT_EQ(rc, 0);
        EXPECT_EQ(ready, 0);
    }
    {
        // A failed connect ends the exchange too.
        UdpPeer peer;
        UdpSocket socket(64);
        EXPECT_EQ(socket.writeDatagram("z", 1, "300.1.1.1", 1), -1);
        EXPECT_EQ(socket.writeDatagram("z", 1, "127.0.0.1", peer.port), 0);
        EXPECT_EQ(peer.receive().size(), 1u);
    }
    // Destroying a socket whose receive waits for an answer that never comes.
    UdpPeer silent;
    const auto start = Clock::now();
    {
        UdpSocket socket(64);
        ASSERT_EQ(socket.writeDatagram("x", 1, "127.0.0.1", silent.port), 0);
        silent.receive();
    }
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(1));
}
