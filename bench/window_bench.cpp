// The main window as the program runs it, on the offscreen platform and with the C library's
// allocator (this program links no other, unlike the other benches, so that its memory figure is
// the program's): opening a generated class from its file until the current page has painted, and
// the memory the window holds with that class open and every page shown, above the empty window;
// one step of undo or redo until the current page has painted; opening a large real jar (guava) as
// a workspace until its tree has painted, and the memory the window holds with it open.
// The classes are the worst cases: a constant pool of 65,535 slots (with the Constant Pool page
// current) and 10,000 methods (with the Methods page current).
//
//   window_bench [--benchmark_filter=...]

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTabWidget>

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>

#include "app/app_context.h"
#include "base/text_convert.h"
#include "generated_classes.h"
#include "java_build.h"
#include "ui/common/menu_resources.h"
#include "ui/main/main_window.h"

namespace vel {
namespace {

// The window asks nothing on these paths (nothing is modified, every file loads): any prompt is a
// fault of the benchmark's set-up, and it stops rather than wait for an answer.
class NoPrompts final : public UserInteraction {
public:
    MessageAnswer ShowMessage(OwnerWindow, std::u16string_view, std::u16string_view, MessageIcon,
                              MessageButtons) override {
        std::abort();
    }
    std::optional<std::u16string> ChooseOpenFile(OwnerWindow, const FileDialogOptions&) override { std::abort(); }
    std::optional<std::u16string> ChooseSaveFile(OwnerWindow, const FileDialogOptions&) override { std::abort(); }
    std::optional<FontSpec> ChooseFixedFont(OwnerWindow, const FontSpec&) override { std::abort(); }
    void ShowTextReport(OwnerWindow, std::u16string_view, std::u16string_view) override { std::abort(); }
    int RunDialog(ModalDialog) override { std::abort(); }
};

class NoLauncher final : public DesktopLauncher {
public:
    bool OpenAddress(std::u16string_view) override { std::abort(); }
    bool OpenFile(const std::filesystem::path&) override { std::abort(); }
};

// A main window with no class, its settings in a temporary program folder, and the generated class
// written to a file there.
struct BenchWindow {
    explicit BenchWindow(const GeneratedClass& generated)
        : class_path(folder.path() / "Bench.class"),
          context{
                  .document = Document(),
                  .settings = AppSettings(Utf8ToUtf16(folder.path().string() + "/")),
                  .opcodeReference = {},
                  .logger = std::make_unique<CLogDummy>(),
                  .interaction = &prompts,
                  .launcher = &launcher,
                  .editedMemberName = {},
                  .programDirectory = Utf8ToUtf16(folder.path().string() + "/")} {
        test::WriteBytes(class_path, generated.bytes);
        window = std::make_unique<CDlgMain>(context);
        window->show();
        window->repaint();
        QApplication::processEvents();
    }

    // Opens the class file as a recent file or a drop does, then paints the window at once.
    void OpenAndPaint() {
        window->OpenAfterSaveQuestion(Utf8ToUtf16(class_path.string()));
        window->repaint();
        if (!context.document.Class()) std::abort();
    }

