/*
 * Compiles one Java class with javac for a whole test suite, loads it anew into each test's
 * context, and drives list views and context menus with synthetic mouse events. The suite set-up
 * keeps the class file's path and dump in a static sample, which the tear-down frees. The per-test
 * set-up parses the file again, so what one test edits in memory does not reach the next. The row
 * helpers read texts through the list's model, and the row number they give is what the click
 * helpers take.
 */
#include "page_fixture.h"

#include <QTest>

#include "base/logger.h"
#include "base/text_convert.h"
#include "ui/common/menu_resources.h"

namespace vel::test {

namespace {

// Members of each kind, a ConstantValue, a Long and a Double, an exception table, a throws clause,
// an inner class and a non-ASCII string.
const char kSampleSource[] = R"(package p;
import java.io.Serializable;
public class Sample implements Runnable, Serializable {
    public static final int MAX = 42;
    public static final long BIG = 1234567890123L;
    protected double ratio = 2.5;
    float scale = 3.5f;
    private String name = "sample \u00e9t\u00e9";
    public void run() {
        try { System.out.println(name + MAX + BIG); } catch (RuntimeException e) { ratio = -1; }
    }
    static synchronized int twice(int x) { return x * 2; }
    public static void main(String[] args) throws Exception { new Sample().run(); }
    class Inner {}
}
)";

}  // namespace

// path points into dir, so it is good only as long as the sample itself lives.
struct PageTest::Sample {
    TempDir dir;
    std::string path;
    DumpedClass dump;
};

std::unique_ptr<PageTest::Sample> PageTest::sample_;

void PageTest::SetUpTestSuite() {
    // With no javac this returns without a failure and sample_ stays null; SetUp deals with the
    // missing JDK before it touches the sample.
    if (!JdkTool("javac")) return;
    sample_ = std::make_unique<Sample>();
    JavaBuild build = CompileJava(sample_->dir.path(), {{"p/Sample.java", kSampleSource}}, {"--release", "8", "-g"});
    ASSERT_TRUE(build.ok) << build.error;
    sample_->path = (sample_->dir.path() / "classes" / "p" / "Sample.class").string();
    sample_->dump = DumpClass(sample_->path);
}

void PageTest::TearDownTestSuite() { sample_.reset(); }

void PageTest::SetUp() {
    VEL_REQUIRE_JDK();
    ASSERT_TRUE(sample_);
    // The logger has to be in place before LoadSample, which hands its raw pointer to the new
    // class.
    context_.logger = std::make_unique<CLogDummy>();
    LoadSample();
}

void PageTest::LoadSample() {
    context_.document.Reset(std::make_unique<CClassFile>(context_.logger.get()));
    ASSERT_TRUE(context_.document.Class()->Load(Utf8ToUtf16(sample_->path)));
}

const std::string& PageTest::SamplePath() { return sample_->path; }
const DumpedClass& PageTest::Dump() { return sample_->dump; }

std::vector<std::u16string> PageTest::Rows(const ListView& list) {
    std::vector<std::u16string> rows;
    const QAbstractItemModel* model = list.model();
    for (int row = 0; row < model->rowCount(); ++row) rows.push_back(ToU16(model->index(row, 0).data().toString()));
    return rows;
}

int PageTest::MemberRow(const ListView& list, std::u16string_view name) {
    const auto rows = Rows(list);
    for (std::size_t row = 0; row < rows.size(); ++row) {
        const std::u16string_view text = rows[row];
        if (!text.starts_with(name)) continue;
        const std::u16string_view rest = text.substr(name.size());
        // The name must end where the match ends: "MAX" fits "MAX : int" and "run" fits "run()",
        // but "ma" does not fit "main(...)", whose rest starts with "in".
        if (rest.empty() || rest.starts_with(u"(") || rest.starts_with(u" : ")) return static_cast<int>(row);
    }
    return -1;
}

QMenu* PageTest::RightClick(ListView& list, int row, QWidget& menu_owner) {
    // For row -1 the click lands two pixels above the bottom edge of the viewport, which is an
    // empty spot as long as the rows do not fill the list.
    QPoint at = row >= 0 ? list.visualRect(list.model()->index(row, 0)).center()
                         : QPoint(2, list.viewport()->height() - 2);
    QTest::mousePress(list.viewport(), Qt::RightButton, {}, at);
    QTest::mouseRelease(list.viewport(), Qt::RightButton, {}, at);
    // The owner may hold several menus, so the visible one is taken as the one that opened; null
    // means that none did.
    for (QMenu* menu : menu_owner.findChildren<QMenu*>()) {
        if (menu->isVisible()) return menu;
    }
    return nullptr;
}

void PageTest::Select(ListView& list, int row) {
    // Scroll first: the rectangle of a row outside the viewport would put the click outside it
    // too.
    list.scrollTo(list.model()->index(row, 0));
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualRect(list.model()->index(row, 0)).center());
}

std::vector<std::pair<int, bool>> PageTest::CommandStates(const QMenu& menu) {
    std::vector<std::pair<int, bool>> states;
    for (QAction* action : menu.actions()) {
        if (!action->isSeparator()) states.emplace_back(action->data().toInt(), action->isEnabled());
    }
    return states;
}

void PageTest::ExpectMenuEnabled(ListView& list, int row, QWidget& menu_owner, const QMenu* expected,
                                 const std::vector<int>& commands) {
    QMenu* menu = RightClick(list, row, menu_owner);
    // A fatal check, since a null menu must not reach the dereference below.
    ASSERT_EQ(menu, expected);
    std::vector<std::pair<int, bool>> enabled;
    for (int command : commands) enabled.emplace_back(command, true);
    EXPECT_EQ(CommandStates(*menu), enabled);
    // A menu left open would be found as the visible one by the next RightClick.
    menu->hide();
}

const std::vector<int> PageTest::kAttributeCommands{command::kAttributeEdit, command::kAttributeView,
                                                    command::kAttributeAdd, command::kAttributeDelete};

}  // namespace vel::test
