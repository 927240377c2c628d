/*
 * Compiles small Java sources, searches the class files and compares the hits with the
 * instructions and constants those sources must produce. A query is first compiled, which can fail
 * with a reason, and then run by SearchWorkspace over a source made of an archive and the classes
 * edited but not saved, while a progress object counts classes and carries the cancel flag. The
 * fixture tests share one build; one test takes its expected hits from javap run on a real
 * library, and the last one searches a class changed in memory.
 */
#include "app/workspace_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>

#include "app/command_names.h"
#include "app/workspace.h"
#include "base/logger.h"
#include "base/text_convert.h"
#include "java_build.h"
#include "model/constant_pool.h"
#include "scripted_context.h"
#include "scripted_interaction.h"

namespace vel {
namespace {

namespace fs = std::filesystem;
using Kind = ClassSearchQuery::Kind;
using Access = ClassSearchQuery::Access;

// Text that cannot be converted becomes "?", so it shows up as a failed comparison instead of a
// read of an empty result.
std::string U8(std::u16string_view text) { return Utf16ToUtf8(text).value_or("?"); }

// Sources whose strings, numbers and field uses the tables below name.
const std::map<std::string, std::string> kSources = {
    {"p/Texts.java",
     "package p; public class Texts {\n"
     "  static final String LABEL = \"Constant Label\";\n"
     "  String greet() { return \"Hello World\"; }\n"
     "  String other() { return \"hello there\"; }\n"
     "  String twice() { return \"Hello World\"; }\n"
     "}\n"},
    {"p/Numbers.java",
     "package p; public class Numbers {\n"
     "  static final int KEY = 7777777;\n"
     "  int small() { return 42; }\n"
     "  int medium() { return 1000; }\n"
     "  int large() { return 100000; }\n"
     "  long wide() { return 100000L; }\n"
     "  double real() { return 2.5; }\n"
     "  float single() { return 2.5f; }\n"
     "  int three() { return 3; }\n"
     "  int minus() { return -1; }\n"
     "}\n"},
    {"p/Counter.java",
     "package p; public class Counter {\n"
     "  int count; static int total;\n"
     "  void inc() { count = count + 1; }\n"
     "  int get() { return count; }\n"
     "  void set(int v) { count = v; }\n"
     "  static void bump() { total = total + 1; }\n"
     "}\n"},
    {"p/User.java",
     "package p; public class User {\n"
     "  int use() { Counter c = new Counter(); c.inc(); return c.get(); }\n"
     "  int peek(Counter c) { return c.count; }\n"
     "}\n"},
};

// Each hit as "Class.class member @offset: text" with blanks squeezed, or "Class.class #entry: text"
// for a constant pool entry, in the order found.
std::vector<std::string> HitLines(const WorkspaceSearchResult& result) {
    std::vector<std::string> lines;
    for (const WorkspaceSearchHit& found : result.hits) {
        // Cuts the leading "p/", so "p/Texts.class" becomes "Texts.class". This relies on all
        // classes of kSources being in package p.
        std::string line = U8(found.class_name).substr(2);
        // An offset marks a hit on an instruction; without one the hit is a constant pool entry.
        // Entry 0 is never used in a class file, so "#0" means that the hit names no entry.
        if (found.hit.offset) line += " " + U8(found.hit.member) + " @" + std::to_string(*found.hit.offset);
        else line += " #" + std::to_string(found.hit.place.constant.value_or(0));
        // Squeezing also reaches blanks inside quoted strings, so strings in kSources must not
        // contain two in a row.
        std::string text = std::regex_replace(U8(found.hit.text), std::regex(" +"), " ");
        lines.push_back(line + ": " + text);
    }
    return lines;
}

// Holds the compiled classes as a search source and turns a query into lines that can be compared
// with a table.
class WorkspaceSearchTest : public ::testing::Test {
protected:
    void SetUp() override {
        VEL_REQUIRE_JDK();
        // Static, so the sources are compiled once for all tests of this fixture. The folder is
        // declared before the build made in it and therefore outlives it.
        static test::TempDir compiled;
        // A fixed release keeps the class file version the same whichever JDK runs the tests.
        static test::JavaBuild build = test::CompileJava(compiled.path(), kSources, {"--release", "8"});
        ASSERT_TRUE(build.ok) << build.error;
        ArchiveError error;
        std::optional<Archive> archive = Archive::Open(build.classes_dir, &error);
        ASSERT_TRUE(archive) << error.reason;
        // The empty second part means that there are no unsaved edits.
        source_.emplace(WorkspaceSearchSource{*archive, {}});
    }

