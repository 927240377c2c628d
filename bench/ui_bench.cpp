// The speed of the class pages and the list window on the generated worst cases, with real widgets
// on the offscreen platform: the Constant Pool page filled from a pool of 65,535 slots, a change of
// its kind filter, a search that finds nothing, the Methods page filled from 10,000 methods, and the
// references window with the 10,000 places that call one method. Each figure includes painting the
// visible rows.
//
//   ui_bench [--benchmark_filter=...]

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>

#include <cstdlib>
#include <memory>

#include "app/app_context.h"
#include "base/text_convert.h"
#include "generated_classes.h"
#include "java_build.h"
#include "ui/common/list_view.h"
#include "ui/main/constant_pool_page.h"
#include "ui/main/list_window.h"
#include "ui/main/member_page.h"

namespace vel {
namespace {

// A context holding one generated class, with its settings in a temporary program folder.
struct BenchContext {
    explicit BenchContext(const GeneratedClass& generated)
        : context{.classFile = std::make_unique<CClassFile>(&log),
                  .settings = AppSettings(Utf8ToUtf16(folder.path().string() + "/")),
                  .opcodeReference = {},
                  .logger = {},
                  .editedMemberName = {},
                  .programDirectory = {}} {
        if (!context.classFile->LoadFromBytes(generated.bytes, u"Bench.class")) std::abort();
    }
    CLogDummy log;
    test::TempDir folder;
    AppContext context;
};

template <typename Widget>
void Show(Widget& widget) {
    widget.resize(900, 700);
    widget.show();
    QApplication::processEvents();
}

// Makes the view paint its visible rows now.
void Paint(ListView& list) { list.viewport()->repaint(); }

void BM_ConstantPoolPageFill(benchmark::State& state) {
    BenchContext bench(MaxPoolClass());
    ConstantPoolPage page(bench.context, nullptr);
    Show(page);
    for (auto _ : state) {
        page.Refresh();
        Paint(*page.list());
    }
    state.counters["rows"] = page.list()->model()->rowCount();
}
BENCHMARK(BM_ConstantPoolPageFill)->Unit(benchmark::kMillisecond);

void BM_ConstantPoolFilterChange(benchmark::State& state) {
    BenchContext bench(MaxPoolClass());
    ConstantPoolPage page(bench.context, nullptr);
    Show(page);
    page.Refresh();
    int position = 0;
    for (auto _ : state) {
        // "CONSTANT_Utf8" and "All Items" in turn: each change goes over the whole pool.
        position = position == 0 ? 1 : 0;
        page.kindFilter()->setCurrentIndex(position);
        emit page.kindFilter()->activated(position);
        Paint(*page.list());
    }
}
BENCHMARK(BM_ConstantPoolFilterChange)->Unit(benchmark::kMillisecond);

void BM_ConstantPoolSearchNoMatch(benchmark::State& state) {
    BenchContext bench(MaxPoolClass());
    ConstantPoolPage page(bench.context, nullptr);
    Show(page);
    page.Refresh();
    bool odd = false;
    for (auto _ : state) {
        // Two texts in turn, so that every keystroke is a change; neither is in any row.
        odd = !odd;
        page.searchEdit()->setText(odd ? QStringLiteral("no row has this") : QStringLiteral("no row has that"));
        Paint(*page.list());
    }
    if (page.list()->model()->rowCount() != 0) state.SkipWithError("the search found a row");
}
BENCHMARK(BM_ConstantPoolSearchNoMatch)->Unit(benchmark::kMillisecond);

void BM_MethodsPageFill(benchmark::State& state) {
    BenchContext bench(ManyMethodsClass());
    MethodsPage page(bench.context, nullptr);
    Show(page);
    for (auto _ : state) {
        page.Refresh();
        Paint(*page.membersList());
        Paint(*page.propertiesList());
    }
    state.counters["rows"] = page.membersList()->model()->rowCount();
}
BENCHMARK(BM_MethodsPageFill)->Unit(benchmark::kMillisecond);

void BM_ReferencesWindow(benchmark::State& state) {
    std::uint16_t shared_methodref = 0;
    BenchContext bench(ManyMethodsClass(&shared_methodref));
    int rows = 0;
    for (auto _ : state) {
        std::unique_ptr<ListWindow> window(ListWindow::ForReferences(bench.context, shared_methodref, nullptr));
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        Show(*window);
        Paint(*window->list());
        rows = window->list()->model()->rowCount();
    }
    state.counters["rows"] = rows;
}
BENCHMARK(BM_ReferencesWindow)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vel

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
