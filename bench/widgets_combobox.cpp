// One event sent to an ordinary object while N combo boxes (or N pop-up menus) with closed lists
// filter every event of the application. The difference to N = 0 is what the closed boxes cost.
#include "PopupMenus.h"
#include "SwitcherComboBox.h"

#include <QApplication>
#include <QEvent>
#include <QMainWindow>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

QApplication* app()
{
    static QApplication* instance = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "bench_widgets_combobox";
        static char* argv[] = {name, nullptr};
        return new QApplication(argc, argv);
    }();
    return instance;
}

template <class Filter>
void eventsWith(benchmark::State& state, QEvent::Type type)
{
    app();
    QMainWindow main; // the boxes find it and share one full-screen watcher
    std::vector<std::unique_ptr<Filter>> filters;
    for (int i = 0; i < state.range(0); ++i) {
        filters.push_back(std::make_unique<Filter>());
        if constexpr (std::is_same<Filter, SwitcherComboBox>::value)
            filters.back()->addItem(QStringLiteral("Input %1").arg(i));
    }
    QObject receiver;
    QEvent event(type);
    for (auto _ : state)
        QCoreApplication::sendEvent(&receiver, &event);
    state.SetItemsProcessed(state.iterations());
    state.counters["filters"] = double(state.range(0));
}

// An event type no filter reacts to, and a Resize, which the open-list path would look at.
void BM_ComboBoxesUserEvent(benchmark::State& s) { eventsWith<SwitcherComboBox>(s, QEvent::User); }
void BM_ComboBoxesResizeEvent(benchmark::State& s) { eventsWith<SwitcherComboBox>(s, QEvent::Resize); }
void BM_MenusUserEvent(benchmark::State& s) { eventsWith<CustomMenu>(s, QEvent::User); }

} // namespace

BENCHMARK(BM_ComboBoxesUserEvent)->Arg(0)->Arg(10)->Arg(100)->Arg(1000);
BENCHMARK(BM_ComboBoxesResizeEvent)->Arg(0)->Arg(100)->Arg(1000);
BENCHMARK(BM_MenusUserEvent)->Arg(0)->Arg(100);
