/*
 * Keeps the list of announced switchers and finds their addresses in two steps, from service to
 * host name and from host name to address. Two browsers feed m_services; entries of the first must
 * carry the switcher class. Selecting a device, asking for one, or a change in the active device's
 * announcements leads to resolveIpAddressesInternal, whose requests go through onResolved to a
 * lookup and end in onResolveSuccess or onResolveError. Those two share m_resolvedAddresses, which
 * holds back repeated addresses and errors that come after a success. The slots that ask for
 * addresses do nothing towards it until startDiscovery has run.
 */
#include "BonjourSwitchersModel.h"

#include <QPointer>

#include <algorithm>

// The order matters: startDiscovery gives the first name to the class-filtered helper and the
// second to the unfiltered one.
const std::string BonjourSwitchersModel::m_bonjourServiceNames[2] = {"_corvane._tcp", "_switcher_ctrl._udp"};

namespace {

const char kUniqueIdKey[] = "unique id";
const char kClassKey[] = "class";
const char kSwitcherClass[] = "IxorSwitcher";

std::string uniqueIdOf(const BonjourInfo& info)
{
    return info.textValue(kUniqueIdKey);
}

QString toQString(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}

} // namespace

BonjourSwitchersModel::BonjourSwitchersModel(const BonjourSwitchersModelTimings& timings)
    : m_timings(timings)
{
    // The helpers emit on library threads, so these automatic connections queue the calls to the
    // model's thread. That is why m_services needs no lock.
    connect(&m_classFilteredHelper, &BonjourHelper::deviceArrived, this, &BonjourSwitchersModel::onDeviceArrivedLegacy);
    connect(&m_classFilteredHelper, &BonjourHelper::deviceRemoved, this, &BonjourSwitchersModel::onDeviceRemovedLegacy);
    connect(&m_helper, &BonjourHelper::deviceArrived, this, &BonjourSwitchersModel::onDeviceArrived);
    connect(&m_helper, &BonjourHelper::deviceRemoved, this, &BonjourSwitchersModel::onDeviceRemoved);
}

BonjourSwitchersModel::~BonjourSwitchersModel()
{
    // The requests outlive the model otherwise; their callbacks would find it gone anyway.
    for (const auto& weak : m_resolvers) {
        // A request that has already ended gives a null pointer here and needs no cancel.
        if (const auto request = weak.toStrongRef())
            request->cancel();
    }
    for (const auto& weak : m_lookups) {
        if (const auto request = weak.toStrongRef())
            request->cancel();
    }
}

void BonjourSwitchersModel::startDiscovery()
{
    m_classFilteredHelper.start(m_bonjourServiceNames[0], m_timings.pollIntervalMs);
    m_helper.start(m_bonjourServiceNames[1], m_timings.pollIntervalMs);
    // An active device chosen before this point is not resolved here; onDeviceArrived does it when
    // the device's announcement comes in.
    m_discoveryStarted = true;
}

void BonjourSwitchersModel::onDeviceArrivedLegacy(const BonjourInfo& info)
{
    if (info.textValue(kClassKey) == kSwitcherClass)
        onDeviceArrived(info);
}

void BonjourSwitchersModel::onDeviceRemovedLegacy(const BonjourInfo& info)
{
    if (info.textValue(kClassKey) == kSwitcherClass)
        onDeviceRemoved(info);
}

// Compares only id and name, so entries that differ in other details count as the same switcher.
bool BonjourSwitchersModel::deviceExists(const std::string& uniqueId, const std::string& name) const
{
    return std::any_of(m_services.begin(), m_services.end(), [&](const BonjourInfo& entry) {
        return entry.name == name && uniqueIdOf(entry) == uniqueId;
    });
}

void BonjourSwitchersModel::onDeviceArrived(const BonjourInfo& info)
{
    const std::string uniqueId = uniqueIdOf(info);
    // Must be asked before the entry is added, or the answer would be true every time. A switcher
    // announced by both services gets two entries but one deviceArrived.
    const bool seen = deviceExists(uniqueId, info.name);
    m_services.push_back(info);
    if (!seen)
        emit deviceArrived(toQString(uniqueId), toQString(info.name));
    // A further announcement may bring other addresses, so the active device's known ones are
    // declared void and all its entries are resolved afresh.
    if (!m_activeDevice.isEmpty() && m_activeDevice == toQString(uniqueId)) {
        emit ipAddressNotAvailableForActiveDevice();
        resolveIpAddressesInternal(uniqueId);
    }
}

void BonjourSwitchersModel::onDeviceRemoved(const BonjourInfo& info)
{
    m_services.remove_if([&](const BonjourInfo& entry) { return entry == info; });
    const std::string uniqueId = uniqueIdOf(info);
    // Asked after the removal, so the signal waits for the last entry: with two differing entries
    // of one switcher, the first removal is silent and the second emits.
    if (!deviceExists(uniqueId, info.name))
        emit deviceRemoved(toQString(uniqueId), toQString(info.name));
    if (!m_activeDevice.isEmpty() && m_activeDevice == toQString(uniqueId)) {
        emit ipAddressNotAvailableForActiveDevice();
        // Another announcement of the active device is still there, so its addresses can be looked
        // for again; otherwise it stays unavailable.
        if (deviceExists(uniqueId, info.name))
            resolveIpAddressesInternal(uniqueId);
    }
}

