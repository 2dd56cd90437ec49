#include "AvahiSandbox.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#ifndef IXOR_AVAHI_NETNS_HELPER
#error "IXOR_AVAHI_NETNS_HELPER must name the helper executable"
#endif

extern char** environ;

namespace {

std::string findProgram(const std::string& name)
{
    std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    path += ":/usr/sbin:/sbin:/usr/bin:/bin";
    size_t start = 0;
    while (start <= path.size()) {
        const size_t end = path.find(':', start);
        const std::string dir = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!dir.empty()) {
            const std::string candidate = dir + "/" + name;
            if (access(candidate.c_str(), X_OK) == 0)
                return candidate;
        }
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return {};
}

} // namespace

AvahiSandbox::~AvahiSandbox()
{
    for (auto& p : m_publishers)
        stop(p);
    stop(m_avahi);
    stop(m_dbus);
    if (!m_dir.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
        unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
    }
}

bool AvahiSandbox::spawn(Child& child, const std::vector<std::string>& args)
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    std::vector<std::string> copy = args;
    std::vector<char*> argv;
    for (auto& a : copy)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        return false;
    }
    fcntl(fds[0], F_SETFL, O_NONBLOCK);
    child.pid = pid;
    child.out = fds[0];
    return true;
}

bool AvahiSandbox::waitForOutput(Child& child, const std::string& needle, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (child.log.find(needle) != std::string::npos)
            return true;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0 || child.out < 0)
            return false;
        pollfd p{child.out, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left)) <= 0)
            continue;
        char buf[4096];
        const ssize_t n = read(child.out, buf, sizeof buf);
        if (n > 0) {
            child.log.append(buf, static_cast<size_t>(n));
        } else if (n == 0) {
            close(child.out); // the child has gone
            child.out = -1;
        }
    }
}

void AvahiSandbox::stop(Child& child)
{
    if (child.pid > 0) {
        kill(child.pid, SIGTERM);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        int status = 0;
        while (waitpid(child.pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                kill(child.pid, SIGKILL);
                waitpid(child.pid, &status, 0);
                break;
            }
            pollfd none{-1, 0, 0};
            poll(&none, 0, 10); // a short wait between checks of the child's exit
        }
        child.pid = -1;
    }
    if (child.out >= 0) {
        close(child.out);
        child.out = -1;
    }
}

bool AvahiSandbox::start(std::string* whyNot)
{
    auto reason = [&](const std::string& text) {
        if (whyNot)
            *whyNot = text;
        return false;
    };
    if (geteuid() != 0)
        return reason("a network namespace for avahi-daemon needs root");
    for (const char* program : {"dbus-daemon", "avahi-daemon", "avahi-publish", "ip"}) {
        if (findProgram(program).empty())
            return reason(std::string(program) + " is not installed");
    }
    const char* tmp = std::getenv("TMPDIR");
    std::string folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/ixor-avahi-XXXXXX";
    if (!mkdtemp(&folder[0]))
        return reason("no folder " + folder + ": " + std::strerror(errno));
    m_dir = folder;
    m_hostName = "ixortest" + std::to_string(getpid());
    const std::string bus = m_dir + "/bus";
    if (bus.size() >= sizeof(sockaddr_un::sun_path))
        return reason(bus + " is too long for the D-Bus daemon's socket address");
    {
        std::ofstream conf(m_dir + "/bus.conf");
        conf << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                "<busconfig>\n  <type>system</type>\n  <listen>unix:path="
             << bus
             << "</listen>\n  <auth>EXTERNAL</auth>\n  <policy context=\"default\">\n"
                "    <allow user=\"*\"/>\n    <allow own=\"*\"/>\n    <allow send_destination=\"*\"/>\n"
                "    <allow receive_sender=\"*\"/>\n  </policy>\n</busconfig>\n";
    }
    {
        std::ofstream conf(m_dir + "/avahi.conf");
        conf << "[server]\nhost-name=" << m_hostName
             << "\nuse-ipv4=yes\nuse-ipv6=no\nallow-interfaces=ixv0\nenable-dbus=yes\n"
                "ratelimit-interval-usec=0\n[wide-area]\nenable-wide-area=no\n"
                "[publish]\npublish-hinfo=no\npublish-workstation=no\n[reflector]\n[rlimits]\n";
    }
    if (!spawn(m_dbus, {IXOR_AVAHI_NETNS_HELPER, "run", findProgram("dbus-daemon"), "--config-file=" + m_dir + "/bus.conf",
                        "--nofork", "--print-address"}) ||
        !waitForOutput(m_dbus, "unix:path=", 5000))
        return reason("dbus-daemon did not start: " + m_dbus.log);
    setenv("DBUS_SYSTEM_BUS_ADDRESS", ("unix:path=" + bus).c_str(), 1);
    if (!spawn(m_avahi, {IXOR_AVAHI_NETNS_HELPER, "avahi", m_dir + "/avahi.conf"}) ||
        !waitForOutput(m_avahi, "Server startup complete", 10000))
        return reason("avahi-daemon did not start in a network namespace: " + m_avahi.log);
    return true;
}

int AvahiSandbox::publish(const std::string& name, const std::string& type, unsigned short port,
                          const std::vector<std::string>& txt, std::string* whyNot)
{
    Child child;
    std::vector<std::string> args = {IXOR_AVAHI_NETNS_HELPER, "run", findProgram("avahi-publish"), "-s", name, type,
                                     std::to_string(port)};
    args.insert(args.end(), txt.begin(), txt.end());
    if (!spawn(child, args) || !waitForOutput(child, "Established under name", 10000)) {
        if (whyNot)
            *whyNot = "avahi-publish failed: " + child.log;
        stop(child);
        return -1;
    }
    m_publishers.push_back(child);
    return static_cast<int>(m_publishers.size() - 1);
}

void AvahiSandbox::withdraw(int handle)
{
    if (handle >= 0 && static_cast<size_t>(handle) < m_publishers.size())
        stop(m_publishers[static_cast<size_t>(handle)]);
}
