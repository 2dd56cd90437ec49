// Test helpers: one application object, a recorder of every signal a wrapper declares, and
// waits on the main thread's event loop with deadlines.
#pragma once

#include "Waits.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaMethod>
#include <QMutex>
#include <QObject>
#include <QStringList>
#include <QThread>
#include <QTimer>
#include <QVariant>
#include <QVector>

#include <functional>
#include <string>
#include <vector>

// Lets tests compare emitted signals as plain text. SignalRecorder connects itself by method index
// to the signals of a sender, and its qt_metacall turns each delivery into a string through
// variantText. Signals emitted on another thread are queued, so they appear only once the
// recorder's thread runs its event loop, which is what the waits are for. The application object
// has to exist before signals are recorded, because each delivery asks it for the main thread.
inline void ensureApplication()
{
    if (!QCoreApplication::instance()) {
        // QCoreApplication keeps references to argc and argv, so they are static. The object is
        // never deleted, and the first calling thread becomes Qt's main thread.
        static int argc = 1;
        static char name[] = "test_control_api";
        static char* argv[] = {name, nullptr};
        new QCoreApplication(argc, argv);
    }
}

// Waits on the main thread's event loop (three seconds unless a case says otherwise).
inline bool waitUntil(const std::function<bool()>& done, int ms = 3000)
{
    return testsupport::waitUntil(done, ms);
}

inline QString variantText(const QVariant& v)
{
    // Tested outside the switch because this type id is only known at run time. {0.5, -3} becomes
    // "[0.5 -3]".
    if (v.userType() == qMetaTypeId<QVector<double>>()) {
        QStringList values;
        for (double d : v.value<QVector<double>>())
            values << QVariant(d).toString();
        return "[" + values.join(' ') + "]";
    }
    switch (v.userType()) {
    case QMetaType::Bool:
        return v.toBool() ? "true" : "false";
    // Eight-bit values are written as numbers, so 65 gives "65" and not a letter.
    case QMetaType::UChar:
    case QMetaType::Char:
    case QMetaType::SChar:
        return QString::number(v.toInt());
    default:
        return v.toString();
    }
}

// Records every signal that `sender`'s own classes declare, as "name(arg,arg)" text, connected
// with the default connection type (queued when emitted on another thread).
class SignalRecorder : public QObject {
public:
    explicit SignalRecorder(QObject* sender)
    {
        const QMetaObject* mo = sender->metaObject();
        // Starting past QObject's own methods leaves out destroyed and objectNameChanged, while
        // signals inherited from classes in between are kept.
        for (int i = QObject::staticMetaObject.methodCount(); i < mo->methodCount(); ++i) {
            const QMetaMethod m = mo->method(i);
            if (m.methodType() != QMetaMethod::Signal)
                continue;
            const int id = int(mSignals.size());
            mSignals.push_back(m);
            // The recorder has no meta-object of its own, so it claims indexes just past QObject's
            // methods. If QObject has N, the third signal is connected to N + 2.
            QMetaObject::connect(sender, i, this, QObject::staticMetaObject.methodCount() + id);
        }
    }

    int qt_metacall(QMetaObject::Call call, int id, void** args) override
    {
        // The base call handles QObject's own methods and subtracts their count, so N + 2 comes
        // back as 2, the position in `mSignals`.
        id = QObject::qt_metacall(call, id, args);
        if (id < 0 || call != QMetaObject::InvokeMetaMethod)
            return id;
        if (id < int(mSignals.size())) {
            const QMetaMethod& m = mSignals[size_t(id)];
            QStringList parts;
            for (int p = 0; p < m.parameterCount(); ++p) {
                // args[0] is the slot for a return value, so parameters start at 1. The variant
                // copies the value, which lives only for this call.
                const QVariant v(m.parameterType(p), args[p + 1]);
                parts << variantText(v);
            }
            QMutexLocker l(&mMutex);
            mEntries.push_back((QString::fromLatin1(m.name()) + "(" + parts.join(',') + ")").toStdString());
            // Once false it stays false; clear() empties the entries but does not reset it.
            mOnMainThread = mOnMainThread && QThread::currentThread() == QCoreApplication::instance()->thread();
        }
        return -1;
    }

    std::vector<std::string> entries() const
    {
        QMutexLocker l(&mMutex);
        return mEntries;
    }
    size_t size() const
    {
        QMutexLocker l(&mMutex);
        return mEntries.size();
    }
    void clear()
    {
        QMutexLocker l(&mMutex);
        mEntries.clear();
    }
    bool allOnMainThread() const
    {
        QMutexLocker l(&mMutex);
        return mOnMainThread;
    }
    bool waitForCount(size_t n, int ms = 3000)
    {
        // Satisfied by `n` or more entries, so an exact count needs a separate check of entries().
        return waitUntil([&] { return size() >= n; }, ms);
    }

private:
    std::vector<QMetaMethod> mSignals;
    mutable QMutex mMutex;
    std::vector<std::string> mEntries;
    bool mOnMainThread = true;
};
