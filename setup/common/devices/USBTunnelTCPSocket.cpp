/*
 * Carries a TCP-like connection over a USB tunnel and presents it as a QIODevice. The socket
 * object passes calls to a USBTunnel, which runs one reader and one writer thread per connection;
 * bytes cross between threads through a chunk list and a write queue, each under its own mutex. A
 * process-wide manager shares one underlying tunnel per USB device and posts its close reports to
 * the objects concerned. Ending a connection goes through endConnection(), whose order of
 * wake-ups, joins and the device close matters.
 */
#include "USBTunnelTCPSocket.h"

#include "AbstractUSB.h"
#include "QueuedCall.h"
#include "USBTunnel.h"
#include "VynUSB.h"

#include <QCoreApplication>
#include <QDebug>
#include <QPointer>

#include <chrono>
#include <cstring>
#include <map>
#include <pthread.h>
#include <stdexcept>

namespace VT = Vyn::USBTunnel;
using Vyn::USB::IUSBDevice;

namespace {

// Drops a thread's reference to a USBTunnel on the main thread, so that the object is never
// destroyed on one of its own threads or on the tunnel's work thread.
void releaseOnOwnerThread(std::shared_ptr<USBTunnel>&& object)
{
    // Without an application object there is no event loop to post to, so the reference stays with
    // the caller.
    QCoreApplication* app = QCoreApplication::instance();
    if (!object || !app)
        return;
    auto held = std::move(object);
    ixor::invokeQueued(app, [held]() mutable { held.reset(); });
}

// The raw pointer serves for comparison and as the target of queued calls; the weak pointer tells,
// when such a call runs, whether the object still exists.
struct Registration {
    USBTunnel* object;
    std::weak_ptr<USBTunnel> weak;
};

// Maps each device to its open tunnel and each tunnel to the objects using it. One mutex guards
// both maps, and methods ending in _mutexHeld expect the caller to have locked it already.
class USBTunnelManager : public std::enable_shared_from_this<USBTunnelManager> {
public:
    ~USBTunnelManager()
    {
        shuttingDown = true;
        // Declared outside the locked block, so the tunnels are released after the mutex is free;
        // their callbacks may want the same mutex.
        std::map<IUSBDevice*, std::shared_ptr<VT::USBTunnel>> dropped;
        {
            std::lock_guard<std::mutex> lock(mutex);
            dropped.swap(tunnels);
            objects.clear();
        }
    }

    // Returns the tunnel already open for the device or makes one. Both failures throw before the
    // map is touched, so a later call can try again.
    std::shared_ptr<VT::USBTunnel> openTunnel_mutexHeld(IUSBDevice* device)
    {
        const auto found = tunnels.find(device);
        if (found != tunnels.end())
            return found->second;
        auto wrapper = std::make_unique<Vyn::AbstractUSB::VynUSB::VynUSBDevice>(device);
        if (!VT::hasPipeInterface(*wrapper))
            throw std::runtime_error("Device does not have the pipe interface.");
        // The manager owns the tunnel and the tunnel owns these callbacks, so a strong pointer
        // here would be a cycle that keeps both alive.
        std::weak_ptr<USBTunnelManager> weak = shared_from_this();
        std::unique_ptr<VT::USBTunnel> made = VT::getTunnel(
            std::move(wrapper),
            [weak](uint16_t id) {
                if (auto self = weak.lock())
                    self->connectionClosedThunk(id);
            },
            [weak, device] {
                auto self = weak.lock();
                if (!self || self->shuttingDown)
                    return;
                // Never on the reporting thread: dropping the tunnel there would join it.
                std::thread([self, device] { self->tunnelClosedThunk(device); }).detach();
            });
        if (!made)
            throw std::runtime_error("Failed to get USB Tunnel interface.");
        std::shared_ptr<VT::USBTunnel> shared(std::move(made));
        tunnels[device] = shared;
        return shared;
    }

