/*
 * Connects to a switcher on a worker thread, either at a fixed address or, when a unique id is
 * given, at the addresses the Bonjour model resolves for it. startConnect() and the model's
 * signals set the target under m_mutex; run() takes one candidate at a time, tries it with the
 * lock free, and repeats until it connects, is cancelled or ends on a failure it reports by
 * signal. A lost connection cancels the running pass, drops the switcher and starts a new pass. A
 * discovery object has to be set first, or a pass ends without an attempt.
 */
#include "SwitcherConnectThread.h"

#include "BonjourSwitchersModel.h"
#include "VynAPIBinding.h"
#include "VynCommonQt.h"

#include <QMutexLocker>

#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;

} // namespace

const QString SwitcherConnectThread::kDummyConnectionIpAddress = QStringLiteral("0.0.0.0");

SwitcherConnectThread::SwitcherConnectThread(std::shared_ptr<BonjourSwitchersModel> model,
                                             const SwitcherConnectTimings& timings)
    : m_model(std::move(model)), m_timings(timings)
{
    connect(&m_switcher, &APISwitcher::disconnected, this, &SwitcherConnectThread::onDisconnect);
    connect(this, &QThread::finished, this, &SwitcherConnectThread::onFinished, Qt::QueuedConnection);
    if (m_model) {
        // run() emits this while it holds m_mutex; queued, the model's work happens later on the
        // model's own thread and not inside that lock.
        connect(this, &SwitcherConnectThread::cannotConnectViaBonjourName, m_model.get(),
                &BonjourSwitchersModel::resolveDeviceIpAddress, Qt::QueuedConnection);
        connect(m_model.get(), &BonjourSwitchersModel::ipAddressResolvedForActiveDevice, this,
                &SwitcherConnectThread::onIpAddressResolvedForActiveDevice);
        connect(m_model.get(), &BonjourSwitchersModel::ipAddressNotAvailableForActiveDevice, this,
                &SwitcherConnectThread::onIpAddressNotAvailableForActiveDevice);
    }
}

SwitcherConnectThread::~SwitcherConnectThread()
{
    // The pass must have ended before anything is released, because run() uses m_discovery without
    // a lock.
    setCancel(true);
    wait();
    releaseSwitcher();
    if (m_discovery)
        m_discovery->Release();
}

bool SwitcherConnectThread::initSwitcherAPI()
{
    setDiscovery(CreateVynSwitcherDiscoveryInstance());
    return m_discovery != nullptr;
}

void SwitcherConnectThread::setDiscovery(IVynSwitcherDiscovery* discovery)
{
    if (m_discovery)
        m_discovery->Release();
    // Takes over the caller's reference without adding one. Replace it only while no pass is
    // running.
    m_discovery = discovery;
}

bool SwitcherConnectThread::hasDiscovery() const { return m_discovery != nullptr; }

void SwitcherConnectThread::setCancel(bool cancel)
{
    {
        // Changing the flag under the sleep mutex keeps a sleeper from missing the wake-up between
        // its check of the flag and its wait.
        std::lock_guard<std::mutex> lock(m_sleepMutex);
        m_cancel.exchange(cancel);
    }
    if (cancel)
        m_sleepWake.notify_all();
}

void SwitcherConnectThread::startConnect(const QString& address, const QString& uniqueId)
{
    setCancel(false);
    {
        QMutexLocker lock(&m_mutex);
        m_address = address;
        m_uniqueId = uniqueId;
        // Addresses already known become candidates again for the new target.
        for (auto& entry : m_ipAddresses)
            entry.second = kNotTried;
        // start() does nothing while a pass is running, so the new number is what lets
        // onFinished() see a target that pass never took up.
        ++m_targetGeneration;
    }
    start();
}

IVynSwitcher* SwitcherConnectThread::getSwitcher()
{
    QMutexLocker lock(&m_mutex);
    IVynSwitcher* s = m_switcher.getInterface();
    // The reference is added under the lock, before another thread can drop the switcher; the
    // caller must release it. Null when none is bound.
    if (s)
        s->AddRef();
    return s;
}

