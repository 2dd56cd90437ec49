// Helpers of the MIDI tests: a control-surface user that records what it is told, the fake MIDI
// back-end installed for the life of a test, and what the program logs or prints meanwhile.
#pragma once

#include "MidiSession.h"
#include "StderrCapture.h"
#include "VynMidiFake.h"

#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace miditest {

inline std::string hex(const std::vector<uint8_t>& m)
{
    std::string out;
    for (size_t i = 0; i < m.size(); ++i) {
        char b[4];
        std::snprintf(b, sizeof b, "%02X", m[i]);
        out += (i ? " " : "") + std::string(b);
    }
    return out;
}

inline std::vector<std::string> hex(const std::vector<std::vector<uint8_t>>& ms)
{
    std::vector<std::string> out;
    for (const auto& m : ms)
        out.push_back(hex(m));
    return out;
}

// Records "port:<name>", "connected"/"disconnected" and "fn:<fn>,<channel>,<value>".
class RecordingUser : public MidiControlSurfaceUser {
public:
    void setPortName(std::string name) override { add("port:" + name); }
    void onControlSurfaceConnection(bool connected) override { add(connected ? "connected" : "disconnected"); }
    void onControlSurfaceFn(MidiControlSurfaceFn fn, uint8_t channel, int16_t value) override
    {
        add("fn:" + std::to_string(fn) + "," + std::to_string(channel) + "," + std::to_string(value));
        if (echo)
            setControlSurfaceFn(fn, channel, value);
    }
    std::vector<std::string> events()
    {
        std::lock_guard<std::mutex> l(m);
        return seen;
    }
    std::vector<std::string> take()
    {
        std::lock_guard<std::mutex> l(m);
        std::vector<std::string> out;
        out.swap(seen);
        return out;
    }
    bool echo = false; // sends every decoded event back, as a binding does from the input thread

private:
    void add(const std::string& e)
    {
        std::lock_guard<std::mutex> l(m);
        seen.push_back(e);
    }
    std::mutex m;
    std::vector<std::string> seen;
};

// Appends the name of each state the binding is told of ("bound", "service lost", "service
// missing", "surface lost", "surface missing") to told, on the thread that tells it.
inline void recordStates(MidiControlSurfaceUser* user, std::vector<std::string>& told)
{
    const auto record = [&](auto signal, const char* name) {
        QObject::connect(user, signal, [&told, name] { told.push_back(name); });
    };
    record(&MidiControlSurfaceUser::controlSurfaceBound, "bound");
    record(&MidiControlSurfaceUser::midiServiceLost, "service lost");
    record(&MidiControlSurfaceUser::midiServiceMissing, "service missing");
    record(&MidiControlSurfaceUser::controlSurfaceLost, "surface lost");
    record(&MidiControlSurfaceUser::controlSurfaceMissing, "surface missing");
}

struct FakeMidi {
    FakeMidi() { vynmidi::setBackend(&fake); }
    ~FakeMidi() { vynmidi::setBackend(nullptr); }
    vynmidi::FakeBackend fake;
};

// What the program logs through Qt while it lives: "warning:TEXT", "info:TEXT".
class LogCapture {
public:
    LogCapture() { previous() = qInstallMessageHandler(&LogCapture::handle); }
    ~LogCapture()
    {
        qInstallMessageHandler(previous());
        std::lock_guard<std::mutex> l(mutex());
        lines().clear();
    }
    std::vector<std::string> take()
    {
        std::lock_guard<std::mutex> l(mutex());
        std::vector<std::string> out;
        out.swap(lines());
        return out;
    }

private:
    static std::vector<std::string>& lines()
    {
        static std::vector<std::string> l;
        return l;
    }
    static std::mutex& mutex()
    {
        static std::mutex m;
        return m;
    }
    static QtMessageHandler& previous()
    {
        static QtMessageHandler p = nullptr;
        return p;
    }
    static void handle(QtMsgType type, const QMessageLogContext&, const QString& text)
    {
        if (type != QtWarningMsg && type != QtInfoMsg)
            return;
        std::lock_guard<std::mutex> l(mutex());
        lines().push_back((type == QtWarningMsg ? "warning:" : "info:") + text.toStdString());
    }
};

// What the process writes to its standard error while it lives, up to take().
using testsupport::StderrCapture;

// The surface events a user was handed ("fn:..."), in order.
inline std::vector<std::string> movesOf(const std::vector<std::string>& events)
{
    std::vector<std::string> moves;
    for (const std::string& e : events)
        if (e.rfind("fn:", 0) == 0)
            moves.push_back(e);
    return moves;
}

} // namespace miditest