    // Registering the same object twice has no effect. The object must already be owned by a
    // shared_ptr, or the weak pointer stored here would be empty and its queued calls would do
    // nothing.
    void registerObject_mutexHeld(VT::USBTunnel* tunnel, USBTunnel* object)
    {
        for (const auto& entry : objects)
            if (entry.second.object == object)
                return;
        objects.emplace(tunnel, Registration{object, object->weak_from_this()});
    }

    void unregister(USBTunnel* object)
    {
        std::lock_guard<std::mutex> lock(mutex);
        for (auto it = objects.begin(); it != objects.end(); ++it) {
            if (it->second.object == object) {
                objects.erase(it);
                return;
            }
        }
    }

    // Looks through the objects of every tunnel by id alone, which relies on connection ids being
    // handed out from one counter for the whole process. The report is queued, so the object
    // handles it in its own thread and not under this mutex.
    void connectionClosedThunk(uint16_t id)
    {
        if (shuttingDown)
            return;
        std::lock_guard<std::mutex> lock(mutex);
        for (const auto& entry : objects) {
            if (entry.second.object->connectionID() != id)
                continue;
            std::weak_ptr<USBTunnel> weak = entry.second.weak;
            ixor::invokeQueued(entry.second.object, [weak] {
                if (auto object = weak.lock())
                    object->onConnectionClosed();
            });
            return;
        }
    }

    // Runs on a thread of its own. Under the lock it takes the tunnel out of the map, so that the
    // next open makes a new one, and queues onTunnelClosed() for each object registered with it.
    void tunnelClosedThunk(IUSBDevice* device)
    {
        if (shuttingDown)
            return;
        std::shared_ptr<VT::USBTunnel> dropped;
        {
            std::lock_guard<std::mutex> lock(mutex);
            const auto found = tunnels.find(device);
            if (found == tunnels.end())
                return;
            dropped = found->second;
            tunnels.erase(found);
            const auto range = objects.equal_range(dropped.get());
            for (auto it = range.first; it != range.second; ++it) {
                std::weak_ptr<USBTunnel> weak = it->second.weak;
                ixor::invokeQueued(it->second.object, [weak] {
                    if (auto object = weak.lock())
                        object->onTunnelClosed();
                });
            }
            objects.erase(range.first, range.second);
        }
        // Done after the lock is released: if this is the last reference, destroying the tunnel
        // may wait for threads whose callbacks need the mutex. Objects that still hold the tunnel
        // drop it in onTunnelClosed().
        dropped.reset();
    }

    std::mutex mutex;
    std::atomic<bool> shuttingDown{false};
    std::map<IUSBDevice*, std::shared_ptr<VT::USBTunnel>> tunnels;
    std::multimap<VT::USBTunnel*, Registration> objects;
};

std::shared_ptr<USBTunnelManager> tunnelManager()
{
    static std::shared_ptr<USBTunnelManager> manager = std::make_shared<USBTunnelManager>();
    return manager;
}

// A thread that joins itself gets a std::system_error, and destroying a std::thread that is still
// joinable ends the program. Detaching covers the case where the last step runs on the thread
// concerned.
void joinUnlessSelf(std::thread& thread)
{
    if (!thread.joinable())
        return;
    if (thread.get_id() == std::this_thread::get_id())
        thread.detach();
    else
        thread.join();
}

// Limits how long the reader waits for an outstanding read after the connection has ended, and
// with it how long endConnection() can block in joining the reader.
constexpr auto kPendingReadGrace = std::chrono::seconds(3);

} // namespace

struct USBTunnelFactory {
    // The object belongs to a shared_ptr from the start, because registration, posted calls and
    // both threads rely on weak_from_this() or shared_from_this().
    static std::shared_ptr<USBTunnel> make(IUSBDevice* device) { return std::shared_ptr<USBTunnel>(new USBTunnel(device)); }
};

// ---- USBTunnel ---------------------------------------------------------------------------

