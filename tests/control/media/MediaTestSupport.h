// Shared by the media engine's tests: outside tools run with argument lists, and a session with
// the simulated switcher whose media pool the tests use.
#pragma once

#include "COMPtr.h"
#include "OutsideTool.h"
#include "SimSession.h"
#include "VynSwitcherInterfaceIds.h"
#include "VynSwitcherMediaAPI.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include <memory>

namespace mediatest {

// Runs a tool to its end; a failure, saying why, when it cannot start, times out or exits non-zero.
inline ::testing::AssertionResult run(const QString& program, const QStringList& args, QByteArray* out = nullptr,
                                      QByteArray* err = nullptr)
{
    const outsidetool::Result r = outsidetool::run(program, args, outsidetool::within(60000));
    if (out)
        *out = r.out;
    if (err)
        *err = r.err;
    return outsidetool::ran(r);
}

// What the tool wrote, trimmed; why it failed, in angle brackets, when it did.
inline QString runText(const QString& program, const QStringList& args)
{
    const outsidetool::Result r = outsidetool::run(program, args, outsidetool::within(60000));
    return r ? QString::fromUtf8(r.out).trimmed() : QStringLiteral("<%1>").arg(QString::fromStdString(r.why));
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
