#include "BonjourInfoQuery.h"

#include "DNSMessage.h"
#include "Timer.h"

#include <memory>

class BonjourInfoQueryPrivate {
public:
    explicit BonjourInfoQueryPrivate(BonjourInfoQuery* owner)
        : q(owner), query(new DNSQuery)
    {
        query->responseReceived.add([this](bool ok) { onDNSResponseReceived(ok); });
        timer.timeout.add([this] { onTimeout(); });
    }

    ~BonjourInfoQueryPrivate()
    {
        // The receive thread first (no reply handling afterwards), then the timer.
        query->stop();
        timer.stop();
        query.reset();
    }

    void onDNSResponseReceived(bool ok)
    {
        timer.stop();
        if (ok) {
            BonjourInfo fresh;
            fresh.name = query->getServiceName();
            query->getDomain(fresh.type, fresh.domain);
            fresh.interfaceIndex = 0;
            fresh.hostName = address;
            const DNSReplyToQuery& reply = query->reply();
            if (const char* text = reply.getAdditionalText())
                fresh.unpackTextRecord(text, static_cast<int>(reply.getAdditionalTextLength()));
            fresh.port = reply.getServicePort();
            info = std::move(fresh);
        }
        q->infoReceived.fire(ok);
    }

    void onTimeout() { q->infoReceived.fire(false); }

    BonjourInfoQuery* q;
    BonjourInfo info;
    std::unique_ptr<DNSQuery> query;
    std::string address;
    Timer timer;
};

BonjourInfoQuery::BonjourInfoQuery()
    : d(new BonjourInfoQueryPrivate(this))
{
}

BonjourInfoQuery::~BonjourInfoQuery()
{
    delete d;
}

bool BonjourInfoQuery::sendInfoQuery(const std::string& address, int timeoutMs, const std::string& serviceType)
{
    d->address = address;
    d->timer.start(timeoutMs);
    return d->query->sendPTRQuery(address, kPort, serviceType);
}

const BonjourInfo& BonjourInfoQuery::getBonjourInfo() const
{
    return d->info;
}