std::shared_ptr<USBTunnel> USBTunnel::Create(IUSBDevice* device) { return USBTunnelFactory::make(device); }

USBTunnel::USBTunnel(IUSBDevice* device) : QObject(nullptr), m_device(device) {}

USBTunnel::~USBTunnel()
{
    // Comes first because the manager holds a raw pointer to this object; unregister() takes the
    // manager's mutex and so waits for a close report being handed out.
    tunnelManager()->unregister(this);
    if (m_running)
        endConnection(true);
    joinUnlessSelf(m_writerThread);
    joinUnlessSelf(m_readerThread);
}

// Starts the open and returns before it is decided: the outcome arrives as connected() or
// disconnected(). Failing to get the tunnel throws instead, with m_running set back so that
// another attempt is possible. A call while a connection is running or being opened is ignored.
void USBTunnel::openConnection(uint16_t connectionId, uint16_t port)
{
    if (m_running)
        return;
    m_running = true;
    m_connectionId = connectionId;
    m_port = port;
    if (!m_tunnel) {
        try {
            auto manager = tunnelManager();
            // One lock spans both finding the tunnel and registering. Otherwise the tunnel could
            // close in between and this object would not be told.
            std::lock_guard<std::mutex> lock(manager->mutex);
            auto tunnel = manager->openTunnel_mutexHeld(m_device);
            manager->registerObject_mutexHeld(tunnel.get(), this);
            m_tunnel = tunnel;
        } catch (...) {
            m_running = false;
            throw;
        }
    }
    // A weak pointer, so an open that is still waiting does not keep the object alive.
    std::weak_ptr<USBTunnel> weak = weak_from_this();
    const bool queued = m_tunnel->openTCPConnectionAsync(connectionId, port, [weak](VT::OperationResult result, VT::ConnectionError) {
        auto self = weak.lock();
        if (!self)
            return;
        if (!self->m_running) {
            // Closed while the open was under way: the close has reported already.
        } else if (result != VT::OperationResult::Success) {
            self->m_running = false;
            emit self->disconnected();
        } else {
            self->startThreads();
            emit self->connected();
        }
        releaseOnOwnerThread(std::move(self));
    });
    if (!queued) {
        m_running = false;
        emit disconnected();
    }
}

// joinable() stays true after a thread function has returned, until the thread is joined or
// detached. A later connection therefore gets new threads only because endConnection() has dealt
// with the old ones. Each thread holds a shared_ptr to the object, which keeps it alive while the
// thread runs.
void USBTunnel::startThreads()
{
    if (!m_readerThread.joinable()) {
        m_readerThread = std::thread([self = shared_from_this()]() mutable {
            pthread_setname_np(pthread_self(), "read_thread");
            self->readThread();
            releaseOnOwnerThread(std::move(self));
        });
    }
    if (!m_writerThread.joinable()) {
        m_writerThread = std::thread([self = shared_from_this()]() mutable {
            pthread_setname_np(pthread_self(), "write_thread");
            self->writeThread();
            releaseOnOwnerThread(std::move(self));
        });
    }
}

