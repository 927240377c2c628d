// The speed of the class pages and the list window on the generated worst cases, with real widgets
// on the offscreen platform: the Constant Pool page filled from a pool of 65,535 slots, a change of
// its kind filter, a search that finds nothing, the Methods page filled from 10,000 methods and
// switched to on a method of 65,535 bytes of code, the references window with the 10,000 places
// that call one method, the attribute editors' tables refilled at 65,535 entries and the
// ConstantValue chooser opened over a pool of 65,535 slots; the code listing of a method of 65,535
// bytes (fill, select all, a find without hit, copy of every row) and one keystroke in the patch editor, on an ordinary instruction and inside a 64 KB tableswitch;
// a constant chooser over 65,535 entries opened with its list dropped down, the Utf8 editor on a
// constant of 65,535 characters opened, changed and saved; the restore dialog on the 10,000
// methods, from the click on Restore to its last line shown; the multi decrypter opened on 65,535
// Utf8 constants and decrypting all of them through the real Python bridge; the settings dialog
// opened. Each figure includes painting the visible rows.
//
//   ui_bench [--benchmark_filter=...]

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "app/app_context.h"
#include "app/code_location.h"
#include "base/text_convert.h"
#include "generated_classes.h"
#include "java_build.h"
#include "model/attribute_types.h"
#include "model/constant_pool.h"
#include "ui/code/code_listing_model.h"
#include "ui/code/code_listing_page.h"
#include "ui/code/find_dialog.h"
#include "ui/code/patch_editor.h"
#include "ui/common/list_view.h"
#include "ui/common/menu_resources.h"
#include "ui/editors/chooser_combo.h"
#include "ui/editors/constant_value_dialog.h"
#include "ui/editors/edit_utf8_dialog.h"
#include "ui/editors/edit_ux_dialog.h"
#include "ui/editors/exceptions_dialog.h"
#include "ui/editors/local_variable_table_dialog.h"
#include "ui/main/constant_pool_page.h"
#include "ui/main/decrypt_dialogs.h"
#include "ui/main/list_window.h"
#include "ui/main/member_page.h"
#include "ui/main/restore_dialog.h"
#include "ui/main/settings_dialog.h"

