// Utf8 constants through their editor as a person works it: the text shown, characters typed,
// Enter, the class saved. javap must read the saved class and the JVM must run it and print every
// string with the typed character added and nothing else changed.

#include <QApplication>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextDocument>

#include <sstream>

#include "editor_fixture.h"
#include "model/constant_pool.h"
#include "text/constant_text.h"
#include "text/utf8_text.h"
#include "ui/common/qt_text.h"
#include "ui/editors/edit_constant.h"
#include "ui/editors/edit_utf8_dialog.h"

namespace vel {
namespace {

using test::EditorTest;

struct JavaText {
    const char* literal;  // the inside of the Java string literal
    bool as_javap;        // javap shows it as we do (it shows a lone surrogate as "?" and spaces as they are)
};

const JavaText kTexts[] = {
    {"plain ascii", true},
    {"caf\\u00e9 \\u00c0", true},
    {"\\u4e2d\\u6587", true},
    {"smile \\uD83D\\uDE00 end", true},
    {"nul[\\u0000]", true},
    {"lone high[\\uD83D]", false},
    {"lone low[\\uDE00]", false},
    {"ctl[\\u0001\\u001f\\u007f\\u0085]", true},
    {"tab[\\t]nl[\\n]cr[\\r]", true},
    {"back\\\\slash \\\\u0041", true},
    {"sep[\\u2028\\u2029\\u00a0\\u200b\\ufeff]", false},
};

// Prints the code units of each string, one string a line.
std::string StringsSource() {
    std::string source = "public class Strings {\n    static final String[] TEXTS = {\n";
    for (const JavaText& text : kTexts) source += "        \"" + std::string(text.literal) + "\",\n";
    source += R"(    };
    public static void main(String[] args) {
        for (String text : TEXTS) {
            StringBuilder units = new StringBuilder();
            for (int i = 0; i < text.length(); i++) units.append(String.format(" %04x", (int) text.charAt(i)));
            System.out.println(units.toString().trim());
        }
    }
})";
    return source;
}

std::vector<std::string> Lines(const std::string& output) {
    std::vector<std::string> lines;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The string a line of Strings prints.
std::u16string Units(const std::string& line) {
    std::u16string text;
    std::istringstream in(line);
    for (std::string unit; in >> unit;) text += static_cast<char16_t>(std::stoul(unit, nullptr, 16));
    return text;
}

// javap's text of the Utf8 entry at `index`.
std::optional<std::string> JavapUtf8(const std::string& javap, std::size_t index) {
    const std::string start = "#" + std::to_string(index) + " = Utf8";
    for (const std::string& line : Lines(javap)) {
        const std::size_t at = line.find(start);
        if (at == std::string::npos || line.find_first_not_of(' ') != at) continue;
        const std::size_t text = line.find_first_not_of(' ', at + start.size());
        return text == std::string::npos ? std::string() : line.substr(text);
    }
    return std::nullopt;
}

bool HasLoneSurrogate(const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) ++i;
        else if (text[i].isSurrogate()) return true;
    }
    return false;
}

class Utf8EditorTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        build_ = test::CompileJava(temp_.path() / "java", {{"Strings.java", StringsSource()}}, {"--release", "8"});
        ASSERT_TRUE(build_.ok) << build_.error;
        class_path_ = build_.classes_dir / "Strings.class";
        context_.document.Reset(std::make_unique<CClassFile>(context_.logger.get()));
        ASSERT_TRUE(context_.document.Class()->Load(Utf8ToUtf16(class_path_.string())));
    }

    test::CommandResult Run(const std::filesystem::path& classes) {
        return test::RunCommand({*test::JdkTool("java"), "-Xverify:all", "-cp", classes.string(), "Strings"});
    }

    // Opens the editor on `index`, lets `work` type into it and gives the bytes stored after.
    std::string Edit(std::uint16_t index, const std::function<void(QPlainTextEdit&)>& work, QString* shown = nullptr) {
        Drive<CDlgEditUtf8>([&](CDlgEditUtf8& dialog) {
            QPlainTextEdit& edit = *dialog.textEdit();
            if (shown) *shown = edit.document()->toRawText();
            work(edit);
            if (dialog.isVisible()) test::Press(dialog, "Cancel");
        });
        EXPECT_EQ(EditConstant(context_, nullptr, index), EditOutcome::kSaved);
        EXPECT_TRUE(Messages().empty());
        return std::string(Utf8At(context_.document.Class()->Pool(), index)->String());
    }

    test::JavaBuild build_;
    std::filesystem::path class_path_;
};

