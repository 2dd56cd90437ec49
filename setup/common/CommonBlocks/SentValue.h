#pragma once

// What a setter last asked the device to hold, until the device settles it: a report of that
// value, a refusal or missing answer, or any report after the device took it. A setter sends
// when the new value differs from this (with nothing outstanding, from the device's report), so
// an undo sent before the device has reported the edit still reaches the device.
//
// A control moved faster than the device answers (a slider held, a row clicked through) has one
// block on its way at a time: while it is unanswered only the newest value waits, and goes out
// once the answer is in. The device's value so never steps back to one the hand has left, and it
// ends on the hand's value about one answer after the hand stops. While a value asked for is not
// settled, a report of a value the setter sent meanwhile is kept from the control (an answer to
// an earlier ask never moves it back); a value it never sent (another utility's, or one the
// device chose instead) changed under the control and is shown. Once the ask settles the control
// hears of the device's value. The device's report of the value it took for the latest ask is
// kept as this client's own value: a put-back goes out only while the device holds it (or an ask
// is unsettled), never over a value another client set since.
#include "AbstractBlockProtocolClient.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

template <typename T>
class SentValue {
public:
    using SendStatus = AbstractBlockProtocolClient::SendStatus;

    // What an answer leaves to do.
    struct Answer {
        // It settles the latest value asked for (an older one changes nothing).
        bool settles = false;
        // The newest value asked for while the block was on its way: it goes out now.
        std::optional<T> next;
    };

    // Whether asking for value would change nothing: it is the newest value asked for, or, with
    // nothing asked for, what the device holds.
    bool unchanged(const T& value, const std::optional<T>& reported) const
    {
        if (m_held)
            return *m_held == value;
        if (m_sent)
            return *m_sent == value;
        return reported && *reported == value;
    }

    // With a block unanswered, value waits for its answer (asking again for the value on its way
    // drops what waits) and true is returned; false: nothing is unanswered, send value now.
    bool hold(const T& value)
    {
        if (!m_onItsWay)
            return false;
        if (*m_onItsWay == value)
            m_held.reset();
        else
            m_held = value;
        return true;
    }

    // A block asking for value goes out; the serial goes with its answer.
    uint64_t sent(const T& value)
    {
        m_sent = value;
        m_onItsWay = value;
        // A device that never reports leaves its asks here: the oldest go.
        if (m_sentMeanwhile.size() >= kSentKept)
            m_sentMeanwhile.erase(m_sentMeanwhile.begin());
        m_sentMeanwhile.push_back(value);
        m_held.reset();
        m_taken = false;
        return ++m_serial;
    }

    // The answer to the block of serial. A value held meanwhile goes out after an ACK or a NAK;
    // a missing answer (the connection is gone) or a withdrawn block drops it with the rest.
    Answer answered(uint64_t serial, SendStatus status)
    {
        Answer answer;
        if (serial != m_serial || !m_onItsWay)
            return answer;
        m_onItsWay.reset();
        if (m_held && (status == AbstractBlockProtocolClient::Ack || status == AbstractBlockProtocolClient::Nak)) {
            answer.next = std::move(m_held);
            m_held.reset();
            return answer;
        }
        m_held.reset();
        if (!m_sent)
            return answer;
        answer.settles = true;
        if (status == AbstractBlockProtocolClient::Ack) {
            m_taken = true;
        } else {
            m_sent.reset();
            m_sentMeanwhile.clear();
            m_unshown = false; // the failure puts the device's value on show
        }
        return answer;
    }

    // A report of the device's value; changed: it differs from the one reported before. Returns
    // whether the control should hear of it now: not when it answers an earlier ask while a value
    // asked for is unsettled; otherwise when it changed, or a report was kept from the control.
    bool reported(const T& value, bool changed)
    {
        // Reports come in the order of the asks: those before the one answered are past.
        const auto answered = std::find(m_sentMeanwhile.begin(), m_sentMeanwhile.end(), value);
        const bool answersAnAsk = answered != m_sentMeanwhile.end();
        if (answersAnAsk)
            m_sentMeanwhile.erase(m_sentMeanwhile.begin(), answered + 1);
        if (m_sent && (m_taken || *m_sent == value)) {
            m_sent.reset();
            m_own = value;
        }
        if (asking() && answersAnAsk) {
            m_unshown = m_unshown || changed;
            return false;
        }
        if (!asking())
            m_sentMeanwhile.clear();
        const bool tell = changed || m_unshown;
        m_unshown = false;
        return tell;
    }

    // A value asked for that the device has not settled.
    bool asking() const { return m_sent.has_value() || m_held.has_value(); }

    // Whether the device holds what this client last asked for, as far as it can tell: an ask is
    // unsettled (its block, or the one it waits behind, goes out or is answered still), or the
    // device reports the value it took for the latest ask it settled. False when another client
    // set a value since, or nothing was taken.
    bool holdsOwn(const std::optional<T>& reported) const
    {
        if (asking() || m_onItsWay)
            return true;
        return m_own && reported && *reported == *m_own;
    }

    // A new connection: only its reports count (what the device took for this client stays known).
    void forget()
    {
        m_sent.reset();
        m_onItsWay.reset();
        m_held.reset();
        m_sentMeanwhile.clear();
        m_unshown = false;
    }

    // Asks for value through client with the block make(value) builds: sent at once, or held
    // while a block of this value is unanswered and sent once it is answered. failed(status)
    // runs when the device refuses the latest value asked for or leaves it unanswered, with
    // nothing newer waiting: its control shows the device's value again. Nothing runs once alive
    // has gone. The caller has checked unchanged().
    template <typename Make, typename Failed>
    void ask(const std::shared_ptr<AbstractBlockProtocolClient>& client, const T& value, Make make, Failed failed,
             std::weak_ptr<void> alive)
    {
        if (hold(value))
            return;
        const uint64_t serial = sent(value);
        if (!client) {
            answered(serial, AbstractBlockProtocolClient::Timeout);
            return;
        }
        // The client holds the result function: a weak reference, or the two would keep each other.
        std::weak_ptr<AbstractBlockProtocolClient> weakClient = client;
        client->sendBlockReportingResult(make(value), [this, weakClient, serial, make, failed, alive](SendStatus status) {
            if (!alive.lock())
                return;
            Answer answer = answered(serial, status);
            if (answer.next)
                ask(weakClient.lock(), *answer.next, make, failed, alive);
            else if (answer.settles && status != AbstractBlockProtocolClient::Ack)
                failed(status);
        });
    }

private:
    static constexpr size_t kSentKept = 64;

    std::optional<T> m_sent;     // the latest value asked for, until settled
    std::optional<T> m_onItsWay; // the value of the block handed over and not yet answered
    std::optional<T> m_held;     // the newest value asked for while that block is unanswered
    bool m_taken = false;        // the device took m_sent
    std::vector<T> m_sentMeanwhile; // the values sent since the ask began whose reports may come
    bool m_unshown = false;      // a report was kept from the control meanwhile
    std::optional<T> m_own;      // the device's report of the value it took for the latest settled ask
    uint64_t m_serial = 0;
};
