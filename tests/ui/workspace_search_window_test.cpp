/*
 * Drives the workspace search window through the real main window, over a jar of two small classes
 * built with the JDK's tools. The fixture builds the jar, then creates the settings and the window
 * on one shared context whose prompts are answered by a script. The test opens the jar, runs each
 * query with mouse clicks, and double-clicks the single hit. It then follows that hit into the
 * workspace's current class, the tab, the member and the selected instruction line. Each round
 * ends on the other class, so the next double click has to switch classes again.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>

#include <filesystem>

#include "app/workspace.h"
#include "base/text_convert.h"
#include "java_build.h"
#include "model/attribute_types.h"
#include "scripted_context.h"
#include "scripted_interaction.h"
#include "ui/common/list_view.h"
#include "ui/common/menu_resources.h"
#include "ui/common/text_table.h"
#include "ui/main/main_window.h"
#include "ui/main/member_page.h"
#include "ui/main/workspace_search_window.h"
#include "ui/main/workspace_view.h"
#include "ui_test_support.h"

namespace vel {
namespace {

namespace fs = std::filesystem;
using Kind = ClassSearchQuery::Kind;

std::u16string U16(const fs::path& path) { return Utf8ToUtf16(path.string()); }
std::string Narrow(const QString& text) { return text.toStdString(); }

// Position of the methods page in the main window's tabs. The test casts the widget at this index
// to MemberPage without a check, so the number must follow any reordering of the tabs.
constexpr int kMethodsTab = 3;

class WorkspaceSearchWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        VEL_REQUIRE_JDK();
        // Both statics are made once per process. The directory is declared before the build that
        // lives in it, so it is destroyed after it.
        static test::TempDir compiled;
        static test::JavaBuild build = test::CompileJava(
            compiled.path(),
            {{"p/Main.java",
              "package p; public class Main { public static void main(String[] a) {"
              " System.out.println(\"hello from main\"); System.out.println(Util.NAME); } }"},
             {"p/Util.java", "package p; public class Util { public static String NAME = \"util\"; }"}},
            {"--release", "8"});
        ASSERT_TRUE(build.ok) << build.error;
        jar_ = temp_.path() / "app.jar";
        test::CommandResult made = test::RunCommand({*test::JdkTool("jar"), "--create", "--file", jar_.string(),
                                                     "-C", build.classes_dir.string(), "."});
        ASSERT_EQ(made.exit_code, 0) << made.output;
        ShellVerb no_verb{ui_, temp_.path() / "no-verb.desktop", "/nowhere/vellmora"};
        context_.settings.Create(no_verb);
        window_ = std::make_unique<CDlgMain>(context_);
        window_->show();
    }

    QAction& SearchAction() { return *FindCommand(*window_->menuBar(), command::kSearchWorkspace); }

    test::TempDir temp_;
    test::ScriptedInteraction ui_;
    // Built from temp_ and ui_, so it must stay declared after them; window_ comes later still and
    // is destroyed before the context it was created on.
    AppContext context_ = test::ScriptedContext(U16(temp_.path()) + u"/", ui_);
    std::unique_ptr<CDlgMain> window_;
    fs::path jar_;
};

struct SearchCase {
    const char* what;
    ClassSearchQuery query;
    const char* instruction;  // the mnemonic the Code line of the place shows
};

TEST_F(WorkspaceSearchWindowTest, ADoubleClickedResultOpensTheClassAtThePlace) {
    EXPECT_FALSE(SearchAction().isEnabled());
    EXPECT_EQ(SearchAction().shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+F")));
    ui_.file_answers = {U16(jar_)};
    window_->RunCommand(command::kOpen);
    ASSERT_TRUE(context_.workspace);
    ASSERT_TRUE(SearchAction().isEnabled());
    SearchAction().trigger();
    WorkspaceSearchWindow* search = window_->searchWindow();
    ASSERT_NE(search, nullptr);
    // The clicks below need a window that is really on screen and laid out.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(search));
    const std::size_t main = *context_.workspace->Find("p/Main.class");

    // Util's initializer also touches NAME but writes it, so asking for reads leaves one hit, in
    // Main. The upper-case text has to match part of "hello from main" regardless of case.
    const SearchCase cases[] = {
        {"a field read", {.kind = Kind::kField, .owner = u"p.Util", .name = u"NAME", .access = ClassSearchQuery::Access::kReads},
         "getstatic"},
        {"a string", {.kind = Kind::kText, .text = u"HELLO FROM"}, "ldc"},
    };
    for (const SearchCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The class shown before is another one, so that the double click has to open it.
        search->SetQuery(c.query);
        // The spy is connected before the click because the search may finish before the wait
        // starts; the count test below covers that case, where wait() would sit out its minute.
        QSignalSpy finished(search, &WorkspaceSearchWindow::searchFinished);
        QTest::mouseClick(search->searchButton(), Qt::LeftButton);
        ASSERT_TRUE(finished.count() == 1 || finished.wait(60000));
        ASSERT_EQ(search->Hits().size(), 1u) << Narrow(search->status()->text());
        EXPECT_EQ(search->Hits()[0].class_name, u"p/Main.class");
        EXPECT_EQ(Narrow(search->status()->text()), "1 found in 2 of 2 classes");

        TextTableView& table = *search->results();
        const QRect row = table.visualRect(table.model()->index(0, 0));
        // An empty rectangle means the row is not displayed, and its center would be no place to
        // click.
        ASSERT_FALSE(row.isEmpty());
        QTest::mouseDClick(table.viewport(), Qt::LeftButton, Qt::NoModifier, row.center());

        ASSERT_EQ(context_.workspace->Current(), main);
        ASSERT_EQ(window_->tabs().currentIndex(), kMethodsTab);
        auto& page = *static_cast<MemberPage*>(window_->tabs().widget(kMethodsTab));
        // Main also has a compiler-made constructor, so the name shows that the right method was
        // selected.
        EXPECT_EQ(page.detail(MemberPage::kName)->text(), "main");
        const int line = page.propertiesList()->SelectedRow();
        ASSERT_GE(line, 0);
        const QString text = page.propertiesList()->model()->index(line, 0).data().toString();
        // The line starts with the offset as eight upper-case hex digits, so an offset of 26 gives
        // "0000001A".
        const QString offset = QStringLiteral("%1").arg(*search->Hits()[0].hit.offset, 8, 16, QLatin1Char('0')).toUpper();
        EXPECT_TRUE(text.startsWith(offset + " : " + c.instruction)) << Narrow(text);
        // The next case starts from the other class.
        emit window_->workspaceView().classChosen(*context_.workspace->Find("p/Util.class"));
        ASSERT_NE(context_.workspace->Current(), main);
    }
}

}  // namespace
}  // namespace vel