void TypeAtEnd(QPlainTextEdit& edit, const QString& text) {
    QTest::keyClick(&edit, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(&edit, text);
}

TEST_F(Utf8EditorTest, EveryStringSurvivesATypedCharacterAndTheJvmRunsTheSavedClass) {
    const test::CommandResult before = Run(build_.classes_dir);
    ASSERT_EQ(before.exit_code, 0) << before.output;
    const std::vector<std::string> lines = Lines(before.output);
    ASSERT_EQ(lines.size(), std::size(kTexts));
    // javap writes its text in UTF-8 whatever the locale.
    const test::CommandResult javap = test::RunJdkToolCached(
        "javap", {"-J-Dfile.encoding=UTF-8", "-J-Dsun.stdout.encoding=UTF-8", "-v", class_path_.string()});
    ASSERT_EQ(javap.exit_code, 0) << javap.output;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(kTexts[i].literal);
        const std::uint16_t index = FindUtf8(context_.document.Class()->Pool(), Units(lines[i]));
        ASSERT_NE(index, 0);
        const std::string bytes_before(Utf8At(context_.document.Class()->Pool(), index)->String());
        // Shown as javap shows it, where javap can show it.
        const std::u16string row = *ConstantEntryText(context_.document.Class()->Pool(), index, false);
        if (kTexts[i].as_javap) {
            EXPECT_EQ(JavapUtf8(javap.output, index), Utf16ToUtf8(row));
        }
        QString shown;
        const std::string stored = Edit(index, [](QPlainTextEdit& edit) {
            TypeAtEnd(edit, "!");
            QTest::keyClick(&edit, Qt::Key_Return);
        }, &shown);
        EXPECT_FALSE(HasLoneSurrogate(shown)) << shown.toStdString();
        EXPECT_EQ(stored, bytes_before + "!");
    }
    const std::filesystem::path saved = temp_.path() / "saved";
    std::filesystem::create_directories(saved);
    ASSERT_TRUE(context_.document.Class()->Save(Utf8ToUtf16((saved / "Strings.class").string())));
    const test::CommandResult javap_saved = test::RunCommand({*test::JdkTool("javap"), "-v", (saved / "Strings.class").string()});
    EXPECT_EQ(javap_saved.exit_code, 0) << javap_saved.output;
    const test::CommandResult after = Run(saved);
    ASSERT_EQ(after.exit_code, 0) << after.output;
    std::vector<std::string> expected;
    for (const std::string& line : lines) expected.push_back(line + " 0021");
    EXPECT_EQ(Lines(after.output), expected);
}

// Bytes that are not modified UTF-8 are shown as \xhh and stay as they are when other characters
// are typed around them; a lone surrogate encoded in the class is a character, shown as \uhhhh.
TEST_F(Utf8EditorTest, BytesThatAreNotModifiedUtf8SurviveAnEditUntouched) {
    struct Case {
        std::string bytes;
        QString shown;
    };
    const Case cases[] = {
        {"a\xFF" "b", "a\\xffb"},
        {std::string("zero\0byte", 9), "zero\\x00byte"},
        {"over\xC1\x81long", "over\\xc1\\x81long"},
        {"cut\xE4\xB8", "cut\\xe4\\xb8"},
        {"four\xF0\x9F\x98\x80", "four\\xf0\\x9f\\x98\\x80"},
        {"cut surrogate\xED\xA0", "cut surrogate\\xed\\xa0"},
        {"lone surrogate\xED\xA0\x80", "lone surrogate\\ud800"},
        {"typed \\xff", "typed \\\\xff"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown.toStdString());
        const std::uint16_t index = AppendConstant(
            context_.document.Class()->Pool(),
            std::make_unique<CONSTANT_Utf8_info>(
                nullptr, std::span(reinterpret_cast<const std::uint8_t*>(c.bytes.data()), c.bytes.size())));
        ASSERT_NE(index, 0);
        EXPECT_EQ(ToQString(*ConstantEntryText(context_.document.Class()->Pool(), index, false)), c.shown);
        QString shown;
        const std::string stored = Edit(index, [](QPlainTextEdit& edit) {
            QTest::keyClick(&edit, Qt::Key_Home, Qt::ControlModifier);
            QTest::keyClicks(&edit, "<");
            TypeAtEnd(edit, ">");
            QTest::keyClick(&edit, Qt::Key_Return);
        }, &shown);
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(stored, "<" + c.bytes + ">");
    }
}

TEST_F(Utf8EditorTest, EnterSavesShiftEnterStartsALineTabMovesTheFocus) {
    const std::uint16_t index = FindUtf8(context_.document.Class()->Pool(), u"plain ascii");
    ASSERT_NE(index, 0);
    const std::string stored = Edit(index, [](QPlainTextEdit& edit) {
        QWidget* dialog = edit.window();
        dialog->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
        edit.setFocus();
        TypeAtEnd(edit, "a");
        QTest::keyClick(&edit, Qt::Key_Return, Qt::ShiftModifier);
        QTest::keyClicks(&edit, "b");
        QTest::keyClick(&edit, Qt::Key_Enter, Qt::ShiftModifier | Qt::KeypadModifier);
        QTest::keyClicks(&edit, "c");
        EXPECT_EQ(edit.document()->toRawText(), QString("plain asciia") + QChar::ParagraphSeparator + "b" +
                                                    QChar::ParagraphSeparator + "c");
        QTest::keyClick(&edit, Qt::Key_Tab);
        EXPECT_FALSE(edit.hasFocus());
        EXPECT_FALSE(edit.toPlainText().contains('\t'));
        ASSERT_TRUE(edit.isVisible());
        QTest::keyClick(&edit, Qt::Key_Return);
    });
    EXPECT_EQ(stored, "plain asciia\nb\nc");
    // The editor shows the line feeds as line breaks, the constant pool row as \n.
    EXPECT_EQ(*ConstantEntryText(context_.document.Class()->Pool(), index, false), u"plain asciia\\nb\\nc");
}

// Pasted text is stored as modified UTF-8, a no-break space and U+2028 as themselves.
TEST_F(Utf8EditorTest, PastedTextIsStoredAsModifiedUtf8) {
    const std::uint16_t index = FindUtf8(context_.document.Class()->Pool(), u"plain ascii");
    const std::string stored = Edit(index, [](QPlainTextEdit& edit) {
        edit.selectAll();
        edit.insertPlainText(QString::fromUtf8("\xF0\x9F\x98\x80\xC2\xA0\xE2\x80\xA8"));
        QTest::keyClick(&edit, Qt::Key_Return);
    });
    EXPECT_EQ(stored, "\xED\xA0\xBD\xED\xB8\x80\xC2\xA0\xE2\x80\xA8");
}

}  // namespace
}  // namespace vel
