#pragma once

// What a setter last asked the device to hold, until the device settles it: a report of that
// value, a refusal or missing answer, or any report after the device took it. A setter sends
// when the new value differs from this (with nothing outstanding, from the device's report), so
// an undo sent before the device has reported the edit still reaches the device.
#include "AbstractBlockProtocolClient.h"

#include <cstdint>
#include <optional>

template <typename T>
class SentValue {
public:
    // Whether sending value would change nothing: the device holds it, or was last asked for it.
    bool unchanged(const T& value, const std::optional<T>& reported) const
    {
        if (m_sent)
            return *m_sent == value;
        return reported && *reported == value;
    }

    // A block asking for value goes out; the serial goes with its answer.
    uint64_t sent(const T& value)
    {
        m_sent = value;
        m_taken = false;
        return ++m_serial;
    }

    // Whether the answer settles the latest value asked for (an older one changes nothing).
    bool answered(uint64_t serial, AbstractBlockProtocolClient::SendStatus status)
    {
        if (serial != m_serial || !m_sent)
            return false;
        if (status == AbstractBlockProtocolClient::Ack)
            m_taken = true;
        else
            m_sent.reset();
        return true;
    }

    void reported(const T& value)
    {
        if (m_sent && (m_taken || *m_sent == value))
            m_sent.reset();
    }

    // A new connection: only its reports count.
    void forget() { m_sent.reset(); }

private:
    std::optional<T> m_sent;
    bool m_taken = false;
    uint64_t m_serial = 0;
};
