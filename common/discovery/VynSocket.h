// A thin wrapper over one BSD socket descriptor (IPv4 or local, stream or datagram). Every
// operation returns a code of its own instead of errno, and never throws.
#pragma once

#include <atomic>

struct sockaddr_in;
struct sockaddr_un;

namespace Vyn {

enum SocketDomain { eSocketNetwork = 0, eSocketLocal = 1 };
enum SocketType { eSocketStream = 0, eSocketDatagram = 1 };

enum SocketError {
    eSocketSuccess = 0,
    eSocketError = 1,
    eSocketNotFound = 2,
    eSocketBadFileDescriptor = 3,
    eSocketNoMemory = 4,
    eSocketExists = 5,
    eSocketBadArgument = 6,
    eSocketNoSocket = 7,
    eSocketDestinationAddressRequired = 8,
    eSocketMessageTooLong = 9,
    eSocketPrototype = 10,
    eSocketAddressInUse = 11,
    eSocketAddressNotAvailable = 12,
    eSocketConnectionReset = 13,
    eSocketTimedOut = 14,
    eSocketConnectionRefused = 15,
};

// One object is used by one thread at a time, except that Close() from another thread is how a
// receive blocked in one thread is ended. Network addresses are "host:port" (a dotted IPv4
// address or a host name; the port may be left empty for 0).
class Socket {
public:
    Socket(SocketDomain domain, SocketType type);
    // Adopts an open descriptor, marked bound or connected.
    Socket(SocketDomain domain, SocketType type, int descriptor);
    virtual ~Socket();
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    virtual bool Closed() const;
    virtual bool BoundOrConnected() const;
    virtual SocketError Open();
    virtual SocketError Bind(const char* address);
    virtual SocketError Listen(unsigned int backlog);
    // Network stream sockets only; the peer's IPv4 address and port in host order.
    virtual SocketError Accept(Socket*& accepted, unsigned int* address, unsigned short* port);
    virtual SocketError Connect(const char* address, unsigned int unused = 0);
    virtual SocketError Send(const void* data, unsigned int length, unsigned int& sent);
    virtual SocketError SendTo(const void* data, unsigned int length, unsigned int& sent, const char* address);
    virtual SocketError Receive(void* buffer, unsigned int size, unsigned int& received);
    virtual SocketError SetTCPNoDelay(bool on);
    virtual SocketError JoinMulticastGroup(const char* group);
    virtual SocketError LeaveMulticastGroup(const char* group);
    virtual SocketError Close();
    // Shuts both directions down and keeps the descriptor: wakes a receive blocked in another
    // thread, which can then be joined before Close releases the descriptor.
    SocketError Shutdown();
    virtual SocketError ConfigureLocal(sockaddr_un& address, const char* path);
    virtual SocketError ConfigureNetwork(sockaddr_in& address, const char* text);
    virtual SocketError GetSocketError(int errnoValue);

    static const char* PrintError(int code);
    static const char* PrintDomain(int domain);
    static const char* PrintType(int type);

    // The descriptor, -1 when there is none.
    int Descriptor() const { return m_descriptor.load(); }

private:
    SocketError create();
    SocketError membership(const char* group, int option);

    SocketDomain m_domain;
    SocketType m_type;
    char* m_boundPath = nullptr;
    std::atomic<int> m_descriptor{-1};
    std::atomic<bool> m_boundOrConnected{false};
};

} // namespace Vyn
