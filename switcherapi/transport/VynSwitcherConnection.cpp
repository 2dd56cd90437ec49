/*
 * Carries atoms between the library and a switcher over a UDP session when the host resolves, or
 * over USB when it does not or the session never connects. Start picks the transport and creates a
 * thread that repeats Turn until a stop or a loss. DoQuickSendAtom only copies an atom into the
 * normal or bulk queue and writes a byte to a pipe that wakes this thread, which does the sending.
 * Atoms received on either transport go to dispatch_. lifecycle_ guards starting and joining,
 * sendLock_ guards the two queues, and an ended thread must be joined by Stop before Start works
 * again.
 */
#include "VynSwitcherConnection.h"

#include "TyvAtomCore.h"
#include "TyvClientDelegate.h"
#include "VynCommon.h"
#include "VynSwitcherCodes.h"
#include "VynSwitcherPrivate.h"
#include "VynSwitcherProducts.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

namespace {

// Steady clock, so that setting the system time cannot stretch or cut the send spacing.
int64_t NowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

uint16_t BigEndian16(const uint8_t* p)
{
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}

// Atoms with these codes wait in the paced bulk queue. Order holds only within a queue: a normal
// atom may overtake a bulk atom queued before it.
bool IsBulkCode(uint32_t code)
{
    return code == VynFourCC("FTDa") || code == VynFourCC("FTUA") || code == VynFourCC("FTCD");
}

// "host" or "host:port"; the port must be 1-65535 written in decimal digits only.
bool SplitAddress(const std::string& address, std::string& host, uint16_t& port)
{
    const size_t colon = address.find(':');
    host = address.substr(0, colon);
    port = VynSwitcherConnection::kDefaultPort;
    if (colon == std::string::npos)
        return true;
    const std::string digits = address.substr(colon + 1);
    // Five digits at most keep the value below 100000, so the sum cannot overflow; "99999" gets
    // through here and fails the range check. A second colon is no digit, so IPv6 literals are
    // refused.
    if (digits.empty() || digits.size() > 5)
        return false;
    unsigned value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value < 1 || value > 65535)
        return false;
    port = static_cast<uint16_t>(value);
    return true;
}

VynSwitcherConnection::HostLookup gHostLookup = nullptr;

// The connection whose thread this is, from the start of Run until Disconnected() and every
// notification it made have returned.
// Static TLS, as the atom in hand's (TyvAtom.cpp).
__attribute__((tls_model("initial-exec"))) thread_local const VynSwitcherConnection* tConnectionThreadOf = nullptr;

// Gives the first IPv4 address of the host. False, also for an empty host, makes Start use USB
// rather than fail.
bool ResolveIPv4(const std::string& host, in_addr& out)
{
    if (host.empty())
        return false;
    if (VynSwitcherConnection::HostLookup lookup = gHostLookup)
        return lookup(host, out);
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* result = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &result) != 0 || !result)
        return false;
    bool found = false;
    for (addrinfo* ai = result; ai; ai = ai->ai_next) {
        if (ai->ai_family == AF_INET && ai->ai_addrlen >= sizeof(sockaddr_in)) {
            out = reinterpret_cast<const sockaddr_in*>(ai->ai_addr)->sin_addr;
            found = true;
            break;
        }
    }
    freeaddrinfo(result);
    return found;
}

// Scope guard for a raw pthread mutex, so early returns release it too. The mutex is not
// recursive: while a guard lives, its thread must not call anything that takes sendLock_ again.
class SendLockGuard {
public:
    explicit SendLockGuard(pthread_mutex_t& m)
        : m_(m)
    {
        pthread_mutex_lock(&m_);
    }
    ~SendLockGuard() { pthread_mutex_unlock(&m_); }
    SendLockGuard(const SendLockGuard&) = delete;
    SendLockGuard& operator=(const SendLockGuard&) = delete;

private:
    pthread_mutex_t& m_;
};

} // namespace

// Consumed bytes stay in front of head_ until they make up at least half of the storage, which
// keeps the cost of moving the rest low. With 1000 bytes stored and head_ at 600, the last 400
// move to the front; with head_ at 300 nothing moves.
void VynAtomBuffer::append(const void* data, size_t length)
{
    if (head_ > 0 && head_ >= bytes_.size() / 2) {
        bytes_.erase(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(head_));
        head_ = 0;
    }
    const auto* p = static_cast<const uint8_t*>(data);
    bytes_.insert(bytes_.end(), p, p + length);
}

