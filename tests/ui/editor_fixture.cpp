/*
 * Compiles two small Java sources once per suite and gives each editor test a freshly loaded class
 * made from them. SetUpTestSuite leaves the folders of compiled classes in the shared sample_.
 * SetUp then loads p/Outer into the test's own context, and the fixture's helpers read, search and
 * save that class through context_.document. Press and Key need no fixture and work on whatever
 * dialog they are given.
 */
#include "editor_fixture.h"

#include <QTest>

#include "base/text_convert.h"
#include "text/constant_text.h"

namespace vel::test {

namespace {

// A local class (EnclosingMethod with a method), an anonymous class in a field initializer
// (EnclosingMethod with method index 0), fields and methods of several flags, and one of each
// value constant.
const char kOuterSource[] = R"(package p;
public class Outer {
    static int counter;
    static final int LIMIT = 100000;
    static final Runnable INIT = new Runnable() { public void run() { counter += 100; } };
    private long big = 1234567890123L;
    double ratio = 2.5;
    float scale = 3.5f;
    String greeting = "hello";
    Runnable make() {
        class Local implements Runnable { public void run() { counter++; } }
        return new Local();
    }
    public static void main(String[] args) {
        new Outer().make().run();
        int[] limit = {LIMIT};
        System.out.println("counter=" + counter + " limit=" + limit[0]);
    }
}
)";

// Lambdas and string concatenation (MethodHandle, MethodType, InvokeDynamic) and a module (Module,
// Package), compiled for Java 17.
const char kModernSource[] = R"(package demo.app;
import java.util.function.IntSupplier;
public class Modern {
    public static void main(String[] args) {
        IntSupplier answer = () -> 42;
        System.out.println("answer=" + answer.getAsInt() + args.length);
    }
}
)";
// The exported package has to be the one kModernSource declares, since javac rejects the export of
// a package without classes.
const char kModuleInfo[] = "module demo.app { exports demo.app; }\n";

}  // namespace

// Each build gets a folder of its own, so the outputs of two javac runs for different releases do
// not mix.
struct EditorTest::Sample {
    TempDir dir;
    TempDir modern_dir;
    std::filesystem::path classes;
    std::filesystem::path modern_classes;
};

std::unique_ptr<EditorTest::Sample> EditorTest::sample_;

void EditorTest::SetUpTestSuite() {
    if (!JdkTool("javac")) return;
    sample_ = std::make_unique<Sample>();
    // For release 8 javac turns string concatenation into StringBuilder calls, where from 9 on it
    // emits invokedynamic. -g adds the local variable tables, which javac leaves out by default.
    JavaBuild build = CompileJava(sample_->dir.path(), {{"p/Outer.java", kOuterSource}}, {"--release", "8", "-g"});
    ASSERT_TRUE(build.ok) << build.error;
    sample_->classes = build.classes_dir;
    JavaBuild modern = CompileJava(sample_->modern_dir.path(),
                                   {{"module-info.java", kModuleInfo}, {"demo/app/Modern.java", kModernSource}},
                                   {"--release", "17"});
    ASSERT_TRUE(modern.ok) << modern.error;
    sample_->modern_classes = modern.classes_dir;
}

void EditorTest::TearDownTestSuite() { sample_.reset(); }

void EditorTest::SetUp() {
    VEL_REQUIRE_JDK();
    // sample_ stays null when SetUpTestSuite found no javac, and Load dereferences it.
    ASSERT_TRUE(sample_);
    Load("p/Outer");
}

const std::filesystem::path& EditorTest::ClassesDir() { return sample_->classes; }
const std::filesystem::path& EditorTest::ModernClassesDir() { return sample_->modern_classes; }

void EditorTest::Load(const std::string& name) {
    std::filesystem::path path = sample_->classes / (name + ".class");
    // A name missing from the Java 8 output is taken from the Java 17 output: "p/Outer$1" is found
    // at once, "demo/app/Modern" falls through to here.
    if (!std::filesystem::exists(path)) path = sample_->modern_classes / (name + ".class");
    context_.document.Reset(std::make_unique<CClassFile>(context_.logger.get()));
    ASSERT_TRUE(context_.document.Class()->Load(Utf8ToUtf16(path.string()))) << path;
}

std::vector<std::uint8_t> EditorTest::Bytes() {
    std::optional<std::vector<std::uint8_t>> bytes = context_.document.Class()->Serialize();
    EXPECT_TRUE(bytes);
    return bytes.value_or(std::vector<std::uint8_t>{});
}

std::uint16_t EditorTest::IndexOf(std::uint8_t tag, std::u16string_view text) {
    const ConstantPool& pool = context_.document.Class()->Pool();
    // Index 0 is no entry in a class file's pool. A long or double takes two indexes and the
    // second holds no entry, hence the null check below.
    for (std::size_t index = 1; index < pool.size(); ++index) {
        if (!pool[index] || pool[index]->tag() != tag) continue;
        std::optional<std::u16string> row = ConstantEntryText(pool, index, true);
        // The match is by substring and the first hit wins, so a short text such as "counter" can
        // also stop at "counter=".
        if (row && row->find(text) != std::u16string::npos) return static_cast<std::uint16_t>(index);
    }
    ADD_FAILURE() << "no entry " << Utf16ToUtf8(text).value_or("");
    return 0;
}

std::vector<std::u16string> EditorTest::Messages() const { return ui_.MessageTexts(); }

std::unique_ptr<CClassFile> EditorTest::SaveAndReload() {
    // Writing to the test's own folder leaves the compiled classes that the suite shares as they
    // are.
    const std::u16string path = Utf8ToUtf16((temp_.path() / "Saved.class").string());
    EXPECT_TRUE(context_.document.Class()->Save(path));
    auto reloaded = std::make_unique<CClassFile>(context_.logger.get());
    EXPECT_TRUE(reloaded->Load(path));
    return reloaded;
}

void Press(QDialog& dialog, const QString& text) {
    for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
        if (button->text() == text) {
            ASSERT_TRUE(button->isVisible() && button->isEnabled()) << text.toStdString();
            QTest::mouseClick(button, Qt::LeftButton);
            // The click may have closed the dialog, so the remaining buttons are not looked at.
            return;
        }
    }
    ADD_FAILURE() << "no button " << text.toStdString();
}

void Key(QDialog& dialog, Qt::Key key) { QTest::keyClick(&dialog, key); }

}  // namespace vel::test
