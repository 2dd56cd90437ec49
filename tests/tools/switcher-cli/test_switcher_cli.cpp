// ixor-switcher-cli run as a program: an address it cannot reach is named as not valid at once,
// nothing is sent and the exit status says so; a valid address, with or without its port, still
// connects to the simulated switcher.
#include "LoopbackSwitcher.h"

#include <QProcess>
#include <QString>

#include <gtest/gtest.h>

#include <string>

namespace {

struct ClientRun {
    int exitCode = -1;
    QString errors;
};

// Passes --seconds 0, so a client that connects prints its state and leaves at once. exitCode
// stays -1 when the program does not start within 10 s, is killed after 30 s or crashes, which
// matches neither the 0 nor the 2 the tests expect.
ClientRun runClient(const QString& address)
{
    QProcess p;
    p.start(QStringLiteral(IXOR_SWITCHER_CLI), {QStringLiteral("--seconds"), QStringLiteral("0"), address});
    ClientRun run;
    if (!p.waitForStarted(10000))
        return run;
    if (!p.waitForFinished(30000)) {
        p.kill();
        // kill() does not wait for the end; p goes out of scope on return, and a QProcess should
        // not be destroyed while its process still runs.
        p.waitForFinished();
        return run;
    }
    run.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    run.errors = QString::fromUtf8(p.readAllStandardError());
    return run;
}

struct InvalidCase {
    const char* name;
    std::string suffix; // after the switcher's own host ("" for none)
    bool withHost;      // false: the address is the suffix alone
    const char* reason;
};

class SwitcherCli : public ::testing::Test {
protected:
    // A fatal failure here makes GoogleTest skip the test body, so no client runs against a
    // switcher that did not come up. The fixture is built anew for every test, so one test's
    // datagrams cannot show up in another.
    void SetUp() override { ASSERT_TRUE(sw.ok()); }
    testsupport::LoopbackSwitcher sw{sim::Topology::Small()};
};

} // namespace

TEST_F(SwitcherCli, AnAddressItCannotReachIsNamedInvalidAndNothingIsSent)
{
    const InvalidCase cases[] = {
        {"port not a number", ":abc", true, "the port must be a number from 1 to 65535"},
        {"port too large", ":99999", true, "the port must be a number from 1 to 65535"},
        {"port zero", ":0", true, "the port must be a number from 1 to 65535"},
        {"port left empty", ":", true, "the port must be a number from 1 to 65535"},
        {"port with a sign", ":+9910", true, "the port must be a number from 1 to 65535"},
        {"two ports", ":9910:9910", true, "not an IPv6 address"},
        {"empty host", ":9910", false, "the host is missing"},
        {"IPv6 with port", "[::1]:9910", false, "not an IPv6 address"},
        {"IPv6 alone", "::1", false, "not an IPv6 address"},
        {"dotted number out of range", "127.0.0.256:9910", false, "the host must be an IPv4 address or a host name"},
        {"space in the host", "127.0.0.1 :9910", false, "the host must be an IPv4 address or a host name"},
    };
    for (const InvalidCase& c : cases) {
        SCOPED_TRACE(c.name);
        // With withHost the suffix follows the simulated switcher's own address, so the part after
        // the host is what gets rejected; otherwise the suffix is the whole argument, as in
        // ":9910".
        const std::string text = c.withHost ? sw.address() + c.suffix : c.suffix;
        const QString address = QString::fromStdString(text);
        const ClientRun run = runClient(address);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(run.errors.contains(QStringLiteral("ixor-switcher-cli: %1 is not a valid address: ").arg(address)))
            << run.errors.toStdString();
        EXPECT_TRUE(run.errors.contains(QString::fromLatin1(c.reason))) << run.errors.toStdString();
        EXPECT_FALSE(run.errors.contains(QStringLiteral("No response from switcher"))) << run.errors.toStdString();
    }
    // Checked once after the loop: a single datagram from one of the cases fails the test.
    EXPECT_TRUE(sw.sim().datagrams().empty());
}

TEST_F(SwitcherCli, AValidAddressConnectsWithOrWithoutItsPort)
{
    // The third form has a leading zero: :09910 still has to connect, and the message must repeat
    // the address as typed.
    for (const std::string& text : {sw.address() + ":9910", sw.address(), sw.address() + ":09910"}) {
        SCOPED_TRACE(text);
        const ClientRun run = runClient(QString::fromStdString(text));
        EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
        EXPECT_TRUE(run.errors.contains(QStringLiteral("ixor-switcher-cli: connected to %1").arg(QString::fromStdString(text))))
            << run.errors.toStdString();
    }
}