void VynAtomBuffer::consume(size_t length)
{
    head_ += std::min(length, size());
    if (head_ == bytes_.size()) {
        bytes_.clear();
        head_ = 0;
    }
}

VynSwitcherConnection::VynSwitcherConnection(TyvClientDelegate* clientDelegate,
                                             VynSwitcherConnectionDelegate* delegate,
                                             IVynSwitcherPrivate* switcherPrivate)
    : clientDelegate_(clientDelegate)
    , delegate_(delegate)
    , switcherPrivate_(switcherPrivate)
{
    session_.reset(new VarlSessionClient(this));
    usb_.reset(new USBConnection(*this));
    dispatch_.reset(new AtomDispatch(clientDelegate_));
    if (pthread_mutex_init(&sendLock_, nullptr) != 0)
        throw std::runtime_error("send lock");
    int fds[2];
    // Non-blocking both ways: a sender holding the send lock never waits on a full pipe.
    if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) {
        // The destructor does not run for a constructor that throws, so the mutex has to be
        // destroyed here.
        pthread_mutex_destroy(&sendLock_);
        throw std::runtime_error("wake-up pipe");
    }
    wakeRead_ = fds[0];
    wakeWrite_ = fds[1];
    lastNormalSend_ = NowMs();
}

VynSwitcherConnection::~VynSwitcherConnection()
{
    {
        std::lock_guard<std::mutex> lock(lifecycle_);
        if (started_ && running_)
            finalSend_ = true; // the connection thread sends what is queued before it ends
    }
    Stop();
    {
        // DoQuickSendAtom writes to the pipe under the same lock, so the descriptors cannot be
        // closed in the middle of its write; the -1 then turns a later Wake into a no-op.
        SendLockGuard lock(sendLock_);
        ::close(wakeRead_);
        ::close(wakeWrite_);
        wakeRead_ = wakeWrite_ = -1;
    }
    dispatch_.reset();
    usb_.reset();
    session_.reset();
    pthread_mutex_destroy(&sendLock_);
}

void VynSwitcherConnection::SetHostLookupForTesting(HostLookup lookup)
{
    gHostLookup = lookup;
}

void VynSwitcherConnection::SetSequenceStartForTesting(uint16_t lastSent, uint16_t lastReceived)
{
    testSequenceStart_ = true;
    testLastSent_ = lastSent;
    testLastReceived_ = lastReceived;
    session_->SetSequenceStartForTesting(lastSent, lastReceived);
}

// A fresh session knows nothing of the sequence start chosen by a test, so it is handed over
// again.
void VynSwitcherConnection::NewSession()
{
    session_.reset(new VarlSessionClient(this));
    if (testSequenceStart_)
        session_->SetSequenceStartForTesting(testLastSent_, testLastReceived_);
}

void VynSwitcherConnection::Wake(uint8_t byte)
{
    if (wakeWrite_ < 0)
        return;
    // A full pipe already guarantees a wake-up; the stop itself travels in stopRequested_.
    ssize_t n;
    do {
        n = ::write(wakeWrite_, &byte, 1);
    } while (n < 0 && errno == EINTR);
}

void VynSwitcherConnection::DrainWakeups()
{
    uint8_t bytes[256];
    while (::read(wakeRead_, bytes, sizeof bytes) > 0) {
    }
}

void VynSwitcherConnection::RequestStop()
{
    // The flag is set before the byte is written, so the thread finds it set once woken, even if
    // the pipe was too full for the byte.
    stopRequested_ = true;
    Wake(kWakeStop);
}

// True when the thread already runs. False for a malformed port, a transport that cannot start, or
// a previous thread that has ended but has not been joined by Stop.
bool VynSwitcherConnection::Start(const char* address)
{
    std::lock_guard<std::mutex> lock(lifecycle_);
    if (running_ || started_)
        return running_;

    std::string host;
    uint16_t port = kDefaultPort;
    if (!SplitAddress(address ? address : "", host, port))
        return false;
    in_addr resolved{};
    const bool hostResolved = ResolveIPv4(host, resolved);
    didConnect_ = false;

    if (!usb_->start(kUSBProducts()))
        return false;

    // A stop byte left over from the previous run would end the new thread in its first turn.
    DrainWakeups();
    stopRequested_ = false;
    finalSend_ = false;
    normalDeferred_ = false;
    usbState_ = 0;
    sessionState_ = 0;
    // A session left disconnecting by the previous run still holds its socket.
    if (session_->GetState() != VarlSessionClient::kStateClosed || session_->GetSocket() >= 0)
        NewSession();

    if (hostResolved) {
        sessionState_ = 1;
        if (!session_->Connect(resolved, port)) {
            sessionState_ = 0;
            return false;
        }
    } else {
        usbState_ = 1;
        usb_->connect();
    }

    // Set before the thread exists: the thread clears it when it ends, and setting it afterwards
    // could overwrite that.
    running_ = true;
    if (pthread_create(&thread_, nullptr, ThreadEntry, this) != 0) {
        running_ = false;
        session_->Disconnect();
        return false;
    }
    started_ = true;
    return true;
}