    // Runs `query` and gives its hit lines; "error: <reason>" when it does not compile.
    std::vector<std::string> Run(const ClassSearchQuery& query) {
        std::u16string reason;
        std::optional<CompiledClassSearch> search = CompiledClassSearch::Compile(query, &reason);
        // A rejected query comes back as a single line, so tables can list errors beside ordinary
        // hits.
        if (!search) return {"error: " + U8(reason)};
        WorkspaceSearchProgress progress;
        WorkspaceSearchResult result = SearchWorkspace(*source_, *search, progress);
        // These are EXPECT and not ASSERT because a fatal assertion returns without a value, which
        // a function with a result does not allow.
        EXPECT_TRUE(result.failures.empty());
        EXPECT_FALSE(result.cancelled);
        EXPECT_EQ(progress.done, progress.total);
        return HitLines(result);
    }

    // Stays empty if SetUp stops early; the test framework then skips the test body, so the tests
    // can dereference it without asking.
    std::optional<WorkspaceSearchSource> source_;
};

struct TextCase {
    std::u16string text;
    bool case_sensitive;
    bool regex;
    // Hit lines in order. If the first begins with "error: ", it is compared as a prefix of the
    // one line returned.
    std::vector<std::string> expected;
};

// Patterns are matched against the string itself, not the line shown: "^hel+o" matches although
// the line begins with ldc, and "World$" matches although a quote follows. The text "o t" spans
// the blank in "hello there" but not the one in "Hello World". greet() and twice() load equal
// strings, yet each load is a hit of its own.
TEST_F(WorkspaceSearchTest, TextsAreFoundWithAndWithoutCaseAndAsPatterns) {
    const std::string greet = "Texts.class greet() @0: ldc \"Hello World\"";
    const std::string other = "Texts.class other() @0: ldc \"hello there\"";
    const std::string twice = "Texts.class twice() @0: ldc \"Hello World\"";
    const std::vector<TextCase> cases = {
        {u"hello", false, false, {greet, other, twice}},
        {u"Hello", true, false, {greet, twice}},
        {u"^hel+o", false, true, {greet, other, twice}},
        {u"^hel+o", true, true, {other}},
        {u"World$", true, true, {greet, twice}},
        {u"o t", false, false, {other}},
        {u"nothing like it", false, false, {}},
        {u"(", false, true, {"error: The regular expression is not valid: "}},
    };
    for (const TextCase& c : cases) {
        std::vector<std::string> lines = Run({.kind = Kind::kText, .text = c.text, .case_sensitive = c.case_sensitive,
                                              .regex = c.regex});
        if (!c.expected.empty() && c.expected[0].starts_with("error: ")) {
            ASSERT_EQ(lines.size(), 1u);
            // Only the start is fixed; the detail that follows the colon is left open.
            EXPECT_TRUE(lines[0].starts_with(c.expected[0])) << lines[0];
            continue;
        }
        EXPECT_EQ(lines, c.expected) << U8(c.text) << " case " << c.case_sensitive << " regex " << c.regex;
    }
}

// LABEL is a compile-time constant that no method loads, so its text sits in the constant pool
// with no instruction to point at. Exactly one hit is expected: the String entry, without a second
// one for the Utf8 entry behind it.
TEST_F(WorkspaceSearchTest, TextsNoCodeLoadsAreTheirConstantsAndNamesAreUtf8Entries) {
    std::vector<std::string> label = Run({.kind = Kind::kText, .text = u"constant label"});
    ASSERT_EQ(label.size(), 1u);
    EXPECT_TRUE(label[0].starts_with("Texts.class #")) << label[0];
    EXPECT_NE(label[0].find("CONSTANT_String"), std::string::npos) << label[0];

    // The method name is a Utf8 entry; the String "Hello World" stands for its own Utf8 value.
    std::vector<std::string> names = Run({.kind = Kind::kText, .text = u"twice", .case_sensitive = true});
    ASSERT_EQ(names.size(), 1u);
    EXPECT_NE(names[0].find("CONSTANT_Utf8"), std::string::npos) << names[0];
}

struct NumberCase {
    std::u16string text;
    std::vector<std::string> methods;  // the members found, in order; "#" for a constant entry
};

// One number is found in whatever form the compiler chose: as an operand, within the opcode itself
// as with iconst_3, or in the pool. The type does not matter, so 100000 finds both the int and the
// long. KEY is stored as a field's constant value and used by no instruction, hence the "#".
TEST_F(WorkspaceSearchTest, NumbersAreFoundInConstantsAndInInstructionOperands) {
    const std::vector<NumberCase> cases = {
        {u"42", {"small()"}},                // bipush
        {u"1000", {"medium()"}},             // sipush
        {u"100000", {"large()", "wide()"}},  // ldc Integer, ldc2_w Long
        {u"2.5", {"real()", "single()"}},    // ldc2_w Double, ldc Float
        {u"3", {"three()"}},                 // iconst_3
        {u"-1", {"minus()"}},                // iconst_m1
        {u"7777777", {"#"}},                 // a ConstantValue only
        {u"12345", {}},
    };
    for (const NumberCase& c : cases) {
        std::vector<std::string> members;
        std::u16string reason;
        std::optional<CompiledClassSearch> search = CompiledClassSearch::Compile({.kind = Kind::kNumber, .text = c.text}, &reason);
        ASSERT_TRUE(search) << U8(reason);
        WorkspaceSearchProgress progress;
        // The result is a temporary; binding the loop to its hits member keeps the whole result
        // alive until the loop ends.
        for (const WorkspaceSearchHit& hit : SearchWorkspace(*source_, *search, progress).hits) {
            EXPECT_EQ(hit.class_name, u"p/Numbers.class");
            members.push_back(hit.hit.offset ? U8(hit.hit.member) : "#");
        }
        EXPECT_EQ(members, c.methods) << U8(c.text);
    }
    // The whole text has to be a number; a leading digit is not enough.
    EXPECT_EQ(Run({.kind = Kind::kNumber, .text = u"4x"}), std::vector<std::string>{"error: \"4x\" is not a number"});
}

// The owner may be written with slashes or dots, and an empty owner stands for any class.
struct FieldCase {
    std::u16string owner;
    std::u16string name;
    Access access;
    std::vector<std::string> expected;
};

// Offsets follow from the instruction sizes. In inc(), two one-byte loads put getfield at 2; it
// takes three bytes, iconst_1 is at 5 and iadd at 6, so putfield is at 7. A statement such as
// count = count + 1 is thus both a read and a write. p/User has no hits because the owner is the
// class named in the field reference, not the one whose code contains it.
TEST_F(WorkspaceSearchTest, FieldReadsAndWritesAreTold) {
    const std::vector<FieldCase> cases = {
        {u"p/Counter", u"count", Access::kAny,
         {"Counter.class inc() @2: getfield int p.Counter.count",
          "Counter.class inc() @7: putfield int p.Counter.count",
          "Counter.class get() @1: getfield int p.Counter.count",
          "Counter.class set(int) @2: putfield int p.Counter.count",
          "User.class peek(Counter) @1: getfield int p.Counter.count"}},
        {u"p.Counter", u"count", Access::kReads,
         {"Counter.class inc() @2: getfield int p.Counter.count",
          "Counter.class get() @1: getfield int p.Counter.count",
          "User.class peek(Counter) @1: getfield int p.Counter.count"}},
        {u"", u"count", Access::kWrites,
         {"Counter.class inc() @7: putfield int p.Counter.count",
          "Counter.class set(int) @2: putfield int p.Counter.count"}},
        {u"p/Counter", u"total", Access::kWrites, {"Counter.class bump() @5: putstatic int p.Counter.total"}},
        {u"p/User", u"count", Access::kAny, {}},
    };
    for (const FieldCase& c : cases) {
        EXPECT_EQ(Run({.kind = Kind::kField, .owner = c.owner, .name = c.name, .access = c.access}), c.expected)
            << U8(c.owner) << "." << U8(c.name);
    }
}

// In use(), new is at 0, dup at 3 and the constructor call at 4; the store and load after it put
// inc() at 9 and get() at 13. The dup, the stores and the loads do not name the class and are not
// hits.
TEST_F(WorkspaceSearchTest, AClassIsUsedByItsInstructionsAndItsMembers) {
    std::vector<std::string> lines = Run({.kind = Kind::kClass, .owner = u"p.Counter"});
    std::vector<std::string> in_user;
    // Counter's own code refers to itself as well, so its lines are left out before counting.
    std::copy_if(lines.begin(), lines.end(), std::back_inserter(in_user),
                 [](const std::string& line) { return line.starts_with("User.class"); });
    ASSERT_EQ(in_user.size(), 5u) << ::testing::PrintToString(lines);
    EXPECT_NE(in_user[0].find("use() @0: new"), std::string::npos) << in_user[0];
    EXPECT_NE(in_user[1].find("use() @4: invokespecial"), std::string::npos) << in_user[1];
    EXPECT_NE(in_user[2].find("use() @9: invokevirtual"), std::string::npos) << in_user[2];
    EXPECT_NE(in_user[3].find("use() @13: invokevirtual"), std::string::npos) << in_user[3];
    EXPECT_NE(in_user[4].find("peek(Counter) @1: getfield"), std::string::npos) << in_user[4];
}

// The flag is set before the search starts, so the text "e", which the sources do contain, finds
// nothing. The total is still the four classes of kSources while none counts as done.
TEST_F(WorkspaceSearchTest, ACancelledSearchStopsBeforeTheNextClass) {
    std::optional<CompiledClassSearch> search = CompiledClassSearch::Compile({.kind = Kind::kText, .text = u"e"}, nullptr);
    ASSERT_TRUE(search);
    WorkspaceSearchProgress progress;
    progress.cancel = true;
    WorkspaceSearchResult result = SearchWorkspace(*source_, *search, progress);
    EXPECT_TRUE(result.cancelled);
    EXPECT_TRUE(result.hits.empty());
    EXPECT_EQ(progress.done, 0u);
    EXPECT_EQ(progress.total, 4u);
}

// The expected callers come from javap's disassembly of every class of the jar.
TEST(WorkspaceSearchJarTest, CallersOfAMethodAreTheInstructionsJavapShowsCallingIt) {
    VEL_REQUIRE_JDK();
    const fs::path installed = "/usr/share/java/commons-lang3.jar";
    ASSERT_TRUE(fs::exists(installed)) << "scripts/setup.sh installs libcommons-lang3-java";
    test::TempDir temp;
    const fs::path jar = temp.path() / "lang.jar";
    fs::copy_file(installed, jar);

    // Lists the classes without their ".class" ending, as javap takes them, and leaves out those
    // under META-INF, where a jar may hold further versions of the same class.
    test::CommandResult listed = test::RunCommand(
        {"python3", "-c",
         "import sys, zipfile\n"
         "for n in zipfile.ZipFile(sys.argv[1]).namelist():\n"
         "    if n.endswith('.class') and not n.startswith('META-INF/'): print(n[:-6])\n",
         installed.string()});
    ASSERT_EQ(listed.exit_code, 0) << listed.output;
    // With -p javap also shows private members, so calls made inside private methods are counted.
    std::vector<std::string> javap_args = {"-c", "-p", "-cp", installed.string()};
    std::istringstream names(listed.output);
    for (std::string name; std::getline(names, name);) javap_args.push_back(name);
    test::CommandResult javap = test::RunJdkToolCached("javap", javap_args);
    ASSERT_EQ(javap.exit_code, 0) << javap.output.substr(0, 2000);

    // "Class offset" of every invoke javap shows naming the method, owner written or implied.
    const std::string target = "org/apache/commons/lang3/StringUtils.isEmpty:(Ljava/lang/CharSequence;)Z";
    const std::regex header(R"(^\S.*\b(?:class|interface) ([^\s<]+))");
    // Takes the offset and the called method from a line such as "12: invokestatic #5 // Method
    // a/B.c:()V". An invokedynamic line has a different remark and does not match.
    const std::regex invoke(R"(^\s+(\d+): invoke\w+\s+#\d+.*// (?:Interface)?Method (.+)$)");
    // Offsets start again at 0 in each method, so two methods of one class can both call at offset
    // 1. A plain set would merge those two calls.
    std::multiset<std::string> expected;
    std::string current;
    std::istringstream lines(javap.output);
    for (std::string line; std::getline(lines, line);) {
        std::smatch match;
        if (std::regex_search(line, match, header)) {
            current = match[1].str();
            std::replace(current.begin(), current.end(), '.', '/');
        } else if (std::regex_match(line, match, invoke)) {
            std::string called = match[2].str();
            // javap leaves out the owner when a class calls its own method: inside StringUtils the
            // line reads just "isEmpty:(Ljava/lang/CharSequence;)Z". No dot before the colon means
            // that the current class has to be put in front.
            if (called.find('.') == std::string::npos || called.find('.') > called.find(':')) called = current + "." + called;
            if (called == target) expected.insert(current + " " + match[1].str());
        }
    }
    // Two empty sets would compare equal, so output that was not understood must not pass as
    // success.
    ASSERT_GT(expected.size(), 10u) << "javap shows few callers: the expected set is not usable";

    ArchiveError error;
    std::optional<Archive> archive = Archive::Open(jar, &error);
    ASSERT_TRUE(archive) << error.reason;
    // The descriptor picks one overload and is part of the javap target too, so both sides look
    // for the same method.
    std::optional<CompiledClassSearch> search = CompiledClassSearch::Compile(
        {.kind = Kind::kMethod,
         .owner = u"org/apache/commons/lang3/StringUtils",
         .name = u"isEmpty",
         .descriptor = u"(Ljava/lang/CharSequence;)Z"},
        nullptr);
    ASSERT_TRUE(search);
    WorkspaceSearchProgress progress;
    WorkspaceSearchResult result = SearchWorkspace(WorkspaceSearchSource{*archive, {}}, *search, progress);
    // The message is built only when the expectation fails, so front() is never called on an empty
    // list.
    EXPECT_TRUE(result.failures.empty()) << U8(result.failures.front());
    std::multiset<std::string> found;
    for (const WorkspaceSearchHit& hit : result.hits) {
        std::string name = U8(hit.class_name);
        // Each hit must be an instruction; the offset is dereferenced just below.
        ASSERT_TRUE(hit.hit.offset);
        // Drops the six characters of ".class" to give the same "Class offset" form as the javap
        // side.
        found.insert(name.substr(0, name.size() - 6) + " " + std::to_string(*hit.hit.offset));
        EXPECT_NE(U8(hit.hit.text).find("invoke"), std::string::npos);
    }
    EXPECT_EQ(found, expected);
}

// A class changed and not saved is searched as the user sees it.
TEST(WorkspaceSearchEditTest, AnUnsavedEditIsSearchedAsEdited) {
    VEL_REQUIRE_JDK();
    test::TempDir temp;
    test::JavaBuild build = test::CompileJava(temp.path(), kSources, {"--release", "8"});
    ASSERT_TRUE(build.ok) << build.error;
    test::ScriptedInteraction ui;
    AppContext context = test::ScriptedContext(Utf8ToUtf16(temp.path().string()) + u"/", ui);
    CLogDummy logger;
    std::u16string reason;
    std::unique_ptr<Workspace> workspace = Workspace::Open(build.classes_dir, context.document, &logger, &reason);
    ASSERT_TRUE(workspace) << U8(reason);
    const std::size_t texts = *workspace->Find("p/Texts.class");
    // The class must be chosen before the edit, because Apply works on the class the document
    // currently holds.
    ASSERT_TRUE(workspace->Choose(texts, &reason)) << U8(reason);
    ASSERT_EQ(context.document.Apply(EditName(u"constant greeting"),
                                     [](CClassFile& klass) {
                                         // Constant pool entries are numbered from 1.
                                         for (std::size_t index = 1; index < klass.Pool().size(); ++index) {
                                             const CONSTANT_Utf8_info* utf8 = Utf8At(klass.Pool(), index);
                                             if (utf8 && utf8->String() == "hello there") {
                                                 // The entry is replaced at its own index, so the
                                                 // String constant that refers to it now has the new
                                                 // text and the ldc needs no change. The old object,
                                                 // and with it utf8, is gone after this line, hence
                                                 // the immediate return.
                                                 klass.Pool()[index] = std::make_unique<CONSTANT_Utf8_info>(u"edited words", nullptr);
                                                 return true;
                                             }
                                         }
                                         return false;
                                     }),
              EditResult::kApplied);
    // Another class is chosen: the edited one waits in its slot, unsaved.
    ASSERT_TRUE(workspace->Choose(*workspace->Find("p/User.class"), &reason)) << U8(reason);

    // Taken after the second choice, so the edit has to come from the class set aside and not from
    // the one on display.
    const WorkspaceSearchSource source = TakeSearchSource(*workspace);
    auto run = [&source](std::u16string text) {
        std::optional<CompiledClassSearch> search = CompiledClassSearch::Compile({.kind = Kind::kText, .text = text}, nullptr);
        WorkspaceSearchProgress progress;
        return HitLines(SearchWorkspace(source, *search, progress));
    };
    // Same method and offset as the old string had: only the text differs.
    EXPECT_EQ(run(u"edited words"), std::vector<std::string>{"Texts.class other() @0: ldc \"edited words\""});
    EXPECT_TRUE(run(u"hello there").empty());
    // The archive alone still holds the old text.
    std::optional<CompiledClassSearch> old = CompiledClassSearch::Compile({.kind = Kind::kText, .text = u"hello there"}, nullptr);
    WorkspaceSearchProgress progress;
    // The same archive with the edits left out.
    EXPECT_EQ(HitLines(SearchWorkspace(WorkspaceSearchSource{source.archive, {}}, *old, progress)).size(), 1u);
}

}  // namespace
}  // namespace vel