    test::TempDir folder;
    std::filesystem::path class_path;
    NoPrompts prompts;
    NoLauncher launcher;
    AppContext context;
    std::unique_ptr<CDlgMain> window;
};

constexpr int kConstantPoolPage = 1;
constexpr int kMethodsPage = 3;

// Range 0: the class with 65,535 pool slots; 1: the class with 10,000 methods.
GeneratedClass ClassOf(const benchmark::State& state) { return state.range(0) == 0 ? MaxPoolClass() : ManyMethodsClass(); }
int PageOf(const benchmark::State& state) { return state.range(0) == 0 ? kConstantPoolPage : kMethodsPage; }

void BM_OpenToFirstPaint(benchmark::State& state) {
    BenchWindow bench(ClassOf(state));
    bench.window->tabs().setCurrentIndex(PageOf(state));
    for (auto _ : state) bench.OpenAndPaint();
    state.SetLabel(state.range(0) == 0 ? "65,535 pool slots" : "10,000 methods");
}
BENCHMARK(BM_OpenToFirstPaint)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The resident memory of this process, after the allocator has given back what it can.
double ResidentMegabytes() {
    malloc_trim(0);
    std::ifstream statm("/proc/self/statm");
    std::size_t total = 0, resident = 0;
    statm >> total >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1e6;
}

// One step of undo or redo through the Edit menu's command, alternately, until the current page has
// painted: the class is loaded back from bytes and every page shows it anew (goal: 20 ms a step).
void BM_UndoRedoStepToPaint(benchmark::State& state) {
    BenchWindow bench(ClassOf(state));
    bench.window->tabs().setCurrentIndex(PageOf(state));
    bench.OpenAndPaint();
    const EditResult edited = bench.context.document.Apply(u"Change access flags of class", [](CClassFile& c) {
        c.SetAccessFlags(c.AccessFlags() ^ 0x0010);
        return true;
    });
    if (edited != EditResult::kApplied) std::abort();
    bench.window->DocumentChanged();
    for (auto _ : state) {
        bench.window->RunCommand(bench.context.document.CanUndo() ? command::kUndo : command::kRedo);
        bench.window->repaint();
    }
    state.SetLabel(state.range(0) == 0 ? "65,535 pool slots" : "10,000 methods");
}
BENCHMARK(BM_UndoRedoStepToPaint)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Measured once: the empty window, then the class opened and each page shown and painted.
void BM_WindowMemory(benchmark::State& state) {
    for (auto _ : state) {
        BenchWindow bench(ClassOf(state));
        const double empty = ResidentMegabytes();
        bench.OpenAndPaint();
        for (int page = 0; page < bench.window->tabs().count(); ++page) {
            bench.window->tabs().setCurrentIndex(page);
            bench.window->repaint();
        }
        QApplication::processEvents();
        state.counters["MB_above_empty"] = ResidentMegabytes() - empty;
        state.counters["empty_MB"] = empty;
    }
    state.SetLabel(state.range(0) == 0 ? "65,535 pool slots" : "10,000 methods");
}
BENCHMARK(BM_WindowMemory)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

constexpr char kLargeJar[] = "/usr/share/java/guava.jar";

// Opens the jar as a recent file or a drop does, then paints the window with its tree at once: no
// class is parsed for it (goal: 300 ms).
void OpenJarAndPaint(BenchWindow& bench) {
    bench.window->OpenAfterSaveQuestion(Utf8ToUtf16(kLargeJar));
    bench.window->repaint();
    if (!bench.context.workspace) std::abort();
}

void BM_OpenJarToPaintedTree(benchmark::State& state) {
    BenchWindow bench(ManyMethodsClass());
    for (auto _ : state) OpenJarAndPaint(bench);
    state.counters["classes"] = static_cast<double>(std::count_if(
        bench.context.workspace->archive().Entries().begin(), bench.context.workspace->archive().Entries().end(),
        [](const ArchiveEntry& entry) { return IsClassEntry(entry); }));
}
BENCHMARK(BM_OpenJarToPaintedTree)->Unit(benchmark::kMillisecond);

// Measured once: the empty window, then the jar open with its tree painted (goal: 200 MB in all).
void BM_WorkspaceMemory(benchmark::State& state) {
    for (auto _ : state) {
        BenchWindow bench(ManyMethodsClass());
        const double empty = ResidentMegabytes();
        OpenJarAndPaint(bench);
        QApplication::processEvents();
        state.counters["MB_above_empty"] = ResidentMegabytes() - empty;
        state.counters["MB"] = ResidentMegabytes();
    }
}
BENCHMARK(BM_WorkspaceMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vel

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // The window reads the desktop entries of the shell verb: never the user's.
    vel::test::TempDir home;
    setenv("XDG_DATA_HOME", (home.path() / "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home.path() / "config").c_str(), 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