// Joins with lifecycle_ released, so a Disconnected() handler that calls Start or Stop does not
// block the thread being joined. A second Stop during the join returns at once, possibly before
// the thread has ended.
void VynSwitcherConnection::Stop()
{
    pthread_t thread;
    {
        std::lock_guard<std::mutex> lock(lifecycle_);
        if (!started_ || joining_)
            return;
        joining_ = true;
        if (running_)
            RequestStop();
        thread = thread_;
    }
    void* result = nullptr;
    pthread_join_nodeadlock_implementation(thread, &result);
    std::lock_guard<std::mutex> lock(lifecycle_);
    started_ = false;
    stopRequested_ = false;
    joining_ = false;
}

void VynSwitcherConnection::TriggerStop()
{
    RequestStop();
}

bool VynSwitcherConnection::IsOwnThread() const
{
    if (dispatch_ && dispatch_->IsDispatchThread())
        return true;
    // Not running_: it is cleared before Disconnected(), and a last release made from inside that
    // call must still leave the connection (and its owner) to a thread that joins this one.
    return tConnectionThreadOf == this;
}

// USB state wins unless it is 0. After a failed session has fallen back to USB, sessionState_ is 0
// and usbState_ 1, so the result is 1, connecting; 2 means connected.
int VynSwitcherConnection::GetState() const
{
    const int usb = usbState_;
    return usb != 0 ? usb : sessionState_.load();
}

uint32_t VynSwitcherConnection::GetMaxPayloadSize() const
{
    return usb_->connected() ? kUSBPayloadLimit : kSessionPayloadLimit;
}

// Negative once the spacing has passed.
int VynSwitcherConnection::MsUntilNextSendControlPackets() const
{
    return static_cast<int>(kSendSpacingMs - (NowMs() - lastNormalSend_));
}

// S_OK means queued, not sent. The atom's own header gives its size, which must fit a single
// packet of the transport in use, since atoms are not split.
HRESULT VynSwitcherConnection::DoQuickSendAtom(const TyvAtomHeader* atom)
{
    if (!atom || !running_)
        return E_FAIL;
    const uint16_t size = TyvAtomHeader::NetworkSize(atom);
    if (size < TyvAtomHeader::kSize || size > GetMaxPayloadSize())
        return E_FAIL;
    const bool bulk = IsBulkCode(TyvAtomHeader::NetworkCode(atom));
    SendLockGuard lock(sendLock_);
    // Checked again under the lock because Run clears running_ while holding it; without this an
    // atom could be accepted after the thread's last send.
    if (!running_)
        return E_FAIL;
    if (bulk) {
        bulk_.append(atom, size);
        bulkWaiting_ = true;
    } else {
        normal_.append(atom, size);
    }
    Wake(kWakeQueued);
    return S_OK;
}

// Only the connected state is recorded here; a closed session is noticed by the next Turn.
void VynSwitcherConnection::ClientChangedState(VarlSessionClient* client)
{
    if (client->GetState() == VarlSessionClient::kStateConnected) {
        didConnect_ = true;
        sessionState_ = 2;
    }
}

void VynSwitcherConnection::ClientHasData(VarlSessionClient*, unsigned long length, const void* data)
{
    sessionHasData(length, data);
}

void VynSwitcherConnection::sessionHasData(unsigned long length, const void* data)
{
    if (length < 2 || stopRequested_)
        return;
    QueueReceived(data, length);
}

// Dropping a packet would lose atoms unnoticed, so a full queue, or a length that 16 bits cannot
// hold, ends the connection instead.
void VynSwitcherConnection::QueueReceived(const void* data, unsigned long length)
{
    const bool queued = length <= 0xFFFF
        && dispatch_->queueAtomData(static_cast<const unsigned char*>(data), static_cast<unsigned short>(length));
    if (!queued) {
        std::fputs("Incoming packet queue full, closing connection\n", stderr);
        RequestStop();
    }
}