void USBTunnel::readThread()
{
    // Local copies, because endConnection() sets the id to 0 and onTunnelClosed() drops m_tunnel.
    const auto tunnel = m_tunnel;
    const uint16_t id = m_connectionId;
    struct Pending {
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
        VT::OperationResult result = VT::OperationResult::Failed;
        std::vector<char> bytes;
    };
    while (m_running && tunnel) {
        {
            std::unique_lock<std::mutex> lock(m_readMutex);
            // Holds back reading while the user is slow, so the device's data does not pile up in
            // memory. The test comes before the read, so the total may pass the limit by what one
            // read brings.
            m_readSpace.wait(lock, [this] { return !m_running || m_unreadBytes <= kMaxUnreadBytes; });
        }
        if (!m_running)
            return;
        // Shared with the callback: if the reader gives up waiting, a late answer still writes
        // into memory that exists.
        auto pending = std::make_shared<Pending>();
        const bool queued = tunnel->readAsyncCopy(id, kReadSize, [pending](VT::OperationResult r, std::vector<char> bytes) {
            std::lock_guard<std::mutex> lock(pending->mutex);
            pending->result = r;
            pending->bytes = std::move(bytes);
            pending->finished = true;
            pending->done.notify_all();
        });
        if (!queued) {
            handleOperationResult(VT::OperationResult::Failed);
            return;
        }
        {
            std::unique_lock<std::mutex> lock(pending->mutex);
            // Ending the connection does not signal this condition variable, so m_running is
            // looked at every 50 ms.
            while (!pending->finished && m_running)
                pending->done.wait_for(lock, std::chrono::milliseconds(50));
            // Closing completes the read; a tunnel that never answers is left behind.
            if (!pending->finished && !pending->done.wait_for(lock, kPendingReadGrace, [&] { return pending->finished; }))
                return;
        }
        if (pending->result == VT::OperationResult::Success && !pending->bytes.empty()) {
            std::vector<std::byte> chunk(pending->bytes.size());
            std::memcpy(chunk.data(), pending->bytes.data(), chunk.size());
            {
                std::lock_guard<std::mutex> lock(m_readMutex);
                m_unreadBytes += chunk.size();
                m_receivedChunks.push_back(std::move(chunk));
            }
            // Emitted without the lock, since a directly connected slot may call read(), which
            // takes the same mutex. A successful read with no bytes emits nothing and the loop
            // goes on.
            emit readyRead();
        } else if (!handleOperationResult(pending->result)) {
            return;
        }
    }
}

void USBTunnel::writeThread()
{
    const auto tunnel = m_tunnel;
    const uint16_t id = m_connectionId;
    for (;;) {
        std::vector<std::vector<std::byte>> batch;
        {
            std::unique_lock<std::mutex> lock(m_writeMutex);
            m_writeWakeup.wait(lock, [this] { return !m_running || !m_writeQueue.empty(); });
            if (!m_running && m_writeQueue.empty())
                return;
            // Takes the whole queue at once, so the lock is free during the device writes and
            // callers of write() do not wait for them.
            batch.swap(m_writeQueue);
        }
        for (const auto& buffer : batch) {
            const auto result = tunnel->write(id, reinterpret_cast<const char*>(buffer.data()), buffer.size());
            if (!handleOperationResult(result))
                return;
        }
        if (!m_running)
            return;
    }
}

// Tells the reader or writer whether to go on. The ending is posted to the object's thread because
// endConnection() joins the thread this runs on. If both threads report a failure, the second call
// finds m_running false and does nothing.
bool USBTunnel::handleOperationResult(VT::OperationResult result)
{
    switch (result) {
    case VT::OperationResult::Success:
        return true;
    case VT::OperationResult::Failed:
        // A stopped tunnel reports itself; a wait that ran out ends the connection here.
        if (m_tunnel && !m_tunnel->stopped())
            post(&USBTunnel::closeConnection);
        return false;
    case VT::OperationResult::Closed:
        post(&USBTunnel::onConnectionClosed);
        return false;
    default:
        post(&USBTunnel::closeConnection);
        return false;
    }
}

// The weak pointer keeps a waiting call from prolonging the object's life; if the object is gone
// by then, the call does nothing.
void USBTunnel::post(void (USBTunnel::*what)())
{
    std::weak_ptr<USBTunnel> weak = weak_from_this();
    ixor::invokeQueued(this, [weak, what] {
        if (auto self = weak.lock())
            (self.get()->*what)();
    });
}

