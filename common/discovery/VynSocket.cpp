/*
 * Turns calls on one socket descriptor into SocketError codes. Bind, Connect and SendTo first
 * build a kernel address from text through ConfigureLocal or ConfigureNetwork, and failed system
 * calls go through GetSocketError, which maps errno. The operations share m_descriptor, where a
 * negative value means closed, and most test it before they touch the kernel. It is atomic because
 * Close or Shutdown may run while another thread sits in Receive. To end such a receive, call
 * Shutdown, join the thread, then Close.
 */
#include "VynSocket.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

namespace Vyn {

Socket::Socket(SocketDomain domain, SocketType type)
    : m_domain(domain), m_type(type)
{
    // A constructor has no way to return the code, so a failure shows only as m_descriptor staying
    // -1: Closed() is then true, operations answer eSocketNoSocket, and Open() can try again.
    create();
}

// Accept uses this for a new connection. The object owns the descriptor from here on and closes it
// in its destructor.
Socket::Socket(SocketDomain domain, SocketType type, int descriptor)
    : m_domain(domain), m_type(type), m_descriptor(descriptor), m_boundOrConnected(true)
{
}

Socket::~Socket()
{
    Close();
    // Close frees the path only once it gets as far as removing the file; after an earlier return
    // the string is still held here. Freeing null does nothing.
    std::free(m_boundPath);
}

SocketError Socket::create()
{
    const int family = m_domain == eSocketNetwork ? AF_INET : AF_UNIX;
    const int kind = m_type == eSocketStream ? SOCK_STREAM : SOCK_DGRAM;
    // SOCK_CLOEXEC is set in the same call, so a program started by another thread at this moment
    // cannot inherit the descriptor. Protocol 0 picks the family's default: TCP or UDP for
    // AF_INET.
    const int fd = ::socket(family, kind | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return GetSocketError(errno);
    m_descriptor = fd;
    return eSocketSuccess;
}

bool Socket::Closed() const
{
    return m_descriptor.load() < 0;
}

bool Socket::BoundOrConnected() const
{
    return !Closed() && m_boundOrConnected.load();
}

SocketError Socket::Open()
{
    if (!Closed())
        return eSocketExists;
    return create();
}

SocketError Socket::Bind(const char* address)
{
    if (Closed())
        return eSocketNoSocket;
    if (!address)
        return eSocketDestinationAddressRequired;
    const int fd = m_descriptor;
    if (m_domain == eSocketLocal) {
        sockaddr_un local;
        SocketError rc = ConfigureLocal(local, address);
        if (rc != eSocketSuccess)
            return rc;
        // SUN_LEN counts the family field and the path without its terminator: on Linux "/tmp/a"
        // gives 2 + 6 = 8.
        const socklen_t size = static_cast<socklen_t>(SUN_LEN(&local));
        // A local bind creates a file and fails with EADDRINUSE if one is there, even when its
        // owner has long gone. The probe below tells a live socket from a leftover.
        if (::bind(fd, reinterpret_cast<sockaddr*>(&local), size) != 0) {
            if (errno != EADDRINUSE)
                return GetSocketError(errno);
            // Remove the file only when nobody is listening on it.
            const int probe = ::socket(AF_UNIX, (m_type == eSocketStream ? SOCK_STREAM : SOCK_DGRAM) | SOCK_CLOEXEC, 0);
            if (probe < 0)
                return GetSocketError(errno);
            const bool live = ::connect(probe, reinterpret_cast<sockaddr*>(&local), size) == 0;
            // Saved at once, because the close that follows may overwrite errno.
            const int probeErrno = errno;
            ::close(probe);
            // Only ECONNREFUSED (a file with nobody behind it) and ENOENT (the file vanished
            // meanwhile) allow the removal. Other failures, such as a denied permission, prove
            // nothing and count as in use.
            if (live || (probeErrno != ECONNREFUSED && probeErrno != ENOENT))
                return eSocketAddressInUse;
            if (::unlink(local.sun_path) != 0 && errno != ENOENT)
                return GetSocketError(errno);
            if (::bind(fd, reinterpret_cast<sockaddr*>(&local), size) != 0)
                return GetSocketError(errno);
        }
        // The kernel leaves the socket file behind when the descriptor closes, so the path is kept
        // for Close to unlink. The copy is needed because `local` ends with this block.
        char* copy = strdup(local.sun_path);
        if (!copy)
            return eSocketNoMemory;
        std::free(m_boundPath);
        m_boundPath = copy;
        m_boundOrConnected = true;
        return eSocketSuccess;
    }
    if (m_domain == eSocketNetwork) {
        sockaddr_in net;
        SocketError rc = ConfigureNetwork(net, address);
        if (rc != eSocketSuccess)
            return rc;
        if (::bind(fd, reinterpret_cast<sockaddr*>(&net), sizeof net) != 0) {
            if (errno != EADDRINUSE)
                return GetSocketError(errno);
            // The option is set only after a clash, so a bind to a free address leaves the
            // socket's options alone. For TCP the second try gets past a port held only by old
            // connections in TIME_WAIT; a port with an active listener still fails.
            const int on = 1;
            if (::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0)
                return GetSocketError(errno);
            if (::bind(fd, reinterpret_cast<sockaddr*>(&net), sizeof net) != 0)
                return GetSocketError(errno);
        }
        m_boundOrConnected = true;
        return eSocketSuccess;
    }
    return eSocketBadArgument;
}

SocketError Socket::Listen(unsigned int backlog)
{
    if (Closed())
        return eSocketNoSocket;
    if (::listen(m_descriptor, static_cast<int>(backlog)) != 0)
        return GetSocketError(errno);
    return eSocketSuccess;
}

// Takes one waiting connection, blocking until there is one if the descriptor is in blocking mode.
// On success the caller owns `accepted` and must delete it. A failure before the allocation leaves
// the pointer untouched; a failed allocation sets it to null.
SocketError Socket::Accept(Socket*& accepted, unsigned int* address, unsigned short* port)
{
    if (Closed())
        return eSocketNoSocket;
    if (m_domain != eSocketNetwork || m_type != eSocketStream)
        return eSocketPrototype;
    sockaddr_in peer{};
    socklen_t size = sizeof peer;
    // The close-on-exec flag is not inherited from the listening socket, so it is asked for again.
    const int fd = ::accept4(m_descriptor, reinterpret_cast<sockaddr*>(&peer), &size, SOCK_CLOEXEC);
    if (fd < 0)
        return GetSocketError(errno);
    // The peer is reported only when the kernel filled in a whole IPv4 address; either output
    // pointer may be null. Port 80 arrives as the bytes 0x00 0x50 and ntohs makes it 80 on any
    // host.
    if (size == sizeof peer) {
        if (address)
            *address = ntohl(peer.sin_addr.s_addr);
        if (port)
            *port = ntohs(peer.sin_port);
    }
    accepted = new (std::nothrow) Socket(m_domain, m_type, fd);
    if (!accepted) {
        ::close(fd); // nothing would own it
        return eSocketNoMemory;
    }
    return eSocketSuccess;
}

// On a datagram socket this sends nothing: it sets the peer that Send goes to and that Receive
// accepts from, and may be repeated to change it. The second argument is ignored.
SocketError Socket::Connect(const char* address, unsigned int)
{
    if (Closed())
        return eSocketNoSocket;
    if (!address)
        return eSocketDestinationAddressRequired;
    if (m_domain == eSocketLocal) {
        sockaddr_un local;
        SocketError rc = ConfigureLocal(local, address);
        if (rc != eSocketSuccess)
            return rc;
        if (::connect(m_descriptor, reinterpret_cast<sockaddr*>(&local), static_cast<socklen_t>(SUN_LEN(&local))) != 0) {
            if (errno == ENOENT) {
                m_boundOrConnected = false;
                return eSocketNotFound;
            }
            return GetSocketError(errno);
        }
        m_boundOrConnected = true;
        return eSocketSuccess;
    }
    if (m_domain == eSocketNetwork) {
        sockaddr_in net;
        SocketError rc = ConfigureNetwork(net, address);
        if (rc != eSocketSuccess)
            return rc;
        if (::connect(m_descriptor, reinterpret_cast<sockaddr*>(&net), sizeof net) != 0) {
            // A refusal clears the flag, so BoundOrConnected() turns false even if an earlier
            // Connect had succeeded. Other errors leave the flag as it was.
            if (errno == ECONNREFUSED) {
                m_boundOrConnected = false;
                return eSocketConnectionRefused;
            }
            return GetSocketError(errno);
        }
        m_boundOrConnected = true;
        return eSocketSuccess;
    }
    return eSocketBadArgument;
}

// Makes a single send call. A stream may take fewer bytes than `length`, so the caller must
// compare `sent` and send the rest itself.
SocketError Socket::Send(const void* data, unsigned int length, unsigned int& sent)
{
    sent = 0;
    if (Closed())
        return eSocketNoSocket;
    // Without MSG_NOSIGNAL, writing to a stream whose peer has gone raises SIGPIPE, which ends the
    // process by default. With it the call fails with EPIPE, reported below as a reset.
    const ssize_t n = ::send(m_descriptor, data, length, MSG_NOSIGNAL);
    if (n == 0)
        return eSocketConnectionReset;
    if (n < 0) {
        if (errno == EPIPE || errno == ECONNRESET)
            return eSocketConnectionReset;
        return GetSocketError(errno);
    }
    sent = static_cast<unsigned int>(n);
    return eSocketSuccess;
}

SocketError Socket::SendTo(const void* data, unsigned int length, unsigned int& sent, const char* address)
{
    sent = 0;
    if (Closed())
        return eSocketNoSocket;
    if (m_type != eSocketDatagram)
        return eSocketPrototype;
    if (!address)
        return eSocketDestinationAddressRequired;
    sockaddr_in net;
    // Also turns away local datagram sockets, with eSocketPrototype. A host name is looked up
    // again on every call, which can block; a dotted address needs no lookup.
    SocketError rc = ConfigureNetwork(net, address);
    if (rc != eSocketSuccess)
        return rc;
    const ssize_t n =
        ::sendto(m_descriptor, data, length, MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&net), sizeof net);
    if (n == 0)
        return eSocketConnectionReset;
    if (n < 0) {
        if (errno == EPIPE || errno == ECONNRESET)
            return eSocketConnectionReset;
        return GetSocketError(errno);
    }
    sent = static_cast<unsigned int>(n);
    return eSocketSuccess;
}

SocketError Socket::Receive(void* buffer, unsigned int size, unsigned int& received)
{
    received = 0;
    // Read once, so that the test and the recv use the same number even if Close stores -1 in
    // between.
    const int fd = m_descriptor.load();
    if (fd < 0)
        return eSocketNoSocket;
    // One call takes at most one datagram, and whatever exceeds `size` is discarded. On a stream
    // it returns what has arrived, which may be less than `size`.
    const ssize_t n = ::recv(fd, buffer, size, 0);
    // Zero means the stream's peer has finished sending or this socket was shut down. An empty
    // datagram gives the same code.
    if (n == 0)
        return eSocketConnectionReset;
    if (n < 0) {
        // EBADF means another thread closed the descriptor after it was read above, so it is
        // reported like a lost connection.
        if (errno == ECONNRESET || errno == EBADF)
            return eSocketConnectionReset;
        return GetSocketError(errno);
    }
    received = static_cast<unsigned int>(n);
    return eSocketSuccess;
}

SocketError Socket::SetTCPNoDelay(bool on)
{
    if (Closed())
        return eSocketNoSocket;
    if (m_type != eSocketStream)
        return eSocketPrototype;
    // TCP_NODELAY sends small writes at once instead of holding them back to be merged.
    const int value = on ? 1 : 0;
    if (::setsockopt(m_descriptor, IPPROTO_TCP, TCP_NODELAY, &value, sizeof value) != 0)
        return GetSocketError(errno);
    return eSocketSuccess;
}

// Join and leave share this and differ only in `option`. The group is a bare dotted IPv4 address:
// a port or a host name fails in inet_pton.
SocketError Socket::membership(const char* group, int option)
{
    if (Closed())
        return eSocketNoSocket;
    if (m_type != eSocketDatagram)
        return eSocketPrototype;
    if (!group)
        return eSocketDestinationAddressRequired;
    ip_mreq request{};
    if (::inet_pton(AF_INET, group, &request.imr_multiaddr) != 1)
        return eSocketBadArgument;
    // The kernel picks the interface. Leaving must name the same group and interface as joining,
    // which holds because both build the request here.
    request.imr_interface.s_addr = htonl(INADDR_ANY);
    if (::setsockopt(m_descriptor, IPPROTO_IP, option, &request, sizeof request) != 0)
        return GetSocketError(errno);
    return eSocketSuccess;
}

SocketError Socket::JoinMulticastGroup(const char* group)
{
    return membership(group, IP_ADD_MEMBERSHIP);
}

SocketError Socket::LeaveMulticastGroup(const char* group)
{
    return membership(group, IP_DROP_MEMBERSHIP);
}

SocketError Socket::Close()
{
    // Closing twice is a success, so the destructor can follow an explicit Close.
    const int fd = m_descriptor.load();
    if (fd < 0)
        return eSocketSuccess;
    // Wakes a receive blocked in another thread.
    if (::shutdown(fd, SHUT_RDWR) != 0 && errno != ENOTCONN)
        return GetSocketError(errno);
    m_boundOrConnected = false;
    if (::close(fd) != 0)
        return GetSocketError(errno);
    // From here Closed() is true and Open() may create a new descriptor.
    m_descriptor = -1;
    if (m_boundPath) {
        // A file somebody else has already removed is no error.
        if (::unlink(m_boundPath) != 0 && errno != ENOENT)
            return GetSocketError(errno);
        std::free(m_boundPath);
        m_boundPath = nullptr;
    }
    return eSocketSuccess;
}

SocketError Socket::Shutdown()
{
    // Unlike Close, this reports eSocketNoSocket when there is no descriptor. ENOTCONN is passed
    // over below because a socket without a peer is a normal case.
    const int fd = m_descriptor.load();
    if (fd < 0)
        return eSocketNoSocket;
    if (::shutdown(fd, SHUT_RDWR) != 0 && errno != ENOTCONN)
        return GetSocketError(errno);
    return eSocketSuccess;
}

SocketError Socket::ConfigureLocal(sockaddr_un& address, const char* path)
{
    if (!path || m_domain != eSocketLocal)
        return GetSocketError(EINVAL);
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    // A longer path would name another file: refuse it rather than cut it.
    if (std::strlen(path) >= sizeof address.sun_path)
        return GetSocketError(EINVAL);
    // Fits with its terminator, as the length was checked to be below the array's size: on Linux,
    // 107 characters in 108 bytes.
    std::strcpy(address.sun_path, path);
    return eSocketSuccess;
}

// Splits at the first colon. "studio:80" gives host "studio" and port 80, and "studio:" gives port
// 0; "studio" without a colon and ":80" without a host are refused.
SocketError Socket::ConfigureNetwork(sockaddr_in& address, const char* text)
{
    if (m_domain != eSocketNetwork)
        return eSocketPrototype;
    std::memset(&address, 0, sizeof address);
    address.sin_family = AF_INET;
    if (!text)
        return eSocketBadArgument;
    const char* colon = std::strchr(text, ':');
    if (!colon)
        return eSocketBadArgument;
    std::string host;
    // The string may allocate; catching the failure here keeps the class free of exceptions.
    try {
        host.assign(text, static_cast<size_t>(colon - text));
    } catch (const std::bad_alloc&) {
        return eSocketNoMemory;
    }
    // The port: decimal digits, or nothing for 0.
    const char* portText = colon + 1;
    unsigned long port = 0;
    if (*portText) {
        for (const char* p = portText; *p; ++p) {
            if (*p < '0' || *p > '9')
                return eSocketBadArgument;
        }
        // Five digits cannot overflow strtoul, so the range test below is reliable: 65535 passes
        // and 65536 does not. Leading zeros count, so "000080" is refused.
        if (std::strlen(portText) > 5)
            return eSocketBadArgument;
        port = std::strtoul(portText, nullptr, 10);
        if (port > 65535)
            return eSocketBadArgument;
    }
    // A leading digit marks a dotted address, which is never looked up: a host named "4cam" yields
    // eSocketBadArgument.
    if (!host.empty() && host[0] >= '0' && host[0] <= '9') {
        if (::inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1)
            return eSocketBadArgument;
    } else {
        if (host.empty())
            return eSocketBadArgument;
        addrinfo hints{};
        // Limiting the lookup to IPv4 is what makes the cast to sockaddr_in below valid. Only the
        // first result is used, copied out before the list is freed.
        hints.ai_family = AF_INET;
        addrinfo* found = nullptr;
        if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found)
            return eSocketNotFound;
        address.sin_addr = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr;
        ::freeaddrinfo(found);
    }
    address.sin_port = htons(static_cast<uint16_t>(port));
    return eSocketSuccess;
}