void BonjourSwitchersModel::pruneRequests()
{
    // Ended requests leave null weak pointers behind; dropping them before new ones are added
    // keeps the lists from growing with every resolution.
    m_resolvers.erase(std::remove_if(m_resolvers.begin(), m_resolvers.end(),
                                     [](const QWeakPointer<BonjourHelperResolver>& w) { return w.isNull(); }),
                      m_resolvers.end());
    m_lookups.erase(std::remove_if(m_lookups.begin(), m_lookups.end(),
                                   [](const QWeakPointer<BonjourHelperLookup>& w) { return w.isNull(); }),
                    m_lookups.end());
}

void BonjourSwitchersModel::resolveIpAddressesInternal(const std::string& uniqueId)
{
    pruneRequests();
    // Forgetting the old addresses lets onResolveSuccess announce them again and lets
    // onResolveError report a failure of this new attempt.
    m_resolvedAddresses.erase(uniqueId);
    bool started = false;
    // A copy: callbacks never run inside this loop, but the list may change before they do.
    const std::list<BonjourInfo> services = m_services;
    for (const BonjourInfo& entry : services) {
        if (uniqueIdOf(entry) != uniqueId)
            continue;
        // The callback may run after the model is gone; the QPointer is null by then and the
        // answer is dropped.
        QPointer<BonjourSwitchersModel> model(this);
        const auto request = BonjourHelperResolver::start(
            entry,
            [model, entry](int error, const std::string& hostName, unsigned short) {
                if (model)
                    model->onResolved(entry, error, hostName);
            },
            m_timings.resolveTimeoutMs);
        if (request) {
            // Stored as a weak pointer, so the list doesn't prolong the request's life.
            m_resolvers.push_back(request);
            started = true;
        }
    }
    // Reached when no entry has this id or no request could start. The error is then emitted
    // before this function returns, whereas errors of running requests come later from the event
    // loop.
    if (!started)
        onResolveError(uniqueId);
}

void BonjourSwitchersModel::onResolved(const BonjourInfo& entry, int error, const std::string& hostName)
{
    const std::string uniqueId = uniqueIdOf(entry);
    if (error != 0) {
        onResolveError(uniqueId);
        return;
    }
    // A resolve request may report more than once, and each success starts a lookup of its own.
    QPointer<BonjourSwitchersModel> model(this);
    const auto request = BonjourHelperLookup::start(
        hostName,
        [model, entry](int lookupError, const std::string& ipAddress) {
            if (!model)
                return;
            if (lookupError != 0)
                model->onResolveError(uniqueIdOf(entry));
            else
                model->onResolveSuccess(uniqueIdOf(entry), ipAddress);
        },
        m_timings.lookupTimeoutMs);
    // Without a running lookup no callback will ever come, so the failure is reported here.
    if (!request) {
        onResolveError(uniqueId);
        return;
    }
    pruneRequests();
    m_lookups.push_back(request);
}

void BonjourSwitchersModel::onResolveSuccess(const std::string& uniqueId, const std::string& ipAddress)
{
    // insert tells whether the address is new, so one found through two entries is emitted once.
    // The subscript creates the set on the first address.
    if (!m_resolvedAddresses[uniqueId].insert(ipAddress).second)
        return;
    const QString id = toQString(uniqueId);
    const QString address = toQString(ipAddress);
    emit ipAddressResolved(id, address);
    if (id == m_activeDevice)
        emit ipAddressResolvedForActiveDevice(address);
}

void BonjourSwitchersModel::onResolveError(const std::string& uniqueId)
{
    const auto it = m_resolvedAddresses.find(uniqueId);
    // One failing entry doesn't matter once another has delivered: if the first of two gives an
    // address and the second times out, no error is emitted.
    if (it != m_resolvedAddresses.end() && !it->second.empty())
        return;
    const QString id = toQString(uniqueId);
    emit ipAddressResolveError(id);
    if (id == m_activeDevice)
        emit ipAddressNotAvailableForActiveDevice();
}

void BonjourSwitchersModel::setActiveDevice(const QString& uniqueId)
{
    // Receivers are told to drop the old device's address before the new id takes effect. Setting
    // the same id again also passes through here and resolves it anew.
    if (!m_activeDevice.isEmpty())
        emit ipAddressNotAvailableForActiveDevice();
    m_activeDevice = uniqueId;
    // An empty id just clears the selection. Before discovery starts there are no entries, and
    // resolving would only produce an error.
    if (m_discoveryStarted && !uniqueId.isEmpty())
        resolveIpAddressesInternal(uniqueId.toStdString());
}

void BonjourSwitchersModel::resolveDeviceIpAddress(const QString& uniqueId)
{
    // A request refused here is silent: no error signal follows.
    if (!uniqueId.isEmpty() && m_discoveryStarted)
        resolveIpAddressesInternal(uniqueId.toStdString());
}