void USBTunnel::endConnection(bool askDevice)
{
    // The exchange lets exactly one caller through, so a connection is ended and disconnected()
    // emitted once, even when a close by the user meets one reported by the device.
    if (!m_running.exchange(false))
        return;
    {
        // m_running changes outside this mutex. Taking the mutex before notifying keeps the writer
        // from missing the wake-up between testing its condition and falling asleep; the same
        // holds for the reader below.
        std::lock_guard<std::mutex> lock(m_writeMutex);
        m_writeWakeup.notify_all();
    }
    {
        std::lock_guard<std::mutex> lock(m_readMutex);
        m_readSpace.notify_all();
    }
    // The writer is joined before the device is asked to close, so a write in progress can finish
    // on an open connection. The reader is joined afterwards, because the close is what completes
    // its pending read.
    joinUnlessSelf(m_writerThread);
    if (askDevice && m_tunnel)
        m_tunnel->closeConnection(m_connectionId);
    joinUnlessSelf(m_readerThread);
    m_connectionId = 0;
    emit disconnected();
}

void USBTunnel::closeConnection() { endConnection(true); }

void USBTunnel::onConnectionClosed() { endConnection(false); }

void USBTunnel::onTunnelClosed()
{
    endConnection(true);
    tunnelManager()->unregister(this);
    // Comes after endConnection(), which still uses the tunnel. With the pointer empty, the next
    // openConnection() fetches a tunnel and registers again.
    m_tunnel.reset();
}

void USBTunnel::write(std::vector<std::byte> buffer)
{
    {
        std::lock_guard<std::mutex> lock(m_writeMutex);
        m_writeQueue.push_back(std::move(buffer));
    }
    m_writeWakeup.notify_all();
}

void USBTunnel::write(const std::byte* data, size_t length) { write(std::vector<std::byte>(data, data + length)); }

// Copies across chunk borders and remembers how far the front chunk is used. With chunks of 4 and
// 6 bytes, reading 5 takes the first whole and 1 byte of the second: m_frontOffset becomes 1 and
// m_unreadBytes falls from 10 to 5. With nothing received it returns 0 without waiting.
size_t USBTunnel::read(std::byte* destination, size_t length)
{
    size_t copied = 0;
    {
        std::lock_guard<std::mutex> lock(m_readMutex);
        while (copied < length && !m_receivedChunks.empty()) {
            auto& front = m_receivedChunks.front();
            const size_t left = front.size() - static_cast<size_t>(m_frontOffset);
            const size_t n = std::min(left, length - copied);
            std::memcpy(destination + copied, front.data() + m_frontOffset, n);
            copied += n;
            m_frontOffset += n;
            if (m_frontOffset == front.size()) {
                m_receivedChunks.pop_front();
                m_frontOffset = 0;
            }
        }
        m_unreadBytes -= copied;
    }
    if (copied)
        m_readSpace.notify_all();
    return copied;
}

size_t USBTunnel::bytesAvailable() const
{
    std::lock_guard<std::mutex> lock(m_readMutex);
    return static_cast<size_t>(m_unreadBytes);
}

// ---- USBTunnelTCPSocket ------------------------------------------------------------------

namespace {
std::atomic<uint16_t> s_nextConnectionId{0};
constexpr char kOpenSignature[] = "virtual bool USBTunnelTCPSocket::open(QIODevice::OpenMode)";
} // namespace

void USBTunnelTCPSocket::setLastConnectionIdForTesting(uint16_t id) { s_nextConnectionId = id; }

USBTunnelTCPSocket::USBTunnelTCPSocket() : QIODevice(nullptr) {}

USBTunnelTCPSocket::~USBTunnelTCPSocket()
{
    // The links go first, so the disconnected() that closing emits does not reach a socket being
    // destroyed.
    for (auto& link : m_links)
        disconnect(link);
    // The reader and writer keep the connection object alive, so it is ended here.
    if (m_tunnel && isOpen())
        m_tunnel->closeConnection();
}