namespace vel {
namespace {

// A context holding one generated class, with its settings in a temporary program folder.
struct BenchContext {
    explicit BenchContext(const GeneratedClass& generated)
        : context{.document = Document(),
                  .settings = AppSettings(Utf8ToUtf16(folder.path().string() + "/")),
                  .opcodeReference = {},
                  .logger = {},
                  .editedMemberName = {},
                  .programDirectory = {}} {
        context.document.Reset(std::make_unique<CClassFile>(&log));
        if (!context.document.Class()->LoadFromBytes(generated.bytes, u"Bench.class")) std::abort();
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

// The Methods page rebuilt (as a switch to it does) on a generated class, and its lists painted.
void MethodsPageRefresh(benchmark::State& state, const GeneratedClass& generated, const char* counter,
                        ListView* (MemberPage::*counted)() const) {
    BenchContext bench(generated);
    MethodsPage page(bench.context, nullptr);
    Show(page);
    for (auto _ : state) {
        page.Refresh();
        Paint(*page.membersList());
        Paint(*page.propertiesList());
    }
    state.counters[counter] = (page.*counted)()->model()->rowCount();
}

void BM_MethodsPageFill(benchmark::State& state) {
    MethodsPageRefresh(state, ManyMethodsClass(), "rows", &MemberPage::membersList);
}
BENCHMARK(BM_MethodsPageFill)->Unit(benchmark::kMillisecond);

// The selected method has 65,535 bytes of code: its Code text of some 20,000 lines is made, sized
// for the horizontal scroll bar and painted. Goal: at most 30 ms.
void BM_MethodsPageSwitchLongCode(benchmark::State& state) {
    MethodsPageRefresh(state, MaxCodeClass(), "lines", &MemberPage::propertiesList);
}
BENCHMARK(BM_MethodsPageSwitchLongCode)->Unit(benchmark::kMillisecond);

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
    ConstantPool& pool = bench.context.document.Class()->Pool();
    CAttrLocalVariableTable body(nullptr, &pool);
    for (std::size_t i = 0; i < kTableEntries; ++i) {
        // Names over the whole pool: Utf8 texts, other kinds and empty slots alike.
        const auto name = static_cast<std::uint16_t>(1 + i % (pool.size() - 1));
        body.items().push_back(std::make_unique<local_vars>(nullptr, &pool, 0, 1, name, name, 0));
    }
    CDlgEditLocalVariableTable dialog(bench.context, pool, body, nullptr);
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
    ConstantPool& pool = bench.context.document.Class()->Pool();
    CAttrExceptions body(nullptr, &pool);
    for (std::size_t i = 0; i < kTableEntries + 1; ++i) {
        body.items().push_back(std::make_unique<uX_dynStruct<unsigned short>>(
            nullptr, &pool, static_cast<std::uint16_t>(1 + i % (pool.size() - 1))));
    }
    CDlgEditAttrExceptions dialog(bench.context, pool, body, nullptr);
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

// Every nested dialog is accepted as it opens (the copy's column chooser, preset to all columns).
class AcceptingInteraction final : public UserInteraction {
public:
    MessageAnswer ShowMessage(OwnerWindow, std::u16string_view, std::u16string_view, MessageIcon,
                              MessageButtons) override {
        return MessageAnswer::kOk;
    }
    std::optional<std::u16string> ChooseOpenFile(OwnerWindow, const FileDialogOptions&) override { return {}; }
    std::optional<std::u16string> ChooseSaveFile(OwnerWindow, const FileDialogOptions&) override { return {}; }
    std::optional<FontSpec> ChooseFixedFont(OwnerWindow, const FontSpec&) override { return {}; }
    void ShowTextReport(OwnerWindow, std::u16string_view, std::u16string_view) override {}
    int RunDialog(ModalDialog dialog) override {
        static_cast<QDialog*>(dialog)->accept();
        return QDialog::Accepted;
    }
};

// The method of 65,535 bytes of code in a listing.
struct CodeBench {
    CodeBench() : bench(MaxCodeClass()) {
        bench.context.interaction = &interaction;
        code = FindCodeAttribute(*bench.context.document.Class()->Methods().front());
        if (!code || code->Code().size() != 65535) std::abort();
        location = LocateCode(*bench.context.document.Class(), *code).value();
    }
    BenchContext bench;
    AcceptingInteraction interaction;
    CAttrCode* code = nullptr;
    CodeLocation location;
};

void Paint(QTableView& table) { table.viewport()->repaint(); }

void BM_CodeListingFill(benchmark::State& state) {
    CodeBench bench;
    CDlgCodeEditor listing(bench.bench.context, bench.location, nullptr);
    Show(listing);
    for (auto _ : state) {
        listing.Fill();
        Paint(*listing.table());
    }
    state.counters["rows"] = listing.model()->rowCount();
}
BENCHMARK(BM_CodeListingFill)->Unit(benchmark::kMillisecond);

void BM_CodeListingSelectAll(benchmark::State& state) {
    CodeBench bench;
    CDlgCodeEditor listing(bench.bench.context, bench.location, nullptr);
    Show(listing);
    for (auto _ : state) {
        listing.table()->selectAll();
        Paint(*listing.table());
        state.PauseTiming();
        listing.table()->clearSelection();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CodeListingSelectAll)->Unit(benchmark::kMillisecond);

void BM_CodeListingFindNoHit(benchmark::State& state) {
    CodeBench bench;
    CDlgCodeEditor listing(bench.bench.context, bench.location, nullptr);
    Show(listing);
    listing.RunCommand(command::kCodeFind);
    listing.findDialog()->textEdit()->setText(QStringLiteral("no row has this"));
    for (auto _ : state) {
        listing.findDialog()->findNextButton()->click();
        Paint(*listing.table());
    }
    if (!listing.table()->SelectedRows().empty()) state.SkipWithError("the search found a row");
}
BENCHMARK(BM_CodeListingFindNoHit)->Unit(benchmark::kMillisecond);

void BM_CodeListingCopyAll(benchmark::State& state) {
    CodeBench bench;
    CDlgCodeEditor listing(bench.bench.context, bench.location, nullptr);
    Show(listing);
    for (auto _ : state) listing.RunCommand(command::kCodeCopyAll);
    state.counters["chars"] = static_cast<double>(QGuiApplication::clipboard()->text().size());
}
BENCHMARK(BM_CodeListingCopyAll)->Unit(benchmark::kMillisecond);

// One digit typed at the end of the patch editor's text, its decoding and status included; the
// backspace that takes it away again is not timed.
void TypeDigits(benchmark::State& state, CDlgMiniHexEdit& editor) {
    editor.edit()->moveCursor(QTextCursor::End);
    for (auto _ : state) {
        QKeyEvent digit(QEvent::KeyPress, Qt::Key_0, Qt::NoModifier, QStringLiteral("0"));
        QCoreApplication::sendEvent(editor.edit(), &digit);
        state.PauseTiming();
        QKeyEvent backspace(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
        QCoreApplication::sendEvent(editor.edit(), &backspace);
        state.ResumeTiming();
    }
}

void BM_PatchKeystroke(benchmark::State& state) {
    CodeBench bench;
    CDlgMiniHexEdit editor(bench.bench.context, *bench.code, 0, QPoint(0, 0), nullptr);
    Show(editor);
    TypeDigits(state, editor);
}
BENCHMARK(BM_PatchKeystroke)->Unit(benchmark::kMillisecond);

void BM_PatchKeystrokeInSwitch(benchmark::State& state) {
    CodeBench bench;
    // A tableswitch that fills the whole code: the opcode, 3 padding bytes, default, low, high and
    // (65,535 - 16) / 4 offsets.
    std::vector<std::uint8_t>& code = bench.code->Code();
    const std::uint32_t high = (65535 - 16) / 4 - 1;
    code.assign(65535 - (65535 - 16) % 4, 0);
    code[0] = 0xAA;
    code[12] = static_cast<std::uint8_t>(high >> 24);
    code[13] = static_cast<std::uint8_t>(high >> 16);
    code[14] = static_cast<std::uint8_t>(high >> 8);
    code[15] = static_cast<std::uint8_t>(high);
    CDlgMiniHexEdit editor(bench.bench.context, *bench.code, 0, QPoint(0, 0), nullptr);
    Show(editor);
    if (editor.lengthLabel()->text() != QString::number(code.size())) state.SkipWithError("not one switch");
    TypeDigits(state, editor);
}
BENCHMARK(BM_PatchKeystrokeInSwitch)->Unit(benchmark::kMillisecond);
// The pool of the generated class replaced by 65,534 Utf8 entries: every slot a chooser row.
void FillWithUtf8(ConstantPool& pool) {
    pool.resize(1);
    for (int i = 1; i < 65535; ++i) {
        pool.push_back(std::make_unique<CONSTANT_Utf8_info>(u"java/lang/Name" + Utf8ToUtf16(std::to_string(i)), nullptr));
    }
}

void BM_ChooserOpen(benchmark::State& state) {
    BenchContext bench(MaxPoolClass());
    FillWithUtf8(bench.context.document.Class()->Pool());
    int rows = 0;
    for (auto _ : state) {
        CDlgEditUx dialog(bench.context, nullptr, bench.context.document.Class()->Pool(), UxMode::kUtf8, 40000);
        dialog.show();
        dialog.list()->showPopup();
        QApplication::processEvents();
        dialog.list()->view()->viewport()->repaint();
        rows = dialog.list()->count();
        dialog.list()->hidePopup();
    }
    state.counters["rows"] = rows;
}
BENCHMARK(BM_ChooserOpen)->Unit(benchmark::kMillisecond);

void BM_Utf8EditorOpenAndSave(benchmark::State& state) {
    BenchContext bench(MaxPoolClass());
    ConstantPool& pool = bench.context.document.Class()->Pool();
    pool.resize(1);
    std::u16string text;
    for (int i = 0; text.size() < 65535; ++i) text += u"word" + Utf8ToUtf16(std::to_string(i)) + u' ';
    text.resize(65535);
    pool.push_back(std::make_unique<CONSTANT_Utf8_info>(text, nullptr));
    for (auto _ : state) {
        CDlgEditUtf8 dialog(bench.context, nullptr, pool, 1);
        dialog.show();
        QApplication::processEvents();
        dialog.textEdit()->viewport()->repaint();
        // A changed text (its first character replaced): the whole text is read back and encoded.
        dialog.textEdit()->moveCursor(QTextCursor::Start);
        dialog.textEdit()->moveCursor(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
        dialog.textEdit()->insertPlainText(QStringLiteral("x"));
        for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
            if (button->text() == QStringLiteral("Save")) button->click();
        }
        if (!dialog.TakeResult()) state.SkipWithError("not saved");
    }
}
BENCHMARK(BM_Utf8EditorOpenAndSave)->Unit(benchmark::kMillisecond);

// Says Yes to every question and chooses nothing.
class YesInteraction final : public UserInteraction {
public:
    MessageAnswer ShowMessage(OwnerWindow, std::u16string_view, std::u16string_view, MessageIcon,
                              MessageButtons buttons) override {
        return buttons == MessageButtons::kOk ? MessageAnswer::kOk : MessageAnswer::kYes;
    }
    std::optional<std::u16string> ChooseOpenFile(OwnerWindow, const FileDialogOptions&) override { return {}; }
    std::optional<std::u16string> ChooseSaveFile(OwnerWindow, const FileDialogOptions&) override { return {}; }
    std::optional<FontSpec> ChooseFixedFont(OwnerWindow, const FontSpec&) override { return {}; }
    void ShowTextReport(OwnerWindow, std::u16string_view, std::u16string_view) override {}
    int RunDialog(ModalDialog) override { return 0; }
};

QPushButton& Button(QWidget& dialog, const QString& text) {
    for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
        if (button->text() == text) return *button;
    }
    std::abort();
}

void BM_RestoreClickToLastLine(benchmark::State& state) {
    const GeneratedClass generated = ManyMethodsClass();
    BenchContext bench(generated);
    YesInteraction yes;
    bench.context.interaction = &yes;
    bench.context.logger = std::make_unique<CLogDummy>();
    std::size_t lines = 0;
    for (auto _ : state) {
        state.PauseTiming();
        bench.context.document.Reset(std::make_unique<CClassFile>(&bench.log));
        if (!bench.context.document.Class()->LoadFromBytes(generated.bytes, (bench.folder.path() / "Bench.class").u16string())) {
            std::abort();
        }
        CDlgRestoreDebugInfo dialog(bench.context);
        Show(dialog);
        QEventLoop loop;
        QObject::connect(&dialog, &CDlgRestoreDebugInfo::runFinished, &loop, &QEventLoop::quit);
        state.ResumeTiming();
        Button(dialog, "Restore").click();
        loop.exec();
        dialog.repaint();
        lines = dialog.log().lines().size();
    }
    state.counters["lines"] = static_cast<double>(lines);
}
BENCHMARK(BM_RestoreClickToLastLine)->Unit(benchmark::kMillisecond);

// A class whose pool is filled up to 65,535 slots with Utf8 constants, and the newest Python bridge
// of the build.
struct DecryptBench {
    DecryptBench() : bench(ManyMethodsClass()) {
        ConstantPool& pool = bench.context.document.Class()->Pool();
        for (int i = 0; pool.size() < 65535; ++i) {
            AppendConstant(pool, std::make_unique<CONSTANT_Utf8_info>(u"secret text " + Utf8ToUtf16(std::to_string(i)),
                                                                      nullptr));
        }
        bench.context.interaction = &yes;
        // The settings look for bridges in the bench's own program folder.
        for (const PythonVersionInfo& row : kPythonVersions) {
            const std::filesystem::path built = std::filesystem::path(VELLMORA_PROGRAM_DIR) / row.bridge_library;
            std::error_code error;
            if (std::filesystem::exists(built, error)) {
                std::filesystem::copy_file(built, bench.folder.path() / row.bridge_library, error);
            }
        }
        if (bench.context.settings.python().LoadNewestPython() == 0) std::abort();
        bench.context.programDirectory = Utf8ToUtf16(bench.folder.path().string() + "/");
    }
    BenchContext bench;
    YesInteraction yes;
};

void BM_MultiDecryptOpen(benchmark::State& state) {
    DecryptBench decrypt;
    int rows = 0;
    for (auto _ : state) {
        CDlgPythonMultiDecrypt dialog(decrypt.bench.context);
        Show(dialog);
        dialog.findChild<QTableView*>()->viewport()->repaint();
        rows = dialog.rows().rowCount();
    }
    state.counters["rows"] = rows;
}
BENCHMARK(BM_MultiDecryptOpen)->Unit(benchmark::kMillisecond);

void BM_MultiDecryptAll(benchmark::State& state) {
    DecryptBench decrypt;
    const std::string script = "def vm_decryptUTF8(inBuf):\n    return [b ^ 1 for b in inBuf[:-1]]\n";
    const auto path = decrypt.bench.folder.path() / "flip.py";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    std::fwrite(script.data(), 1, script.size(), file);
    std::fclose(file);
    class LoadThis final : public UserInteraction {
    public:
        explicit LoadThis(std::u16string path) : path_(std::move(path)) {}
        MessageAnswer ShowMessage(OwnerWindow, std::u16string_view, std::u16string_view, MessageIcon,
                                  MessageButtons) override {
            std::abort();  // a script error: the figure would mean nothing
        }
        std::optional<std::u16string> ChooseOpenFile(OwnerWindow, const FileDialogOptions&) override { return path_; }
        std::optional<std::u16string> ChooseSaveFile(OwnerWindow, const FileDialogOptions&) override { return {}; }
        std::optional<FontSpec> ChooseFixedFont(OwnerWindow, const FontSpec&) override { return {}; }
        void ShowTextReport(OwnerWindow, std::u16string_view, std::u16string_view) override { std::abort(); }
        int RunDialog(ModalDialog) override { return 0; }

    private:
        std::u16string path_;
    } load(path.u16string());
    decrypt.bench.context.interaction = &load;
    CDlgPythonMultiDecrypt dialog(decrypt.bench.context);
    Show(dialog);
    Button(dialog, "Load Script").click();
    for (int row = 0; row < dialog.rows().rowCount(); ++row) dialog.rows().SetChecked(row, true);
    for (auto _ : state) {
        Button(dialog, "Decrypt").click();
        dialog.findChild<QTableView*>()->viewport()->repaint();
    }
    state.counters["rows"] = dialog.rows().rowCount();
}
BENCHMARK(BM_MultiDecryptAll)->Unit(benchmark::kMillisecond);

void BM_SettingsOpen(benchmark::State& state) {
    DecryptBench decrypt;
    for (auto _ : state) {
        CDlgSettings dialog(decrypt.bench.context);
        Show(dialog);
        dialog.repaint();
    }
}
BENCHMARK(BM_SettingsOpen)->Unit(benchmark::kMillisecond);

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
