// Shared by the transfer queue tests: the application object, a private transfer cache folder,
// image and audio files made on the spot, and a journal of every signal of the transfers and the
// queue, with the rules every accepted transfer must keep.
#pragma once

#include "MediaTransferQueue.h"
#include "CacheEndsWithTheTests.h"
#include "TestFolder.h"
#include "TransferCache.h"
#include "Waits.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QMap>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <cmath>
#include <mutex>

namespace queuetest {

// Builds a single offscreen application, writes small deterministic media files and turns transfer
// signals into text that a test can compare. app() sets its environment variables before it
// constructs the application, and only the first call's name is used. A test names a transfer with
// watch(), connects watchQueued(), then queues it. From then on handlers, mostly run on the
// emitting thread, look up the name by transfer pointer, update per-name state under one mutex and
// note faults where the order is broken.
inline QCoreApplication& app(const char* name)
{
    static const testsupport::ProgramFolder cache("cache");
    // Static because Qt keeps references to argc and argv for as long as the application lives.
    static int argc = 1;
    static char* argv[] = {const_cast<char*>(name), nullptr};
    static QCoreApplication* a = [] {
        qputenv("IXOR_TRANSFER_CACHE_DIR", (cache.path() + "/cache").toUtf8());
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QGuiApplication(argc, argv);
    }();
    return *a;
}

// A picture file of w x h, each file a different colour.
inline QString writePng(const QString& dir, const QString& name, int w = 64, int h = 36, int seed = 0)
{
    QImage image(w, h, QImage::Format_ARGB32);
    // The masks wrap each channel into 0 to 255: seed 0 gives (0, 30, 200), seed 1 gives (40, 120,
    // 210).
    image.fill(qRgba((seed * 40) & 255, (seed * 90 + 30) & 255, (seed * 10 + 200) & 255, 255));
    // The white diagonal shifts with the seed, and the modulo keeps y inside the image: with h 36
    // and seed 0, x 40 lands on row 4.
    for (int x = 0; x < w; ++x)
        image.setPixel(x, (x + seed) % h, qRgba(255, 255, 255, 255));
    const QString path = dir + "/" + name;
    image.save(path, "PNG");
    return path;
}

inline QString writeBytes(const QString& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir + "/" + name;
    // The file closes when f goes out of scope, so the bytes are flushed before the caller uses
    // the path.
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(bytes);
    return path;
}

// A 16-bit stereo PCM WAV of `seconds` at `rate` with a quiet tone.
inline QByteArray wavBytes(double seconds, int rate = 48000)
{
    const quint32 frames = quint32(std::lround(seconds * rate));
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    s.setByteOrder(QDataStream::LittleEndian);
    // Two channels of two bytes make 4 bytes a frame: one second at 48000 is 192000 data bytes,
    // and the RIFF size becomes 192036.
    const quint32 data = frames * 4;
    // writeRawData writes just the tag; operator<< on a C string would put a length in front and
    // break the header.
    s.writeRawData("RIFF", 4);
    s << quint32(36 + data);
    s.writeRawData("WAVEfmt ", 8);
    s << quint32(16) << quint16(1) << quint16(2) << quint32(rate) << quint32(rate * 4) << quint16(4) << quint16(16);
    s.writeRawData("data", 4);
    s << data;
    for (quint32 i = 0; i < frames; ++i) {
        // The phase step is per frame, so the pitch follows the rate: about 382 Hz at 48000.
        const qint16 v = qint16(3000 * std::sin(i * 0.05));
        s << v << v;
    }
    return out;
}

// Every signal of the transfers it watches and of the queue, as text, in order, from any thread.
class Journal : public QObject {
public:
    explicit Journal(TransferQueue* q)
    {
        connect(q, &TransferQueue::allTransfersCancelled, this, [this] { add("allTransfersCancelled"); },
                Qt::DirectConnection);
        connect(q, &TransferQueue::clipTransfersCancelled, this, [this] { add("clipTransfersCancelled"); },
                Qt::DirectConnection);
        // These two use the default connection: a signal emitted on another thread waits for this
        // object's event loop, so its line can come later than the directly connected ones.
        connect(q, &TransferQueue::stillUploadingChanged, this, [this](int i) { add(QString("stillUploading %1").arg(i)); });
        connect(q, &TransferQueue::clipUploadingChanged, this, [this](int i) { add(QString("clipUploading %1").arg(i)); });
    }