void SwitcherConnectThread::releaseSwitcher()
{
    QMutexLocker lock(&m_mutex);
    releaseSwitcherLocked();
}

void SwitcherConnectThread::releaseSwitcherLocked() { m_switcher.setInterface(nullptr); }

bool SwitcherConnectThread::hasUntriedAddressLocked() const
{
    for (const auto& entry : m_ipAddresses)
        if (entry.second == kNotTried)
            return true;
    return false;
}

bool SwitcherConnectThread::hasMoreIpAddressesToTry() const
{
    QMutexLocker lock(&m_mutex);
    return m_address.isEmpty() && hasUntriedAddressLocked();
}

void SwitcherConnectThread::onIpAddressResolvedForActiveDevice(const QString& ip)
{
    QMutexLocker lock(&m_mutex);
    m_ipAddresses.emplace(ip, kNotTried); // an address already known keeps its status
}

void SwitcherConnectThread::onIpAddressNotAvailableForActiveDevice()
{
    QMutexLocker lock(&m_mutex);
    m_ipAddresses.clear();
}

void SwitcherConnectThread::onDisconnect()
{
    setCancel(true);
    // A pass still inside the library ends after its attempt; the rest follows on finished().
    if (!wait(static_cast<unsigned long>(m_timings.disconnectWaitMs))) {
        m_disconnectPending = true;
        return;
    }
    finishDisconnect();
}

void SwitcherConnectThread::finishDisconnect()
{
    m_disconnectPending = false;
    // Released before the signal, so a listener that calls getSwitcher() gets null and not the
    // lost switcher.
    releaseSwitcher();
    emit disconnected();
    m_connectionDialog = false;
    setCancel(false);
    start();
}

void SwitcherConnectThread::onFinished()
{
    // A finished() queued by the previous pass can arrive after finishDisconnect() has already
    // started the next one.
    if (isRunning())
        return;
    if (m_disconnectPending) {
        finishDisconnect();
        return;
    }
    // A target that arrived as a pass was ending without a connection gets its own pass.
    bool unseenTarget;
    {
        QMutexLocker lock(&m_mutex);
        // If the last attempt noted generation 4 and startConnect() has since made it 5, the new
        // target still needs a pass.
        unseenTarget = m_generationUsed != m_targetGeneration && !m_switcher.isBound();
    }
    if (unseenTarget && !m_cancel)
        start();
}

bool SwitcherConnectThread::sleepUnlessCancelled(int ms)
{
    std::unique_lock<std::mutex> lock(m_sleepMutex);
    // True means cancelled, at once if the flag was already set; false means the full time went
    // by.
    return m_sleepWake.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_cancel.load(); });
}