// While the socket is open the argument is ignored and only the links to the present tunnel are
// renewed. Old links are cut before new ones are made, or each signal would arrive twice.
void USBTunnelTCPSocket::setTunnel(std::shared_ptr<USBTunnel> tunnel)
{
    if (!isOpen()) {
        for (auto& link : m_links)
            disconnect(link);
        m_tunnel = std::move(tunnel);
    }
    if (!m_tunnel)
        return;
    for (auto& link : m_links)
        disconnect(link);
    m_links[0] = connect(m_tunnel.get(), &USBTunnel::connected, this, &USBTunnelTCPSocket::onTunnelConnected);
    m_links[1] = connect(m_tunnel.get(), &USBTunnel::disconnected, this, &USBTunnelTCPSocket::onTunnelDisconnected);
    // The tunnel emits this from its reader thread; the default connection type queues it to the
    // socket's thread.
    m_links[2] = connect(m_tunnel.get(), &USBTunnel::readyRead, this, &QIODevice::readyRead);
}

void USBTunnelTCPSocket::setPort(uint16_t port)
{
    if (!isOpen())
        m_port = port;
}

bool USBTunnelTCPSocket::connectToHost(std::shared_ptr<USBTunnel> tunnel, uint16_t port, QIODevice::OpenMode mode)
{
    if (isOpen())
        return false;
    setTunnel(std::move(tunnel));
    setPort(port);
    return open(mode);
}

bool USBTunnelTCPSocket::open(QIODevice::OpenMode mode)
{
    if (isOpen()) {
        qWarning().noquote() << kOpenSignature << "already open";
        return false;
    }
    if (!m_tunnel) {
        qWarning().noquote() << kOpenSignature << "no USB tunnel specified";
        return false;
    }
    uint16_t id = ++s_nextConnectionId;
    // Id 0 stands for no connection, as in close(). After 65535 the counter wraps to 0, and the
    // second step gives 1.
    if (id == 0)
        id = ++s_nextConnectionId;
    m_connectionId = id;
    // If this throws, QIODevice::open() is not reached and the socket stays closed. A true result
    // does not yet mean a connection: connected() follows when the device has accepted it.
    m_tunnel->openConnection(id, m_port);
    return QIODevice::open(mode);
}

void USBTunnelTCPSocket::close()
{
    if (!isOpen())
        return;
    if (m_tunnel)
        m_tunnel->closeConnection();
    QIODevice::close();
    m_connectionId = 0;
    // If the tunnel's disconnected() has already set this state, setSocketState() drops the repeat
    // and listeners hear of it once.
    setSocketState(Unconnected);
}

void USBTunnelTCPSocket::setSocketState(SocketState state)
{
    if (state == m_state)
        return;
    m_state = state;
    emit socketStateChanged(state);
    if (state == Connected)
        emit connected();
    else
        emit disconnected();
}

void USBTunnelTCPSocket::onTunnelConnected() { setSocketState(Connected); }

void USBTunnelTCPSocket::onTunnelDisconnected() { setSocketState(Unconnected); }

qint64 USBTunnelTCPSocket::bytesAvailable() const
{
    // QIODevice's own buffer holds bytes already taken out of the tunnel's chunks, so nothing is
    // counted twice.
    return (m_tunnel ? static_cast<qint64>(m_tunnel->bytesAvailable()) : 0) + QIODevice::bytesAvailable();
}

// Returns -1 when the socket is closed and 0 when there is nothing to read at the moment, and does
// not block.
qint64 USBTunnelTCPSocket::readData(char* data, qint64 maxSize)
{
    if (!isOpen())
        return -1;
    if (maxSize <= 0 || !m_tunnel)
        return 0;
    return static_cast<qint64>(m_tunnel->read(reinterpret_cast<std::byte*>(data), static_cast<size_t>(maxSize)));
}

qint64 USBTunnelTCPSocket::writeData(const char* data, qint64 length)
{
    if (!m_tunnel || length <= 0)
        return 0;
    m_tunnel->write(reinterpret_cast<const std::byte*>(data), static_cast<size_t>(length));
    // The full length is reported once the bytes are copied into the queue; the writer thread
    // sends them later.
    return length;
}
