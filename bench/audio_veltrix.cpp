// The Veltrix equaliser curve as the editor (505 pixels, step 2) and a strip's button (60 pixels,
// step 1) sample it, with six active bands; and one meter channel level update with its partial
// repaint, beside the toolkit's meter benchmark (bench_widgets_meter).
#include "ColourPalette.h"
#include "GraphTestSupport.h"
#include "VeltrixEqualizerGraph.h"
#include "VeltrixVUMeter.h"

#include <QApplication>

#include <benchmark/benchmark.h>

namespace {

QApplication* app()
{
    static QApplication* instance = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "bench_audio_veltrix";
        static char* argv[] = {name, nullptr};
        return new QApplication(argc, argv);
    }();
    return instance;
}

void generatePath(benchmark::State& state, int width, int step)
{
    app();
    graphtest::Equaliser eq;
    const unsigned shapes[] = {VeltrixEqualizerGraph::LowShelf, VeltrixEqualizerGraph::BandPass,
                               VeltrixEqualizerGraph::BandPass, VeltrixEqualizerGraph::Notch,
                               VeltrixEqualizerGraph::BandPass, VeltrixEqualizerGraph::HighShelf};
    const unsigned frequencies[] = {80, 250, 900, 2500, 6000, 12000};
    for (int i = 0; i < 6; ++i)
        eq.setBand(i, true, shapes[i], 6 - 2 * i, 1.5, frequencies[i]);
    VeltrixEqualizerGraph graph;
    graph.setInterface(&eq);
    QCoreApplication::processEvents();
    QVector<QPointF> points;
    const QRect rect(45, 18, width, 222);
    for (auto _ : state) {
        points.clear();
        graph.onUpdateBandConstants(2); // one band changed since the last curve, as during a drag
        graph.generatePath(points, rect, step, 8);
        benchmark::DoNotOptimize(points.data());
    }
    state.counters["points"] = points.size();
    state.SetItemsProcessed(state.iterations());
    graph.setInterface(nullptr);
}

void BM_EqualiserCurveEditor(benchmark::State& state) { generatePath(state, 505, 2); }
BENCHMARK(BM_EqualiserCurveEditor);

void BM_EqualiserCurveStripButton(benchmark::State& state) { generatePath(state, 60, 1); }
BENCHMARK(BM_EqualiserCurveStripButton);

void BM_VeltrixMeterLevelUpdateWithRepaint(benchmark::State& state)
{
    app();
    VeltrixVUMeterChannel channel(nullptr, true, ColourPalette::kProgramRed, ColourPalette::kYellow,
                                  ColourPalette::kGrassGreen, 5, VeltrixAudioMeter::TickLabels, QStringLiteral("L"));
    channel.resize(channel.width(), 200);
    channel.setOn(true);
    channel.show();
    QCoreApplication::processEvents();
    if (QTimer* t = VeltrixPeakHoldTimer::sharedTimer())
        t->stop();
    double level = -40;
    for (auto _ : state) {
        // A rise of a few pixels each time: one strip is repainted.
        level += 0.3;
        if (level > -5) {
            level = -40;
            channel.barAnimation().stop();
            channel.peakAnimation().stop();
            channel.setBarLevel(level);
            channel.setPeakHoldLevel(level);
        }
        channel.setLevel(level);
        QCoreApplication::processEvents();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_VeltrixMeterLevelUpdateWithRepaint);

} // namespace