    QString watch(const QSharedPointer<StillTransfer>& t, const QString& name)
    {
        // The pointer serves only as a map key, and capturing it instead of the shared pointer
        // keeps the connection from prolonging the transfer's life.
        Transfer* raw = t.data();
        connect(t.data(), &Transfer::progress, this, [this, raw](double p) { progress(raw, p); }, Qt::DirectConnection);
        connect(t.data(), &StillTransfer::complete, this,
                [this, raw](QSharedPointer<StillTransfer>, TransferResult r, COMPtr<IVynSwitcherFrame> f,
                            VynSwitcherHash h) {
                    // The hash is shortened to its first byte as two hex digits: 10 gives
                    // "hash=0a".
                    end(raw, r, QString(" frame=%1 hash=%2").arg(f ? 1 : 0).arg(h.data[0], 2, 16, QChar('0')));
                },
                Qt::DirectConnection);
        return name_(raw, name);
    }
    QString watch(const QSharedPointer<ClipTransfer>& t, const QString& name)
    {
        Transfer* raw = t.data();
        connect(t.data(), &Transfer::progress, this, [this, raw](double p) { progress(raw, p); }, Qt::DirectConnection);
        connect(t.data(), &ClipTransfer::frameComplete, this,
                [this, raw](QSharedPointer<ClipTransfer>, COMPtr<IVynSwitcherFrame>, int k, VynSwitcherHash) {
                    add(QString("%1 frame %2").arg(nameOf(raw)).arg(k));
                },
                Qt::DirectConnection);
        connect(t.data(), &ClipTransfer::audioComplete, this,
                [this, raw](QSharedPointer<ClipTransfer>, COMPtr<IVynSwitcherAudio>, VynSwitcherHash) {
                    add(QString("%1 audio").arg(nameOf(raw)));
                },
                Qt::DirectConnection);
        connect(t.data(), &ClipTransfer::complete, this,
                [this, raw](QSharedPointer<ClipTransfer>, TransferResult r) { end(raw, r, QString()); },
                Qt::DirectConnection);
        return name_(raw, name);
    }
    // Call right before queue(): the queue's own "queued" is noted for watched transfers.
    void watchQueued(TransferQueue* q)
    {
        // Without these connections m_queued stays unset, and each progress or end is noted as a
        // fault. A second call connects again and doubles the "queued" lines.
        connect(q, QOverload<QSharedPointer<StillTransfer>>::of(&TransferQueue::queued), this,
                [this](QSharedPointer<StillTransfer> t) { queuedOf(t.data()); }, Qt::DirectConnection);
        connect(q, QOverload<QSharedPointer<ClipTransfer>>::of(&TransferQueue::queued), this,
                [this](QSharedPointer<ClipTransfer> t) { queuedOf(t.data()); }, Qt::DirectConnection);
    }

    QStringList lines()
    {
        std::lock_guard<std::mutex> l(m_mutex);
        return m_lines;
    }
    // The lines that start with `prefix`.
    QStringList of(const QString& prefix)
    {
        QStringList out;
        // lines() returns a copy and releases the mutex, so the filtering runs unlocked.
        for (const QString& s : lines())
            if (s.startsWith(prefix + " ") || s == prefix)
                out << s;
        return out;
    }
    bool ended(const QString& name)
    {
        std::lock_guard<std::mutex> l(m_mutex);
        return m_ends.value(name) > 0;
    }
    QString result(const QString& name)
    {
        std::lock_guard<std::mutex> l(m_mutex);
        // Empty until the transfer has ended; after a second end it holds the later result.
        return m_results.value(name);
    }
    int ends(const QString& name)
    {
        std::lock_guard<std::mutex> l(m_mutex);
        return m_ends.value(name);
    }
    // Broken rules: a second end, progress after the end, an end before queued.
    QStringList faults()
    {
        std::lock_guard<std::mutex> l(m_mutex);
        return m_faults;
    }
    void clear()
    {
        std::lock_guard<std::mutex> l(m_mutex);
        // Only the text goes; names, ends, results and faults stay, so the order rules still hold
        // across a clear.
        m_lines.clear();
    }
    void add(const QString& s)
    {
        std::lock_guard<std::mutex> l(m_mutex);
        m_lines << s;
    }
    double lastProgress(const QString& name)
    {
        std::lock_guard<std::mutex> l(m_mutex);
        // -1 means no progress has arrived, as 0 is a real value.
        return m_lastProgress.value(name, -1);
    }

private:
    QString name_(Transfer* raw, const QString& name)
    {
        std::lock_guard<std::mutex> l(m_mutex);
        // Overwrites an old entry, so a new transfer at a freed one's address gets its own name.
        m_names[raw] = name;
        return name;
    }
    QString nameOf(Transfer* raw)
    {
        // Takes the mutex itself, so it must not be called with the lock held: std::mutex is not
        // recursive.
        std::lock_guard<std::mutex> l(m_mutex);
        return m_names.value(raw, "?");
    }
    void queuedOf(Transfer* raw)
    {
        std::lock_guard<std::mutex> l(m_mutex);
        // The queue signals for unwatched transfers too, and those are skipped.
        if (!m_names.contains(raw))
            return;
        const QString n = m_names.value(raw);
        m_queued[n] = true;
        m_lines << n + " queued";
    }
    void progress(Transfer* raw, double p)
    {
        std::lock_guard<std::mutex> l(m_mutex);
        // Reads the map directly because the lock is already held; nameOf() here would deadlock.
        const QString n = m_names.value(raw, "?");
        if (m_ends.value(n))
            m_faults << n + " progress after complete";
        if (!m_queued.value(n))
            m_faults << n + " progress before queued";
        m_lastProgress[n] = p;
        // Only an exact 0 gets a line; other values just update m_lastProgress, so the journal's
        // text doesn't depend on how many steps a transfer reports.
        if (p == 0.0)
            m_lines << n + " progress 0";
    }
    void end(Transfer* raw, TransferResult r, const QString& extra)
    {
        std::lock_guard<std::mutex> l(m_mutex);
        const QString n = m_names.value(raw, "?");
        static const char* names[] = {"Complete", "Failed", "Cancelled"};
        // Checked before the count goes up: the first end sees 0 and passes, a second sees 1 and
        // is noted, yet still recorded.
        if (m_ends.value(n))
            m_faults << n + " ended twice";
        if (!m_queued.value(n))
            m_faults << n + " ended before queued";
        m_ends[n] += 1;
        // Indexes names by the enum's value, so TransferResult must keep Complete, Failed,
        // Cancelled as 0, 1, 2.
        m_results[n] = names[r];
        m_lines << n + " " + names[r] + extra;
    }

    std::mutex m_mutex;
    QStringList m_lines, m_faults;
    QMap<Transfer*, QString> m_names;
    QMap<QString, bool> m_queued;
    // Keyed by name, not by transfer: two transfers watched under one name share a count, and the
    // second's end would be noted as "ended twice".
    QMap<QString, int> m_ends;
    QMap<QString, QString> m_results;
    QMap<QString, double> m_lastProgress;
};

} // namespace queuetest
