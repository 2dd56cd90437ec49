/*
 * Follows streaming devices reported by Bonjour and mirrors the services of each into the
 * streaming catalogue. An arrival or update starts a resolve, a successful resolve starts a host
 * look-up, and a successful look-up leads to the import, so a device that fails either step
 * changes nothing. The device map remembers the names each import added, which is what the next
 * update or a removal takes out again. Running requests are held weakly and cancelled when the
 * model ends.
 */
#include "FerryLinkModel.h"

#include "BonjourHelper.h"
#include "StreamingSettings.h"

#include <QPointer>

#include <algorithm>
#include <cstdio>

bool FerryLinkModel::BonjourDeviceLess::operator()(const BonjourDevice& a, const BonjourDevice& b) const
{
    // Two reports mean the same device when name, type, domain and interface index all agree; one
    // service seen on two interfaces therefore has two entries.
    if (a.name != b.name)
        return a.name < b.name;
    if (a.type != b.type)
        return a.type < b.type;
    if (a.domain != b.domain)
        return a.domain < b.domain;
    return a.interfaceIndex < b.interfaceIndex;
}

FerryLinkModel::FerryLinkModel(Streaming::Settings& catalogue)
    : m_browser(std::make_unique<BonjourHelper>()), m_catalogue(catalogue)
{
    registerBonjourMetaTypes();
    connect(m_browser.get(), &BonjourHelper::deviceArrived, this, &FerryLinkModel::onDeviceArrived);
    connect(m_browser.get(), &BonjourHelper::deviceUpdated, this, &FerryLinkModel::onDeviceUpdated);
    connect(m_browser.get(), &BonjourHelper::deviceRemoved, this, &FerryLinkModel::onDeviceRemoved);
}

namespace {
template <typename T>
void keepRunning(std::vector<QWeakPointer<T>>& requests, const QSharedPointer<T>& added)
{
    // Finished requests are swept out whenever a new one comes, so the list does not grow with
    // every update a device sends.
    requests.erase(std::remove_if(requests.begin(), requests.end(), [](const QWeakPointer<T>& r) { return r.isNull(); }),
                   requests.end());
    if (added)
        requests.push_back(added);
}

template <typename T>
void cancelAll(std::vector<QWeakPointer<T>>& requests)
{
    for (const QWeakPointer<T>& weak : requests)
        if (const QSharedPointer<T> request = weak.toStrongRef())
            request->cancel();
    requests.clear();
}
} // namespace

FerryLinkModel::~FerryLinkModel()
{
    // The browser goes before the requests, so it is no longer there to report a device and start
    // another while they are cancelled.
    m_browser.reset();
    cancelAll(m_resolvers);
    cancelAll(m_lookups);
}

size_t FerryLinkModel::pendingRequests() const
{
    size_t n = 0;
    for (const auto& r : m_resolvers)
        n += r.isNull() ? 0 : 1;
    for (const auto& l : m_lookups)
        n += l.isNull() ? 0 : 1;
    return n;
}

void FerryLinkModel::startDiscovery(int pollIntervalMs) { m_browser->start(kServiceType, pollIntervalMs); }

void FerryLinkModel::onDeviceArrived(const BonjourInfo& info) { resolve(info); }

void FerryLinkModel::onDeviceUpdated(const BonjourInfo& info) { resolve(info); }

void FerryLinkModel::resolve(const BonjourInfo& info)
{
    // The callbacks can run after the model has gone; the guarded pointer is null then and they
    // return without touching it.
    QPointer<FerryLinkModel> self(this);
    const BonjourInfo kept = info;
    const auto resolver =
        BonjourHelperResolver::start(info, [self, kept](int error, const std::string& host, unsigned short) {
            if (error != 0 || !self)
                return;
            const auto lookup = BonjourHelperLookup::start(host, [self, kept](int lookupError, const std::string&) {
                if (lookupError != 0 || !self)
                    return;
                self->onBonjourDeviceResolved(kept);
            });
            keepRunning(self->m_lookups, lookup);
        });
    keepRunning(m_resolvers, resolver);
}

bool FerryLinkModel::joinText(const std::map<std::string, std::string>& txt, std::string& out)
{
    out.clear();
    for (unsigned long i = 0;; ++i) {
        char key[32];
        std::snprintf(key, sizeof key, "xml%02lu", i);
        auto it = txt.find(key);
        // A gap ends the text: with xml00 and xml02 but no xml01, the result is xml00 alone. No
        // pieces at all give an empty text and true.
        if (it == txt.end() || it->second.empty())
            return true;
        if (out.size() + it->second.size() > kMaxJoinedText) {
            out.clear();
            return false;
        }
        out += it->second;
    }
}

void FerryLinkModel::onBonjourDeviceResolved(const BonjourInfo& info)
{
    std::string text;
    const bool joined = joinText(info.text, text);
    const BonjourDevice device = info.device();
    auto entry = m_devices.find(device);
    // The old services go before the import and also when the new text is empty or too long, so
    // such a device ends with none.
    if (entry != m_devices.end())
        m_catalogue.removeDynamicServices(entry->second);
    std::vector<std::string> added;
    if (joined && !text.empty())
        m_catalogue.importFromString(text, Streaming::Settings::kImportFerryLinkDevice, &added);
    // The entry holds what was just added, possibly nothing: stale names could later remove
    // another device's service of the same name.
    if (entry != m_devices.end())
        entry->second = added;
    else if (!added.empty())
        m_devices.emplace(device, added);
}

void FerryLinkModel::onDeviceRemoved(const BonjourInfo& info)
{
    auto entry = m_devices.find(info.device());
    if (entry != m_devices.end()) {
        m_catalogue.removeDynamicServices(entry->second);
        // Gone from the catalogue: a later arrival must not remove these names again.
        entry->second.clear();
    }
}
