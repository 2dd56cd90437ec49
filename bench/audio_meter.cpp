// VeltrixAudioMeter::setLevel for level streams that move no bar (silence below the scale, clipping
// above it) beside streams that move it every time, as the page receives them: each update
// followed by the event processing that runs the repaints it scheduled.
#include "VeltrixAudioMeter.h"

#include <QApplication>
#include <QPixmap>

#include <benchmark/benchmark.h>

namespace {

QApplication* app()
{
    static QApplication* instance = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "bench_audio_meter";
        static char* argv[] = {name, nullptr};
        return new QApplication(argc, argv);
    }();
    return instance;
}

class BenchMeter : public VeltrixAudioMeter {
public:
    BenchMeter() : VeltrixAudioMeter(nullptr, false, 5, VeltrixAudioMeter::TickLabels, QStringLiteral("L")) {}

protected:
    QColor valueToBarColour(double) override { return Qt::green; }
    void updateMeterBG() override
    {
        const QSize s(barWidth(), barHeight());
        if (m_onPixmap.size() == s)
            return;
        QPixmap on(s), off(s);
        on.fill(Qt::green);
        off.fill(Qt::gray);
        m_onPixmap = on;
        m_offPixmap = off;
    }
};

void run(benchmark::State& state, double low, double high)
{
    app();
    BenchMeter meter;
    meter.resize(meter.width(), 240);
    meter.setOn(true);
    meter.show();
    QCoreApplication::processEvents();
    bool up = false;
    meter.setLevel(low);
    QCoreApplication::processEvents();
    for (auto _ : state) {
        up = !up;
        meter.setLevel(up ? high : low);
        QCoreApplication::processEvents();
    }
    state.SetItemsProcessed(state.iterations());
}

// Silence below the scale (and clipping above it) keeps the bar's height: nothing is repainted.
void BM_VeltrixMeterSetLevelNoBarMoves(benchmark::State& state) { run(state, -75, -70); }
BENCHMARK(BM_VeltrixMeterSetLevelNoBarMoves);
void BM_VeltrixMeterSetLevelClipNoBarMoves(benchmark::State& state) { run(state, 0.5, 3); }
BENCHMARK(BM_VeltrixMeterSetLevelClipNoBarMoves);

// Programme levels three dB apart: every report moves the bar and repaints the meter.
void BM_VeltrixMeterSetLevelBarMoves(benchmark::State& state) { run(state, -21, -18); }
BENCHMARK(BM_VeltrixMeterSetLevelBarMoves);

} // namespace