void VynSwitcherConnection::usbClientChangedState(USBConnection* connection)
{
    if (connection->connected()) {
        didConnect_ = true;
        usbState_ = 2;
    } else if (didConnect_) {
        // Losing USB counts as a loss only after some transport has connected; before that,
        // usbState_ stays at connecting.
        usbState_ = 0;
        Wake(kWakeStop);
    }
}

// Splits the byte stream into atoms and returns how many bytes were used up, leaving out an
// incomplete atom at the end. For 100 bytes holding a 40-byte atom and the first 60 bytes of an
// 80-byte one it returns 40. After a stop request atoms are still counted but no longer queued.
unsigned long VynSwitcherConnection::usbClientHasData(unsigned long length, const void* data)
{
    const auto* p = static_cast<const uint8_t*>(data);
    unsigned long consumed = 0;
    while (length - consumed >= TyvAtomHeader::kSize) {
        const uint16_t size = BigEndian16(p + consumed);
        if (size < TyvAtomHeader::kSize) {
            // No atom is shorter than its header: the stream is corrupt.
            RequestStop();
            return length;
        }
        if (size > length - consumed)
            break;
        if (!stopRequested_)
            QueueReceived(p + consumed, size);
        consumed += size;
    }
    return consumed;
}

void* VynSwitcherConnection::ThreadEntry(void* self)
{
    auto* connection = static_cast<VynSwitcherConnection*>(self);
    tConnectionThreadOf = connection;
    connection->Run();
    tConnectionThreadOf = nullptr;
    return nullptr;
}

void VynSwitcherConnection::Run()
{
    bool keepRunning = true;
    while (keepRunning && !stopRequested_)
        Turn(keepRunning);

    // One pass over each queue while the transports are still open; what the session or the bulk
    // pacing refuses now is not waited for.
    if (finalSend_) {
        SendNormalBuffer();
        SendBulkBuffer();
    }
    {
        SendLockGuard lock(sendLock_);
        running_ = false;
    }
    session_->Disconnect();
    usb_->disconnect();
    if (delegate_)
        delegate_->Disconnected();
}

// One round of the thread's loop: check the transports, work out how long to sleep, poll, then
// read or send. The poll runs without sendLock_, so callers can queue atoms meanwhile.
void VynSwitcherConnection::Turn(bool& keepRunning)
{
    // 1. A closed session: lost after connecting ends the thread, else fall back to USB.
    if (session_->GetState() == VarlSessionClient::kStateClosed && usbState_ == 0) {
        sessionState_ = 0;
        if (didConnect_) {
            stopRequested_ = true;
            keepRunning = false;
            return;
        }
        if (usb_->hasUSBDevice()) {
            usbState_ = 1;
            usb_->connect();
        }
    }
    // 2. No transport left.
    if (session_->GetSocket() < 0 && !usb_->connected()) {
        keepRunning = false;
        return;
    }

    // 3. Timeout from the session and the deferred normal send.
    int timeout = session_->GetTimeout();
    if (normalDeferred_) {
        // Clamped at 0 because poll takes a negative timeout as waiting forever.
        const int left = static_cast<int>(std::max<int64_t>(0, kSendSpacingMs - (NowMs() - lastNormalSend_)));
        timeout = timeout < 0 ? left : std::min(timeout, left);
    }
    // 4. Bulk data that may leave now makes the thread poll.
    if (bulkWaiting_) {
        // Done before taking sendLock_, since GetProductId is a call to another object and would
        // deadlock if it led back to queuing an atom.
        FetchProductId();
        SendLockGuard lock(sendLock_);
        if (BulkMaySend())
            timeout = 0;
    }

    // 5. Wait on the wake-up pipe and the session's socket.
    pollfd fds[2];
    fds[0] = {wakeRead_, POLLIN, 0};
    nfds_t count = 1;
    const int socket = session_->GetSocket();
    if (session_->GetState() != VarlSessionClient::kStateClosed && socket >= 0) {
        fds[1] = {socket, POLLIN, 0};
        count = 2;
    }
    const int ready = ::poll(fds, count, timeout);
    if (ready < 0) {
        if (errno == EINTR)
            return;
        keepRunning = false;
        return;
    }

    // 6. What this turn is for.
    bool timerDue = timeout == 0 || ready == 0;
    // An error on the socket counts as readable: reading collects it, whereas ignoring it would
    // make poll return at once every time.
    bool socketReadable = count == 2 && (fds[1].revents & (POLLIN | POLLERR)) != 0;
    bool queued = false;
    if (fds[0].revents & POLLIN) {
        uint8_t bytes[256];
        const ssize_t n = ::read(wakeRead_, bytes, sizeof bytes);
        for (ssize_t i = 0; i < n; ++i) {
            if (bytes[i] == kWakeStop) {
                keepRunning = false;
                return;
            }
        }
        queued = n > 0;
        // A wake-up turn deals only with the queues. Nothing is lost, because poll reports a still
        // readable socket again next turn and overdue timers give a zero timeout.
        timerDue = false;
        socketReadable = false;
    }

    // 7. Socket and timers.
    if (socketReadable && session_->GetState() != VarlSessionClient::kStateClosed)
        session_->HandleSocketReadReady();
    if (timerDue) {
        SendNormalBuffer();
        SendBulkBuffer();
        session_->HandleTimeout();
    }

    // 8. Newly queued atoms: gather small ones for up to 15 ms after the last send.
    if (queued) {
        // With the last send at 1000 ms, an atom queued at 1004 is deferred; the next turn sleeps
        // up to 11 ms and sends it with whatever else has arrived. One queued at 1020 leaves at
        // once.
        if (NowMs() - lastNormalSend_ < kSendSpacingMs)
            normalDeferred_ = true;
        else
            SendNormalBuffer();
        if (!timerDue)
            SendBulkBuffer();
    }
}