void SwitcherConnectThread::run()
{
    Clock::time_point t0 = Clock::now();
    bool byId;
    {
        QMutexLocker lock(&m_mutex);
        byId = !m_uniqueId.isEmpty();
    }
    int pause = 0;
    const auto passDeadline = std::chrono::milliseconds(m_timings.passDeadlineMs);

    for (;;) {
        // 1. A new pass step: deadline and pause.
        const Clock::time_point deadline = t0 + passDeadline;
        if (pause > 0 && sleepUnlessCancelled(pause))
            return;

        QString candidate;
        bool waitForResolution = false;
        Clock::time_point noted;
        for (;;) {
            // 2. Attempt.
            noted = Clock::now();
            QMutexLocker lock(&m_mutex);
            releaseSwitcherLocked();
            // Noted under the same lock as the candidate is read, so the number matches the target
            // being tried.
            m_generationUsed = m_targetGeneration;
            if (!m_discovery)
                return;
            // 3. Candidate.
            if (!byId) {
                candidate = m_address;
                break;
            }
            auto untried = m_ipAddresses.begin();
            while (untried != m_ipAddresses.end() && untried->second != kNotTried)
                ++untried;
            if (untried != m_ipAddresses.end()) {
                // Marked before the attempt, so an address that fails is not picked again until
                // startConnect() resets it or it is resolved anew.
                untried->second = kTried;
                candidate = untried->first;
                break;
            }
            // Cancellation leaves by this way too and ends the pass in the wait below. The const
            // deadline keeps its old value while t0 moves on: with a 5000 ms limit and a look at
            // 5100, the later check still sees 5100 past 5000, and the next step's deadline is
            // 10100.
            if (deadline < noted || m_cancel) {
                m_ipAddresses.clear();
                t0 = noted;
                emit cannotConnectViaBonjourName(m_uniqueId); // queued to the model
                candidate = kDummyConnectionIpAddress;
                waitForResolution = true;
                break;
            }
            // The slots that add addresses need this mutex, so sleeping with it held would keep
            // out the very address awaited.
            lock.unlock();
            sleepUnlessCancelled(m_timings.addressPollMs);
        }

        // 4. Connect (the mutex is free).
        IVynSwitcher* switcher = nullptr;
        uint32_t failureReason = 0;
        if (waitForResolution) {
            // In place of an attempt at "0.0.0.0", which would reach this very host: give the model
            // one attempt's length to resolve again, then go on as after an unanswered attempt.
            const Clock::time_point until = Clock::now() + std::chrono::milliseconds(m_timings.reresolveWaitMs);
            while (Clock::now() < until) {
                if (m_cancel)
                    return;
                {
                    QMutexLocker lock(&m_mutex);
                    if (hasUntriedAddressLocked())
                        break;
                }
                sleepUnlessCancelled(m_timings.addressPollMs);
            }
            failureReason = VynFourCC("cfnr");
        } else {
            AdaptableString address(candidate);
            // With m_mutex held here, getSwitcher(), startConnect() and the address slots would
            // block until the attempt returned.
            m_discovery->ConnectTo(address, &switcher, &failureReason);
            if (!switcher)
                m_failing = true;
        }
        {
            QMutexLocker lock(&m_mutex);
            m_switcher.setInterface(switcher);
        }
        if (switcher)
            switcher->Release();

        // 5. Cancelled.
        if (m_cancel)
            return;

        // 6. Connected.
        bool bound;
        {
            QMutexLocker lock(&m_mutex);
            bound = m_switcher.isBound();
        }
        if (bound) {
            // Arms the deprecated notice again, which is shown once and then held back until
            // another connection succeeds.
            m_deprecated = true;
            // The library said the failure once as it began; its end is said here, once.
            if (m_failing.exchange(false))
                qInfo("ixor-control: the switcher answers again (%s)",
                      candidate.isEmpty() ? "USB" : qUtf8Printable(candidate));
            emit connected();
            return;
        }

        // 7. Failed.
        pause = m_timings.retryPauseMs;
        switch (failureReason) {
        case VynFourCC("cfif"):
        case VynFourCC("cfcd"):
            pause = m_timings.firmwarePauseMs;
            // Shown once and ends the pass; with the flag down, the same failure only retries
            // after the longer pause.
            if (m_oldFirmware) {
                emit displayOldFirmware();
                m_oldFirmware = false;
                m_connectionDialog = false;
                return;
            }
            break;
        case VynFourCC("cfd0"):
            pause = m_timings.firmwarePauseMs;
            if (m_deprecated) {
                emit displayDeprecatedSwitcher(QStringLiteral("7.3"));
                m_deprecated = false;
                return;
            }
            break;
        case VynFourCC("cfnr"): {
            if (!m_connectionDialog)
                break;
            // A fixed address has no alternatives, so its first unanswered attempt ends the pass
            // with the dialog.
            if (!byId) {
                m_connectionDialog = false;
                emit displayConnectionDialog();
                return;
            }
            // By id, attempts go on quietly until one begins past the deadline.
            if (!(deadline < noted))
                break;
            bool giveUp;
            {
                QMutexLocker lock(&m_mutex);
                // An address resolved during the wait above is still untried and keeps the pass
                // going.
                giveUp = !m_address.isEmpty() || !hasUntriedAddressLocked();
            }
            if (giveUp) {
                m_connectionDialog = false;
                emit displayConnectionDialog();
                return;
            }
            break;
        }
        // Not tied to m_connectionDialog, so this failure shows the dialog even in the pass that
        // follows a disconnection.
        case VynFourCC("cfss"):
            emit displayConnectionDialog();
            return;
        default:
            break;
        }
    }
}
