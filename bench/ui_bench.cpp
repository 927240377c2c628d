// The speed of the class pages and the list window on the generated worst cases, with real widgets
// on the offscreen platform: the Constant Pool page filled from a pool of 65,535 slots, a change of
// its kind filter, a search that finds nothing, the Methods page filled from 10,000 methods, and the
// references window with the 10,000 places that call one method, the attribute editors' tables
// refilled at 65,535 entries and the ConstantValue chooser opened over a pool of 65,535 slots. Each
// figure includes painting the visible rows.
//
//   ui_bench [--benchmark_filter=...]

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include <cstdlib>
#include <memory>

#include "app/app_context.h"
#include "base/text_convert.h"
#include "generated_classes.h"
#include "java_build.h"
#include "model/attribute_types.h"
#include "ui/common/list_view.h"
#include "ui/common/menu_resources.h"
#include "ui/editors/chooser_combo.h"
#include "ui/editors/constant_value_dialog.h"
#include "ui/editors/exceptions_dialog.h"
#include "ui/editors/local_variable_table_dialog.h"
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

// The most entries a table attribute can count, less one, so that "+" can add the last.
constexpr std::size_t kTableEntries = 0xFFFF - 1;

void BM_LocalVariableTableRefill(benchmark::State& state) {
    BenchContext bench(MaxPoolClass());
    const ConstantPool& pool = bench.context.classFile->Pool();
    CAttrLocalVariableTable body(nullptr, &pool);
    for (std::size_t i = 0; i < kTableEntries; ++i) {
        // Names over the whole pool: Utf8 texts, other kinds and empty slots alike.
        const auto name = static_cast<std::uint16_t>(1 + i % (pool.size() - 1));
        body.items().push_back(std::make_unique<local_vars>(nullptr, &pool, 0, 1, name, name, 0));
    }
    CDlgEditLocalVariableTable dialog(bench.context, body, nullptr);
    Show(dialog);
    for (auto _ : state) {
        // "+" appends an entry and fills the list again with 65,535 rows; "-" (not timed) takes it
        // away.
        dialog.RunCommand(command::kLocalVarAdd);
        Paint(*dialog.list());
        state.PauseTiming();
        dialog.RunCommand(command::kLocalVarDelete);
        state.ResumeTiming();
    }
    state.counters["rows"] = dialog.list()->model()->rowCount() + 1;
}
BENCHMARK(BM_LocalVariableTableRefill)->Unit(benchmark::kMillisecond);

void BM_ExceptionsRefill(benchmark::State& state) {
    BenchContext bench(MaxPoolClass());
    const ConstantPool& pool = bench.context.classFile->Pool();
    CAttrExceptions body(nullptr, &pool);
    for (std::size_t i = 0; i < kTableEntries + 1; ++i) {
        body.items().push_back(std::make_unique<uX_dynStruct<unsigned short>>(
            nullptr, &pool, static_cast<std::uint16_t>(1 + i % (pool.size() - 1))));
    }
    CDlgEditAttrExceptions dialog(bench.context, body, nullptr);
    Show(dialog);
    dialog.list()->SelectRow(0);
    for (auto _ : state) {
        // "Delete" refills with 65,534 rows; putting the entry back is not timed.
        state.PauseTiming();
        auto first = std::make_unique<uX_dynStruct<unsigned short>>(nullptr, &pool, body.items().front()->Value());
        state.ResumeTiming();
        dialog.deleteButton()->click();
        Paint(*dialog.list());
        state.PauseTiming();
        body.items().insert(body.items().begin(), std::move(first));
        state.ResumeTiming();
    }
    state.counters["rows"] = static_cast<double>(body.items().size());
}
BENCHMARK(BM_ExceptionsRefill)->Unit(benchmark::kMillisecond);

void BM_ConstantValueChooserOpen(benchmark::State& state) {
    BenchContext bench(MaxPoolClass());
    int rows = 0;
    for (auto _ : state) {
        CDlgEditAttrConstantValue dialog(bench.context, 0, nullptr);
        Show(dialog);
        rows = dialog.list()->count();
    }
    state.counters["rows"] = rows;
}
BENCHMARK(BM_ConstantValueChooserOpen)->Unit(benchmark::kMillisecond);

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
