// StereoVUMeter::setLevels for level updates that light no other pixel (the common case between
// two audio frames), and the conversions behind a meter update.
#include "ColourPalette.h"
#include "Conversions.h"
#include "Meters.h"

#include <QApplication>

#include <benchmark/benchmark.h>

namespace {

QApplication* app()
{
    // The initialiser runs once, so all benchmarks here share one application object.
    static QApplication* instance = [] {
        // Qt reads the platform when the application is constructed, so this has to come first. A
        // value set by the user is kept.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        // Static because QApplication keeps a reference to argc and needs argv for as long as it
        // exists.
        static int argc = 1;
        static char name[] = "bench_widgets_meter";
        static char* argv[] = {name, nullptr};
        return new QApplication(argc, argv);
    }();
    return instance;
}

void BM_StereoMeterSetLevelsNoBarMoves(benchmark::State& state)
{
    app();
    StereoVUMeter meter(nullptr, ColourPalette::kRed, ColourPalette::kYellow, ColourPalette::kGreen);
    meter.resize(15, 200);
    meter.setOn(true);
    meter.setLevels(-18, -21);
    meter.setLevels(-18, -21);
    double jitter = 0;
    for (auto _ : state) {
        // A hundredth of a dB either way stays within the bar's pixel.
        jitter = jitter > 0 ? -0.0001 : 0.0001;
        // The first pass sends -17.9999 and -21.0001, the next -18.0001 and -20.9999, so two calls
        // in a row never carry equal levels.
        meter.setLevels(-18 + jitter, -21 - jitter);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StereoMeterSetLevelsNoBarMoves);

void BM_PeakProgrammeToY(benchmark::State& state)
{
    PeakProgrammeMeterConversion c;
    double level = -60;
    for (auto _ : state) {
        benchmark::DoNotOptimize(c.toY(level));
        // Climbs in steps of 0.37 from -60 to about 0.31, the first value not below zero, then
        // starts again: 164 different levels.
        level = level >= 0 ? -60 : level + 0.37;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PeakProgrammeToY);

void BM_VUFaderToYAndBack(benchmark::State& state)
{
    VUFaderConversion c;
    double level = -60;
    for (auto _ : state) {
        // Feeds toY's result straight into toX, so one item is a full round trip.
        benchmark::DoNotOptimize(c.toX(c.toY(level)));
        level = level >= 6 ? -60 : level + 0.37;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_VUFaderToYAndBack);

void BM_MeterBarHeightCompare(benchmark::State& state)
{
    app();
    StereoVUMeter meter(nullptr, ColourPalette::kRed, ColourPalette::kYellow, ColourPalette::kGreen);
    meter.resize(15, 200);
    // Read once outside the loop, so the timing covers the comparison alone.
    const int span = meter.barSpan();
    double level = -60;
    for (auto _ : state) {
        benchmark::DoNotOptimize(meter.isBarHeightDifferent(level, level + 0.01, span));
        level = level >= 0 ? -60 : level + 0.37;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MeterBarHeightCompare);

} // namespace
