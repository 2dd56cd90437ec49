// Shared by the media engine's tests: outside tools run with argument lists, and a session with
// the simulated switcher whose media pool the tests use.
#pragma once

#include "COMPtr.h"
#include "SimSession.h"
#include "VynSwitcherInterfaceIds.h"
#include "VynSwitcherMediaAPI.h"

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>

namespace mediatest {

// Runs a tool to its end; false when it cannot start, times out or exits non-zero.
inline bool run(const QString& program, const QStringList& args, QByteArray* out = nullptr, QByteArray* err = nullptr)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForStarted(10000) || !p.waitForFinished(60000))
        return false;
    if (out)
        *out = p.readAllStandardOutput();
    if (err)
        *err = p.readAllStandardError();
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

inline QString runText(const QString& program, const QStringList& args)
{
    QByteArray out;
    return run(program, args, &out) ? QString::fromUtf8(out).trimmed() : QStringLiteral("<failed>");
}

inline QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// The simulator with stills and clips, the library connected, and its media pool.
class PoolSession : public testsupport::SimSession {
public:
    static sim::Topology topology(int stills = 4, int clips = 2)
    {
        sim::Topology t = sim::Topology::T0(4);
        t.stills = uint8_t(stills);
        t.clips = uint8_t(clips);
        t.mediaPlayers = 2;
        return t;
    }
    explicit PoolSession(const sim::Topology& t = topology()) : SimSession(t)
    {
        if (m_root)
            m_pool.queryFrom(m_root, IID_IVynSwitcherMediaPool);
    }
    ~PoolSession() { m_pool.reset(); }
    IVynSwitcherMediaPool* pool() const { return m_pool.get(); }

private:
    COMPtr<IVynSwitcherMediaPool> m_pool;
};

} // namespace mediatest