// Asks again on each call until a nonzero id arrives, then keeps it; until then pacing is looked
// up for product 0.
void VynSwitcherConnection::FetchProductId()
{
    if (productId_ != 0 || !switcherPrivate_)
        return;
    uint32_t id = 0;
    if (switcherPrivate_->GetProductId(&id) == S_OK)
        productId_ = id;
}

// Needs sendLock_ held, as it looks at bulk_. USB is not paced; the session must reach both
// minimums, so with minimums of 30 and 50, values of 80 and 49 hold bulk back.
bool VynSwitcherConnection::BulkMaySend()
{
    if (bulk_.empty())
        return false;
    if (usb_->connected())
        return true;
    int sendFree = 0;
    int receiveHealth = 0;
    session_->GetHealth(sendFree, receiveHealth);
    const VynBulkPacing pacing = VynBulkPacingForProduct(productId_);
    return sendFree >= pacing.minSendFree && receiveHealth >= pacing.minReceiveHealth;
}

// Packs as many whole atoms from the front of the buffer as fit one packet. If the limit were
// 1000, atoms of 400, 500 and 200 bytes would give a packet of 900 and leave the third for the
// next. A size of 0 stops the scan, which would otherwise never advance. On false the buffer is
// unchanged, so the same atoms can be tried again. Needs sendLock_ held.
bool VynSwitcherConnection::SendOnePacket(VynAtomBuffer& buffer, bool& handedToUSB)
{
    const bool usb = usb_->connected();
    const size_t limit = usb ? kUSBPayloadLimit : kSessionPayloadLimit;
    const uint8_t* data = buffer.data();
    const size_t available = buffer.size();
    size_t take = 0;
    while (available - take >= 2) {
        const size_t size = BigEndian16(data + take);
        if (size == 0 || take + size > limit || take + size > available)
            break;
        take += size;
    }
    if (take == 0)
        return false;
    if (usb) {
        usb_->send(take, data);
        handedToUSB = true;
    } else if (!session_->Send(take, data)) {
        return false;
    }
    buffer.consume(take);
    return true;
}

void VynSwitcherConnection::SendNormalBuffer()
{
    SendLockGuard lock(sendLock_);
    bool handedToUSB = false;
    while (!normal_.empty() && SendOnePacket(normal_, handedToUSB)) {
    }
    // If the session refused a packet, the time and the deferral stay as they were, so a deferred
    // send remains due and is retried.
    if (normal_.empty()) {
        if (usb_->connected())
            usb_->flush();
        lastNormalSend_ = NowMs();
        normalDeferred_ = false;
    }
}

void VynSwitcherConnection::SendBulkBuffer()
{
    FetchProductId();
    SendLockGuard lock(sendLock_);
    bool handedToUSB = false;
    // Pacing is checked before each packet, because every packet sent over the session can use up
    // the room that allowed it.
    while (BulkMaySend() && SendOnePacket(bulk_, handedToUSB)) {
    }
    bulkWaiting_ = !bulk_.empty();
    // One flush after the last packet rather than one for each.
    if (handedToUSB)
        usb_->flush();
}
