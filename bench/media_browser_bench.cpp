// The local library's two halves on one folder of 10 000 files (9 000 pictures, 1 000 others):
// the reading (listing and classifying by name, as a pool thread runs it) and the merge of its
// rows into the model (the main thread's share). BM_LsF runs `ls -f` on the same folder; the
// reading reports its time over that of ls as "ratio" (ours / ls).
#include "MediaBrowserModel.h"
#include "Settings.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

constexpr int kFiles = 10000;

struct Folder {
    Folder()
    {
        QDir(dir.path()).mkpath(QStringLiteral("volumes/big"));
        for (int i = 0; i < kFiles; ++i) {
            QFile f(path() + QStringLiteral("/file%1.%2").arg(i, 5, 10, QLatin1Char('0')).arg(i % 10 ? "png" : "txt"));
            f.open(QIODevice::WriteOnly);
        }
        MediaBrowserModel::setVolumesRoot(dir.path() + QStringLiteral("/volumes"));
    }
    QString path() const { return dir.path() + QStringLiteral("/volumes/big"); }
    QTemporaryDir dir;
};

QApplication& app()
{
    static int argc = 1;
    static char* argv[] = {const_cast<char*>("bench_media_browser"), nullptr};
    static QTemporaryDir* config = new QTemporaryDir;
    static QApplication* a = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config->path());
        return new QApplication(argc, argv);
    }();
    return *a;
}

Folder& folder()
{
    app();
    static Folder* f = new Folder;
    return *f;
}

// A model whose top level (Favourites and the one volume) is read; the volume's index.
QModelIndex readTopLevel(MediaBrowserModel& m)
{
    m.fetchMore(QModelIndex());
    while (m.isBusy())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    return m.index(1, 0);
}

double lsSeconds(const QString& path)
{
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    const auto t0 = std::chrono::steady_clock::now();
    p.start(QStringLiteral("ls"), {QStringLiteral("-f"), path});
    p.waitForFinished(-1);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_Reading(benchmark::State& state)
{
    Folder& f = folder();
    Settings::getInstance()->setFavourites({});
    MediaBrowserModel m;
    const QModelIndex big = readTopLevel(m);
    const MediaBrowserModel::Snapshot s = m.snapshotOf(big);
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        MediaBrowserModel::ItemUpdates u = MediaBrowserModel::getChildUpdates(s);
        ours += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (u.additions.size() != kFiles * 9 / 10)
            state.SkipWithError("unexpected number of rows");
        state.PauseTiming();
        qDeleteAll(u.additions);
        theirs += lsSeconds(f.path());
        state.ResumeTiming();
    }
    state.counters["ratio"] = theirs > 0 ? ours / theirs : 0;
}
BENCHMARK(BM_Reading)->Unit(benchmark::kMillisecond);

void BM_Merge(benchmark::State& state)
{
    folder();
    Settings::getInstance()->setFavourites({});
    for (auto _ : state) {
        state.PauseTiming();
        auto m = std::make_unique<MediaBrowserModel>();
        const QModelIndex big = readTopLevel(*m);
        MediaBrowserModel::ItemUpdates u = MediaBrowserModel::getChildUpdates(m->snapshotOf(big));
        state.ResumeTiming();
        m->applyUpdates(u);
        benchmark::DoNotOptimize(m->rowCount(big));
        state.PauseTiming();
        m.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Merge)->Unit(benchmark::kMillisecond);

void BM_LsF(benchmark::State& state)
{
    Folder& f = folder();
    for (auto _ : state) {
        const double s = lsSeconds(f.path());
        state.SetIterationTime(s);
    }
}
BENCHMARK(BM_LsF)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