// Callers must pass errno before any other call can change it. Values without a case, such as
// EAGAIN or EINTR, are logged to stderr and become eSocketError.
SocketError Socket::GetSocketError(int errnoValue)
{
    switch (errnoValue) {
    case 0: return eSocketSuccess;
    case ENOENT: return eSocketNotFound;
    case EBADF: return eSocketBadFileDescriptor;
    case ENOMEM: return eSocketNoMemory;
    case EEXIST: return eSocketExists;
    case EINVAL: return eSocketBadArgument;
    case ENOTSOCK: return eSocketNoSocket;
    case EDESTADDRREQ: return eSocketDestinationAddressRequired;
    case EMSGSIZE: return eSocketMessageTooLong;
    case EPROTOTYPE: return eSocketPrototype;
    case EADDRINUSE: return eSocketAddressInUse;
    case EADDRNOTAVAIL: return eSocketAddressNotAvailable;
    case ECONNRESET: return eSocketConnectionReset;
    case ETIMEDOUT: return eSocketTimedOut;
    case ECONNREFUSED: return eSocketConnectionRefused;
    default:
        std::fprintf(stderr, "No error code translation for %d (%s)\n", errnoValue, std::strerror(errnoValue));
        return eSocketError;
    }
}

const char* Socket::PrintError(int code)
{
    // Indexed by the code, so the order must follow SocketError: 13 gives
    // "eSocketConnectionReset". A new code needs an entry here and a higher bound below.
    static const char* const names[] = {
        "eSocketSuccess",
        "eSocketError",
        "eSocketNotFound",
        "eSocketBadFileDescriptor",
        "eSocketNoMemory",
        "Unknown Socket Error", // eSocketExists has no printable name
        "eSocketBadArgument",
        "eSocketNoSocket",
        "eSocketDestinationAddressRequired",
        "eSocketMessageTooLong",
        "eSocketPrototype",
        "eSocketAddressInUse",
        "eSocketAddressNotAvailable",
        "eSocketConnectionReset",
        "eSocketTimedOut",
        "eSocketConnectionRefused",
    };
    if (code < 0 || code > 15)
        return "Unknown Socket Error";
    return names[code];
}

// Takes an int, so a value outside the enum still gets a text. The strings are static and must not
// be freed.
const char* Socket::PrintDomain(int domain)
{
    switch (domain) {
    case eSocketNetwork: return "eSocketNetwork";
    case eSocketLocal: return "eSocketLocal";
    default: return "Unknown Socket Domain";
    }
}

const char* Socket::PrintType(int type)
{
    switch (type) {
    case eSocketStream: return "eSocketStream";
    case eSocketDatagram: return "eSocketDatagram";
    default: return "Unknown Socket Type";
    }
}

} // namespace Vyn
