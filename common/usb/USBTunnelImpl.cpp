#include "USBTunnelImpl.h"

#include "USBBulkPipeInterface.h"

#include "VynProducts.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <stdexcept>

namespace Vyn {
namespace USBTunnel {

namespace {
// Takes a completion out of its field and runs it (an empty one is skipped).
template <class F, class... Args>
void Run(F& field, Args... args)
{
    if (!field)
        return;
    F f = std::move(field);
    field = nullptr;
    f(args...);
}

constexpr uint64_t kMaxGrant = 0xFFFF;         // the host grants a 16-bit count at a time
constexpr uint64_t kMaxChunk = 0x7FFFFFFF;     // one USB transfer

std::atomic<BulkPipeMaker> gBulkPipeMaker{nullptr};
} // namespace

void SetBulkPipeMaker(BulkPipeMaker maker)
{
    gBulkPipeMaker = maker;
}

BulkPipeMaker GetBulkPipeMaker()
{
    const BulkPipeMaker maker = gBulkPipeMaker;
    return maker ? maker : &MakeBulkPipe<USBBulkPipeInterface>;
}

bool hasPipeInterface(AbstractUSB::AbstractUSBDevice& device)
{
    if (device.getVendor() != VynProducts::kUSBVendorId)
        return false;
    return device.getFirstInterface(kTunnelInterfaceClass, kTunnelInterfaceSubClass) != nullptr;
}

std::unique_ptr<USBTunnel> getTunnel(std::unique_ptr<AbstractUSB::AbstractUSBDevice> device,
                                     std::function<void(uint16_t)> connectionClosedHandler,
                                     std::function<void()> tunnelClosedHandler)
{
    return std::unique_ptr<USBTunnel>(
        new USBTunnelImpl(std::move(device), std::move(connectionClosedHandler), std::move(tunnelClosedHandler)));
}

USBTunnelImpl::USBTunnelImpl(std::unique_ptr<AbstractUSB::AbstractUSBDevice> device,
                             std::function<void(uint16_t)> connectionClosedHandler,
                             std::function<void()> tunnelClosedHandler, BulkPipeMaker makePipe)
    : connectionClosedHandler_(std::move(connectionClosedHandler))
    , tunnelClosedHandler_(std::move(tunnelClosedHandler))
{
    if (!makePipe)
        makePipe = GetBulkPipeMaker();
    bulkPipe_ = makePipe(
        std::move(device), *this, [this](uint16_t id, uint16_t tokens) { tokenGrantCallback(id, tokens); },
        [this](uint16_t id) { checkForReadCompletion(id); },
        [this](uint16_t id) { connectionOpenedReceivedCallback(id); },
        [this](uint16_t id, ConnectionError e) { connectionClosedReceivedCallback(id, e); },
        [this] { receiveFinishedCallback(); }, [this](uint16_t id) { grantExceededCallback(id); });
}

USBTunnelImpl::~USBTunnelImpl()
{
    // Its stop ends reception if that has not happened: every pending completion runs first.
    // Stopped before the pointer goes, as tasks on the work thread use it until then.
    bulkPipe_->stop();
    bulkPipe_.reset();
}

void USBTunnelImpl::stop()
{
    bulkPipe_->stop();
}

USBTunnelConnection* USBTunnelImpl::connection(uint16_t id)
{
    Connection* c = find(id);
    return c ? &c->tunnelConnection : nullptr;
}

std::shared_ptr<USBTunnelConnection> USBTunnelImpl::holdConnection(uint16_t id)
{
    auto it = connections_.find(id);
    if (it == connections_.end())
        return nullptr;
    return std::shared_ptr<USBTunnelConnection>(it->second, &it->second->tunnelConnection);
}

USBTunnelImpl::Connection* USBTunnelImpl::find(uint16_t id)
{
    auto it = connections_.find(id);
    return it == connections_.end() ? nullptr : it->second.get();
}

bool USBTunnelImpl::handleAsyncEntry(std::function<void()>&& body)
{
    if (isStopped_)
        return false;
    return bulkPipe_->queueOnWorkThread(std::move(body));
}

template <class C, class... Fail>
bool USBTunnelImpl::entry(C completion, std::function<void(C)> body, Fail... fail)
{
    auto holder = std::make_shared<C>(std::move(completion));
    std::shared_ptr<void> guard(nullptr, [holder, fail...](void*) { Run(*holder, fail...); });
    std::function<void()> task = [holder, guard, body = std::move(body)] {
        C c = std::move(*holder);
        *holder = nullptr;
        body(std::move(c));
    };
    if (handleAsyncEntry(std::move(task)))
        return true;
    *holder = nullptr; // refused: the completion never runs
    return false;
}

bool USBTunnelImpl::openTCPConnectionAsync(uint16_t id, uint16_t port, OpenCloseCompletion completion)
{
    return entry<OpenCloseCompletion>(
        std::move(completion),
        [this, id, port](OpenCloseCompletion c) {
            openImpl(
                id, [this, id, port](BulkPipe::Done sent) {
                    return bulkPipe_->openTCPConnectionAsync(id, port, std::move(sent));
                },
                std::move(c));
        },
        OperationResult::Failed, ConnectionError(0));
}

bool USBTunnelImpl::openTestConnectionAsync(uint16_t id, uint8_t testKind, uint64_t testValue1, uint64_t testValue2,
                                            OpenCloseCompletion completion)
{
    return entry<OpenCloseCompletion>(
        std::move(completion),
        [=](OpenCloseCompletion c) {
            openImpl(
                id, [=](BulkPipe::Done sent) {
                    return bulkPipe_->openTestConnectionAsync(id, testKind, testValue1, testValue2, std::move(sent));
                },
                std::move(c));
        },
        OperationResult::Failed, ConnectionError(0));
}

bool USBTunnelImpl::closeConnectionAsync(uint16_t id, OpenCloseCompletion completion)
{
    return entry<OpenCloseCompletion>(
        std::move(completion), [this, id](OpenCloseCompletion c) { closeConnectionAsyncImpl(id, std::move(c)); },
        OperationResult::Failed, ConnectionError(0));
}

bool USBTunnelImpl::writeAsync(uint16_t id, const char* data, uint64_t length, WriteCompletion completion)
{
    return entry<WriteCompletion>(
        std::move(completion),
        [this, id, data, length](WriteCompletion c) { writeAsyncImpl(id, data, length, std::move(c)); },
        OperationResult::Failed);
}

bool USBTunnelImpl::writeAsyncCopy(uint16_t id, std::vector<char> data, WriteCompletion completion)
{
    auto held = std::make_shared<std::vector<char>>(std::move(data));
    WriteCompletion wrapper = [held, completion = std::move(completion)](OperationResult r) {
        if (completion)
            completion(r);
    };
    return writeAsync(id, held->data(), held->size(), std::move(wrapper));
}

bool USBTunnelImpl::readAsync(uint16_t id, char* buffer, uint64_t length, ReadCompletion completion)
{
    return entry<ReadCompletion>(
        std::move(completion),
        [this, id, buffer, length](ReadCompletion c) { readAsyncImpl(id, buffer, length, std::move(c)); },
        OperationResult::Failed, uint64_t(0));
}

bool USBTunnelImpl::readAsyncCopy(uint16_t id, uint64_t length, ReadCopyCompletion completion)
{
    std::shared_ptr<std::vector<char>> held;
    try {
        held = std::make_shared<std::vector<char>>(size_t(length), 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    ReadCompletion wrapper = [held, completion = std::move(completion)](OperationResult r, uint64_t n) {
        held->resize(size_t(std::min<uint64_t>(n, held->size())));
        if (completion)
            completion(r, std::move(*held));
    };
    return readAsync(id, held->data(), held->size(), std::move(wrapper));
}

bool USBTunnelImpl::callOnWorkThread(std::function<void()> task)
{
    return handleAsyncEntry(std::move(task));
}

// ---- request bodies (work thread) ----

void USBTunnelImpl::openImpl(uint16_t id, const std::function<bool(BulkPipe::Done)>& send,
                             OpenCloseCompletion completion)
{
    if (isStopped_) {
        Run(completion, OperationResult::Failed, ConnectionError(0));
        return;
    }
    if (find(id)) {
        Run(completion, OperationResult::Rejected, ConnectionError(0));
        return;
    }
    auto& entry = connections_[id];
    entry.reset(new Connection());
    entry->openCloseCompletion = std::move(completion);
    const bool started = send([this, id](bool delivered) { callConnectionCompletionForConnectionStart(id, delivered); });
    if (!started) {
        OpenCloseCompletion c = std::move(entry->openCloseCompletion);
        connections_.erase(id);
        Run(c, OperationResult::Failed, ConnectionError(0));
    }
}

void USBTunnelImpl::callConnectionCompletionForConnectionStart(uint16_t id, bool sent)
{
    if (sent)
        return;
    if (Connection* c = find(id))
        Run(c->openCloseCompletion, OperationResult::Failed, ConnectionError(0));
}

void USBTunnelImpl::closeConnectionAsyncImpl(uint16_t id, OpenCloseCompletion completion)
{
    if (isStopped_) {
        Run(completion, OperationResult::Failed, ConnectionError(0));
        return;
    }
    Connection* c = find(id);
    if (!c || c->openCloseCompletion) {
        Run(completion, OperationResult::Rejected, ConnectionError(0));
        return;
    }
    c->state = Closing;
    c->openCloseCompletion = std::move(completion);
    if (!bulkPipe_->closeConnectionAsync(id, [this, id](bool delivered) {
            callConnectionCompletionForConnectionStart(id, delivered);
        })) {
        Run(c->openCloseCompletion, OperationResult::Failed, ConnectionError(0));
        return;
    }
    checkForReadCompletion(id); // bytes nobody waits for go now
}

void USBTunnelImpl::writeAsyncImpl(uint16_t id, const char* data, uint64_t length, WriteCompletion completion)
{
    if (isStopped_) {
        Run(completion, OperationResult::Failed);
        return;
    }
    Connection* c = find(id);
    if (!c || c->writeCompletion || c->state != Open) {
        Run(completion, OperationResult::Rejected);
        return;
    }
    c->writeCompletion = std::move(completion);
    c->writeSource = data;
    c->writeRemaining = length;
    c->writeInFlight = false;
    scheduleWriteFor(id);
}

bool USBTunnelImpl::scheduleWriteFor(uint16_t id)
{
    Connection* c = find(id);
    if (!c || c->writeInFlight || !c->writeCompletion)
        return false;
    USBTunnelConnection& tc = c->tunnelConnection;
    const uint64_t available = tc.availableSendBytes();
    if (available == 0)
        return true; // waits for tokens
    const uint64_t chunk = std::min({available, c->writeRemaining, kMaxChunk});
    uint64_t tokens = tc.takeRecvTokens();
    if (tokens > kMaxGrant) {
        tc.returnTokens(tokens - kMaxGrant);
        tokens = kMaxGrant;
    }
    uint16_t t = uint16_t(tokens);
    c->writeInFlight = bulkPipe_->writeDataAsync(id, c->writeSource, uint32_t(chunk), t,
                                                 [this, id, chunk](bool delivered) { chunkDone(id, chunk, delivered); });
    tc.returnTokens(t);
    if (c->writeInFlight) {
        tc.consumeSendBytes(chunk);
        return true;
    }
    Run(c->writeCompletion, OperationResult::Failed);
    return false;
}

void USBTunnelImpl::chunkDone(uint16_t id, uint64_t chunk, bool delivered)
{
    Connection* c = find(id);
    if (!c)
        return;
    c->writeInFlight = false;
    if (!delivered) {
        Run(c->writeCompletion, OperationResult::Failed);
        return;
    }
    c->writeSource += chunk;
    c->writeRemaining -= std::min(chunk, c->writeRemaining);
    if (c->writeRemaining == 0)
        Run(c->writeCompletion, OperationResult::Success);
    else
        scheduleWriteFor(id);
}

void USBTunnelImpl::readAsyncImpl(uint16_t id, char* buffer, uint64_t length, ReadCompletion completion)
{
    if (isStopped_) {
        Run(completion, OperationResult::Failed, uint64_t(0));
        return;
    }
    Connection* c = find(id);
    if (!c || c->readCompletion || c->state != Open) {
        Run(completion, OperationResult::Rejected, uint64_t(0));
        return;
    }
    c->readCompletion = std::move(completion);
    c->readTarget = buffer;
    c->readLength = length;
    checkForReadCompletion(id);
}

void USBTunnelImpl::checkForReadCompletion(uint16_t id)
{
    Connection* c = find(id);
    if (!c)
        return;
    if (c->readCompletion) {
        if (c->tunnelConnection.bufferValidSize() == 0)
            return;
        const uint64_t n = c->tunnelConnection.consumeRecvBytes(c->readTarget, c->readLength);
        sendTokens(id);
        Run(c->readCompletion, OperationResult::Success, n);
    } else if (c->state == Closing) {
        c->tunnelConnection.discardRecvBytes();
        sendTokens(id);
    }
}

void USBTunnelImpl::sendTokens(uint16_t id)
{
    Connection* c = find(id);
    if (!c || c->grantInFlight)
        return;
    USBTunnelConnection& tc = c->tunnelConnection;
    uint64_t tokens = tc.takeRecvTokens();
    if (tokens == 0)
        return;
    if (tokens > kMaxGrant) {
        tc.returnTokens(tokens - kMaxGrant);
        tokens = kMaxGrant;
    }
    const uint16_t t = uint16_t(tokens);
    c->grantInFlight = bulkPipe_->grantTokensAsync(id, t, [this, id, t](bool delivered) {
        Connection* e = find(id);
        if (!e)
            return;
        e->grantInFlight = false;
        if (!delivered)
            e->tunnelConnection.returnTokens(t);
        sendTokens(id);
    });
    if (!c->grantInFlight)
        tc.returnTokens(t);
}

// ---- bulk-pipe callbacks (work thread) ----

void USBTunnelImpl::tokenGrantCallback(uint16_t id, uint16_t tokens)
{
    Connection* c = find(id);
    if (!c)
        return;
    c->tunnelConnection.grantTokens(tokens);
    if (c->writeCompletion)
        scheduleWriteFor(id);
}

void USBTunnelImpl::connectionOpenedReceivedCallback(uint16_t id)
{
    Connection* c = find(id);
    if (!c || c->state != Opening)
        return; // a late or stray confirmation must not complete a close under way
    c->state = Open;
    sendTokens(id);
    Run(c->openCloseCompletion, OperationResult::Success, ConnectionError(0));
}

void USBTunnelImpl::connectionClosedReceivedCallback(uint16_t id, ConnectionError error)
{
    auto it = connections_.find(id);
    if (it == connections_.end())
        return;
    std::shared_ptr<Connection> c = std::move(it->second);
    connections_.erase(it);
    Run(c->writeCompletion, OperationResult::Closed);
    Run(c->readCompletion, OperationResult::Closed, uint64_t(0));
    Run(c->openCloseCompletion, OperationResult::Success, error);
    if (connectionClosedHandler_)
        connectionClosedHandler_(id);
}

void USBTunnelImpl::grantExceededCallback(uint16_t id)
{
    auto it = connections_.find(id);
    if (it == connections_.end())
        return;
    std::shared_ptr<Connection> c = std::move(it->second);
    connections_.erase(it);
    bulkPipe_->closeConnectionAsync(id, nullptr); // the device may stop sending; no answer awaited
    Run(c->writeCompletion, OperationResult::Failed);
    Run(c->readCompletion, OperationResult::Failed, uint64_t(0));
    Run(c->openCloseCompletion, OperationResult::Failed, ConnectionError(0));
    if (connectionClosedHandler_)
        connectionClosedHandler_(id);
}

void USBTunnelImpl::receiveFinishedCallback()
{
    isStopped_ = true;
    std::map<uint16_t, std::shared_ptr<Connection>> table;
    table.swap(connections_);
    for (auto& entry : table) {
        Connection& c = *entry.second;
        Run(c.readCompletion, OperationResult::Failed, uint64_t(0));
        Run(c.writeCompletion, OperationResult::Failed);
        Run(c.openCloseCompletion, OperationResult::Failed, ConnectionError(0));
        if (connectionClosedHandler_)
            connectionClosedHandler_(entry.first);
        entry.second.reset();
    }
    if (tunnelClosedHandler_)
        tunnelClosedHandler_();
}

// ---- synchronous forms ----

template <class R, class Start>
R USBTunnelImpl::makeSynchronous(R failure, Start start)
{
    if (bulkPipe_->isOnWorkThread())
        throw std::logic_error(kWorkThreadError);
    struct Waiter {
        std::mutex mutex;
        std::condition_variable changed;
        bool done = false;
        R result;
    };
    auto w = std::make_shared<Waiter>();
    w->result = failure;
    const bool queued = start([w](R r) {
        std::lock_guard<std::mutex> lock(w->mutex);
        w->result = std::move(r);
        w->done = true;
        w->changed.notify_all();
    });
    if (!queued)
        return failure;
    std::unique_lock<std::mutex> lock(w->mutex);
    if (!w->changed.wait_for(lock, kSynchronousTimeLimit, [&] { return w->done; }))
        return failure;
    return w->result;
}

std::pair<OperationResult, ConnectionError> USBTunnelImpl::openTCPConnection(uint16_t id, uint16_t port)
{
    using P = std::pair<OperationResult, ConnectionError>;
    return makeSynchronous<P>(P{OperationResult::Failed, 0}, [&](std::function<void(P)> done) {
        return openTCPConnectionAsync(id, port, [done](OperationResult r, ConnectionError e) { done(P{r, e}); });
    });
}

std::pair<OperationResult, ConnectionError> USBTunnelImpl::openTestConnection(uint16_t id, uint8_t testKind,
                                                                              uint64_t testValue1,
                                                                              uint64_t testValue2)
{
    using P = std::pair<OperationResult, ConnectionError>;
    return makeSynchronous<P>(P{OperationResult::Failed, 0}, [&](std::function<void(P)> done) {
        return openTestConnectionAsync(id, testKind, testValue1, testValue2,
                                       [done](OperationResult r, ConnectionError e) { done(P{r, e}); });
    });
}

std::pair<OperationResult, ConnectionError> USBTunnelImpl::closeConnection(uint16_t id)
{
    using P = std::pair<OperationResult, ConnectionError>;
    return makeSynchronous<P>(P{OperationResult::Failed, 0}, [&](std::function<void(P)> done) {
        return closeConnectionAsync(id, [done](OperationResult r, ConnectionError e) { done(P{r, e}); });
    });
}

OperationResult USBTunnelImpl::write(uint16_t id, const char* data, uint64_t length)
{
    // The tunnel keeps its own copy, so a wait that ends at the time limit frees nothing in use.
    std::vector<char> copy(data, data + length);
    return makeSynchronous<OperationResult>(OperationResult::Failed, [&](std::function<void(OperationResult)> done) {
        return writeAsyncCopy(id, std::move(copy), [done](OperationResult r) { done(r); });
    });
}

std::pair<OperationResult, uint64_t> USBTunnelImpl::read(uint16_t id, char* buffer, uint64_t length)
{
    using P = std::pair<OperationResult, std::vector<char>>;
    P got = makeSynchronous<P>(P{OperationResult::Failed, {}}, [&](std::function<void(P)> done) {
        return readAsyncCopy(id, length, [done](OperationResult r, std::vector<char> bytes) {
            done(P{r, std::move(bytes)});
        });
    });
    const uint64_t n = std::min<uint64_t>(got.second.size(), length);
    if (n)
        std::memcpy(buffer, got.second.data(), size_t(n));
    return {got.first, got.first == OperationResult::Success ? n : 0};
}

} // namespace USBTunnel
} // namespace Vyn
