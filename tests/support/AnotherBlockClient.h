// Another client of a simulated block-protocol device (a second utility, the control program): a
// connection of its own that sets one key of a block and waits for the device's answer. The
// device reports the change to every client, the card under test among them. Header-only.
#pragma once

#include "Block.h"
#include "Waits.h"

#include <QByteArray>
#include <QHostAddress>
#include <QTcpSocket>

#include <string>

namespace testsupport {

// True once the device answered the change with an ACK; false (and why) otherwise.
inline bool setAsAnotherClient(uint32_t address, uint16_t port, const std::string& block, const std::string& key,
                               const std::string& value, std::string* why = nullptr, int deadlineMs = 10000)
{
    auto fail = [why](const std::string& reason) {
        if (why)
            *why = reason;
        return false;
    };
    QTcpSocket socket;
    socket.connectToHost(QHostAddress(address), port);
    if (!waitUntil([&] { return socket.state() == QAbstractSocket::ConnectedState
                                || socket.state() == QAbstractSocket::UnconnectedState; }, deadlineMs)
        || socket.state() != QAbstractSocket::ConnectedState)
        return fail("no connection: " + socket.errorString().toStdString());
    BlockProtocol::Block change(block);
    change.addKeyValue(key, value);
    const BlockProtocol::ByteVector bytes = BlockProtocol::BlockEncoder::encode(change);
    socket.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
    // The device's preamble and state come first; its answer to the change is a line of its own.
    QByteArray heard;
    auto answered = [&] {
        heard += socket.readAll();
        return heard.startsWith("ACK\n") || heard.startsWith("NAK\n") || heard.contains("\nACK\n")
            || heard.contains("\nNAK\n") || socket.state() != QAbstractSocket::ConnectedState;
    };
    if (!waitUntil(answered, deadlineMs))
        return fail("no answer to the change");
    if (heard.startsWith("ACK\n") || heard.contains("\nACK\n"))
        return true;
    return fail(heard.contains("NAK\n") ? "the device refused the change" : "the connection ended unanswered");
}

} // namespace testsupport
