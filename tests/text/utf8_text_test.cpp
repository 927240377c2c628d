// The text of Utf8 constants: which bytes are modified UTF-8 (the JVM is the judge), how they are
// shown, and that reading a shown text back gives the very bytes it was made from.

#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "base/modified_utf8.h"
#include "javap_corpus.h"
#include "model/constant_pool.h"
#include "text/utf8_text.h"

namespace vel {
namespace {

using namespace std::string_literals;

// The entry takes the bytes as they come, with no check here, so a test can build constants the
// encoding forbids. The length comes from the view, not from a terminator, so zero bytes inside
// the string count.
std::unique_ptr<CONSTANT_Utf8_info> Raw(std::string_view bytes) {
    return std::make_unique<CONSTANT_Utf8_info>(
        nullptr, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

// Byte strings are compared and reported through this, because many of them cannot be printed. The
// loop variable is unsigned for a reason: a negative char shifted right would index before the
// digit table. 0xC0 gives index 12, then 0, so "C0".
std::string Hex(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (unsigned char byte : bytes) (text += kDigits[byte >> 4]) += kDigits[byte & 0xF];
    return text;
}

// Byte strings around every rule of the encoding: each length of sequence, the shortest and
// longest value of each, overlong forms, surrogates alone and in pairs, the 4-byte form, cut
// sequences, bytes without a lead, zero.
const std::vector<std::string>& EdgeStrings() {
    // Literals holding a zero byte carry an explicit length, since a conversion from a plain
    // literal would stop at the zero. The last entry is split in two because "a" is a hexadecimal
    // digit and would otherwise be read into the \xBD escape.
    static const std::vector<std::string> strings = {
        "", "abc", std::string("\0", 1), std::string("a\0b", 3), "\x01\x7F", "\xC0\x80", "\xC0\x81", "\xC1\xBF",
        "\xC2\x80", "\xDF\xBF", "\xE0\x80\x80", "\xE0\x9F\xBF", "\xE0\xA0\x80", "\xE4\xB8\xAD\xE6\x96\x87",
        "\xED\xA0\x80", "\xED\xB0\x80", "\xED\xA0\xBD\xED\xB8\x80", "\xED\xB8\x80\xED\xA0\xBD", "\xEF\xBF\xBF",
        "\xF0\x9F\x98\x80", "\xF8\x88\x80\x80\x80", "\xFF", "\x80", "\xBF", "\xC2", "\xE4\xB8", "a\xE4\xB8",
        "\xC2\x41", "\xE4\x41\x80", "\xE4\xB8\x41", "\xE2\x80\xA8\xC2\xA0\xE2\x80\x8B\xEF\xBB\xBF", "\\u0041\\x41\\",
        "tab\tline\ncr\r", "\xED\xA0\xBD" "a",
    };
    return strings;
}

// Random strings over the bytes that matter: ASCII, the backslash, the letters of escapes, zero,
// lead and continuation bytes of every kind.
std::vector<std::string> RandomStrings(std::size_t count) {
    static constexpr unsigned char kAlphabet[] = {'a', '\\', 'u', 'x', '0', 'n', '\n', '\r', '\t', 0x00, 0x01, 0x7F,
                                                  0x80, 0xA0, 0xB0, 0xBD, 0xBF, 0xC0, 0xC1, 0xC2, 0xDF, 0xE0,
                                                  0xE2, 0xED, 0xEF, 0xF0, 0xFF};
    // The fixed seed gives the same strings in every run, so a failure can be repeated. A shorter
    // list is also the beginning of a longer one: the 300 strings put to the JVM are the first 300
    // of the 50000 read back below.
    std::mt19937 random(24);
    std::vector<std::string> strings;
    for (std::size_t i = 0; i < count; ++i) {
        // Lengths run from 0 to 11, so empty and repeated strings can occur.
        std::string bytes(random() % 12, '\0');
        for (char& byte : bytes) byte = static_cast<char>(kAlphabet[random() % sizeof kAlphabet]);
        strings.push_back(bytes);
    }
    return strings;
}

// Prints one line per file, in argument order, which is what lets the test match verdicts to
// strings. Each file gets a new class loader because all of them define the same class name, and
// one loader refuses a second definition with an error that is not a ClassFormatError. Such an
// error is not caught here and ends the program with a nonzero exit code.
const char kJudgeSource[] = R"(import java.nio.file.*;
public class Judge {
    public static void main(String[] files) throws Exception {
        for (String file : files) {
            byte[] bytes = Files.readAllBytes(Paths.get(file));
            try {
                new ClassLoader() { Class<?> define() { return defineClass(null, bytes, 0, bytes.length); } }.define();
                System.out.println("loaded");
            } catch (ClassFormatError e) {
                System.out.println("refused");
            }
        }
    }
})";

TEST(ModifiedUtf8, TheDecoderAcceptsWhatTheJvmAccepts) {
    VEL_REQUIRE_JDK();
    test::TempDir temp;
    test::JavaBuild build = test::CompileJava(temp.path(), {{"Judge.java", kJudgeSource}, {"Holder.java", "class Holder {}"}},
                                              {"--release", "8"});
    ASSERT_TRUE(build.ok) << build.error;
    std::vector<std::string> strings = EdgeStrings();
    for (std::string& bytes : RandomStrings(300)) strings.push_back(std::move(bytes));
    // Each string in a Utf8 constant of its own copy of a class, which the JVM checks when it defines it.
    std::vector<std::string> command = {*test::JdkTool("java"), "-Xverify:all", "-cp", build.classes_dir.string(), "Judge"};
    // The class is loaded afresh for each string, so a file holds just one added constant and its
    // verdict concerns that string alone. Paths join the command in the order of the strings.
    for (std::size_t i = 0; i < strings.size(); ++i) {
        std::unique_ptr<CClassFile> holder = test::LoadClass(build.classes_dir / "Holder.class");
        ASSERT_TRUE(holder);
        // Index 0 names no constant in a class file's pool, so a result of 0 cannot be a place
        // where the entry was put.
        ASSERT_NE(AppendConstant(holder->Pool(), Raw(strings[i])), 0);
        const std::filesystem::path file = temp.path() / ("H" + std::to_string(i) + ".class");
        test::WriteBytes(file, *holder->Serialize());
        command.push_back(file.string());
    }
    const test::CommandResult java = test::RunCommand(command);
    ASSERT_EQ(java.exit_code, 0) << java.output;
    std::istringstream verdicts(java.output);
    std::size_t valid = 0;
    // Line n of the output belongs to string n. Running out of lines stops the test rather than
    // comparing with an empty verdict.
    for (const std::string& bytes : strings) {
        std::string verdict;
        ASSERT_TRUE(std::getline(verdicts, verdict));
        EXPECT_EQ(IsModifiedUtf8(bytes), verdict == "loaded") << Hex(bytes);
        valid += verdict == "loaded";
    }
    // Agreement would mean little if the JVM had loaded everything or refused everything, so both
    // verdicts must occur more than ten times.
    EXPECT_GT(valid, 10u);
    EXPECT_GT(strings.size() - valid, 10u);
}

TEST(ModifiedUtf8, TheEncoderWritesEachCodeUnitOnItsOwn) {
    struct Case {
        std::u16string text;
        std::string bytes;
    };
    // U+1F600 is the pair D83D DE00 in UTF-16, and each half becomes three bytes of its own, ED A0
    // BD and ED B8 80, instead of one 4-byte sequence. The zero unit becomes C0 80, and 07FF and
    // 0800 sit on either side of the step from two bytes to three.
    const Case cases[] = {
        {u"A", "A"},
        {std::u16string(1, u'\0'), "\xC0\x80"},
        {u"\u00e9", "\xC3\xA9"},
        {u"\u07ff\u0800", "\xDF\xBF\xE0\xA0\x80"},
        {u"\U0001F600", "\xED\xA0\xBD\xED\xB8\x80"},
        {std::u16string(1, char16_t(0xDC00)), "\xED\xB0\x80"},
        {u"\uffff", "\xEF\xBF\xBF"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Hex(Utf16ToModifiedUtf8(c.text)), Hex(c.bytes));
        EXPECT_EQ(ModifiedUtf8ToUtf16(c.bytes), c.text);
    }
    // Decoding replaces byte by byte: FF gives one U+FFFD, and the cut sequence E4 B8 gives two.
    EXPECT_EQ(ModifiedUtf8ToUtf16("a\xFF\xE4\xB8"), u"a\uFFFD\uFFFD\uFFFD");
}

TEST(Utf8Text, ShownWithEscapesWhereAPlainTextWouldHideOrLoseSomething) {
    struct Case {
        std::string bytes;
        std::u16string shown;       // one line
        std::u16string edit_text;  // the editor's
    };
    const Case cases[] = {
        {"java/lang/Object", u"java/lang/Object", u"java/lang/Object"},
        {"caf\xC3\xA9 \xE4\xB8\xAD", u"caf\u00e9 \u4e2d", u"caf\u00e9 \u4e2d"},
        {"smile \xED\xA0\xBD\xED\xB8\x80 end", u"smile \U0001F600 end", u"smile \U0001F600 end"},
        {"nul[\xC0\x80]", u"nul[\\u0000]", u"nul[\\u0000]"},
        {"lone[\xED\xA0\xBD] [\xED\xB8\x80]", u"lone[\\ud83d] [\\ude00]", u"lone[\\ud83d] [\\ude00]"},
        {"ctl[\x01\x1F\x7F\xC2\x85]", u"ctl[\\u0001\\u001f\\u007f\\u0085]", u"ctl[\\u0001\\u001f\\u007f\\u0085]"},
        {"a\tb\nc\rd\be\ff", u"a\\tb\\nc\\rd\\be\\ff", u"a\\tb\nc\\rd\\be\\ff"},
        {"back\\slash", u"back\\\\slash", u"back\\\\slash"},
        {"sep[\xE2\x80\xA8\xE2\x80\xA9\xC2\xA0\xE2\x80\x8B\xEF\xBB\xBF]", u"sep[\\u2028\\u2029\\u00a0\\u200b\\ufeff]",
         u"sep[\\u2028\\u2029\\u00a0\\u200b\\ufeff]"},
        {"zero[\0] ff[\xFF] cut[\xE4\xB8] 4-byte[\xF0\x9F\x98\x80]"s,
         u"zero[\\x00] ff[\\xff] cut[\\xe4\\xb8] 4-byte[\\xf0\\x9f\\x98\\x80]",
         u"zero[\\x00] ff[\\xff] cut[\\xe4\\xb8] 4-byte[\\xf0\\x9f\\x98\\x80]"},
        {"\xF3\xA0\x80\x81", u"\\xf3\\xa0\\x80\\x81", u"\\xf3\\xa0\\x80\\x81"},
        {"tag[\xED\xAD\x80\xED\xB0\x81]", u"tag[\\udb40\\udc01]", u"tag[\\udb40\\udc01]"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Utf8EntryText(Raw(c.bytes).get()), c.shown) << Hex(c.bytes);
        EXPECT_EQ(Utf8EditText(*Raw(c.bytes)), c.edit_text) << Hex(c.bytes);
    }
}

bool HasLoneSurrogate(std::u16string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            // The end is tested first, so a high surrogate in last place is reported without
            // reading past the text.
            if (i + 1 == text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) return true;
            // Steps over the low half of a good pair, which the next branch would otherwise report
            // as alone.
            ++i;
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
            return true;
        }
    }
    return false;
}

TEST(Utf8Text, ReadingAShownTextBackGivesItsBytes) {
    std::vector<std::string> strings = EdgeStrings();
    for (std::string& bytes : RandomStrings(50000)) strings.push_back(std::move(bytes));
    for (const std::string& bytes : strings) {
        const std::unique_ptr<CONSTANT_Utf8_info> entry = Raw(bytes);
        // Both the one-line text and the editor's text must lead back to the same bytes, though
        // they write newlines differently.
        for (const std::u16string& text : {*Utf8EntryText(entry.get()), Utf8EditText(*entry)}) {
            const Utf8TextBytes read = ParseUtf8Text(text);
            ASSERT_EQ(read.error, u"") << Hex(bytes);
            ASSERT_EQ(Hex(read.bytes), Hex(bytes));
            // Every text can be shown and typed: no surrogate without its partner.
            ASSERT_FALSE(HasLoneSurrogate(text)) << Hex(bytes);
        }
        // Text typed around a shown escape leaves it alone.
        const Utf8TextBytes edited = ParseUtf8Text(u"\u00e9" + Utf8EditText(*entry) + u"\U0001F600");
        ASSERT_EQ(Hex(edited.bytes), Hex("\xC3\xA9" + bytes + "\xED\xA0\xBD\xED\xB8\x80"));
    }
}

TEST(Utf8Text, TypedTextIsModifiedUtf8AndEscapesAreRead) {
    struct Case {
        std::u16string text;
        std::string bytes;
        std::u16string error;
    };
    // A zero typed as a character is encoded as C0 80, while \x00 puts in the single byte 00.
    // Error positions count from 1: in C:\new\dir the \n is accepted as a newline, so the first
    // complaint is the \d at character 7.
    const Case cases[] = {
        {u"\U0001F600", "\xED\xA0\xBD\xED\xB8\x80", u""},
        {std::u16string(u"a\0b", 3), "a\xC0\x80" "b", u""},
        {u"\\u0000\\uD83D\\uDE00\\u00E9", "\xC0\x80\xED\xA0\xBD\xED\xB8\x80\xC3\xA9", u""},
        {u"\\xff\\x00\\xC0\\x80", std::string("\xFF\0\xC0\x80", 4), u""},
        {u"\\\\ \\\" \\' \\n \\t \\r \\b \\f", "\\ \" ' \n \t \r \b \f", u""},
        {u"tab\there", "tab\there", u""},
        {u"a\\q", "", u"\"\\q\" at character 2 is not an escape: a backslash is written \\\\."},
        {u"end\\", "", u"\"\\\" at character 4 is not an escape: a backslash is written \\\\."},
        {u"\\u12g4", "", u"\"\\u12g4\" at character 1: \\u takes four hexadecimal digits."},
        {u"x\\u12", "", u"\"\\u12\" at character 2: \\u takes four hexadecimal digits."},
        {u"\\x4", "", u"\"\\x4\" at character 1: \\x takes two hexadecimal digits."},
        {u"C:\\new\\dir", "", u"\"\\d\" at character 7 is not an escape: a backslash is written \\\\."},
    };
    for (const Case& c : cases) {
        const Utf8TextBytes read = ParseUtf8Text(c.text);
        EXPECT_EQ(read.error, c.error) << test::Narrow(c.text);
        // The bytes are compared only for texts that are accepted; for a refused text the error
        // message is the whole expectation.
        if (c.error.empty()) {
            EXPECT_EQ(Hex(read.bytes), Hex(c.bytes)) << test::Narrow(c.text);
        }
    }
}

}  // namespace
}  // namespace vel
