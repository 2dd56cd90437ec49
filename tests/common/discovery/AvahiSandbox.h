// A private avahi-daemon for end-to-end tests: a D-Bus daemon on a socket in a temporary folder and
// avahi-daemon inside a network namespace of its own (one veth pair, 192.0.2.1), so that nothing
// is announced on, or read from, the machine's real interfaces. Services are announced with
// avahi-publish. The test process talks to the daemon through D-Bus only.
#pragma once

#include <unistd.h>

#include <string>
#include <sys/types.h>
#include <vector>

class AvahiSandbox {
public:
    AvahiSandbox() = default;
    ~AvahiSandbox();
    AvahiSandbox(const AvahiSandbox&) = delete;
    AvahiSandbox& operator=(const AvahiSandbox&) = delete;

    // Starts both daemons and points this process's D-Bus system bus at them (call before the
    // first DNS-SD request). False with the reason when that is not possible here.
    bool start(std::string* whyNot);

    // False where start() cannot succeed: the sandbox makes its network namespace and veth pair only
    // as root (not in a user namespace).
    // Elsewhere a failed start() is a fault of the daemons the set-up installs, and fails a test.
    static bool startableHere() { return ::geteuid() == 0; }

    // Announces a service; returns a handle for withdraw(), or -1.
    int publish(const std::string& name, const std::string& type, unsigned short port,
                const std::vector<std::string>& txt, std::string* whyNot = nullptr);
    void withdraw(int handle);

    const std::string& address() const { return m_address; }
    const std::string& hostName() const { return m_hostName; }

private:
    struct Child {
        pid_t pid = -1;
        int out = -1; // stdout and stderr
        std::string log;
    };
    bool spawn(Child& child, const std::vector<std::string>& args);
    // Reads the child's output until `needle` appears, it exits or the time is up.
    bool waitForOutput(Child& child, const std::string& needle, int timeoutMs);
    static void stop(Child& child);

    std::string m_dir;
    std::string m_address = "192.0.2.1";
    std::string m_hostName;
    Child m_dbus;
    Child m_avahi;
    std::vector<Child> m_publishers;
};
