// Instruction edits on real classes, judged by the JVM: the classes still load and link under
// -Xverify:all, programs still print the same, and taking the edits back gives the original bytes.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>

#include "base/logger.h"
#include "bytecode/instruction_walk.h"
#include "java_build.h"
#include "model/attribute_types.h"
#include "model/constant_pool.h"
#include "bytecode/stack_map_table.h"
#include "archive_hierarchy.h"
#include "verify/frame_computation.h"
#include "verify/method_edit.h"
#include "verify_fixtures.h"

namespace vel {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint8_t kNop = 0x00;
const Bytes kOneNop = {kNop};

// Loads every class named on a line of the list file (a class path, then class names, separated by
// tabs) with a fresh class loader per line, from that class path only, and links it: the JVM's
// verifier checks every method. Prints what failed and how many linked.
const std::map<std::string, std::string> kLinkCheckSource = {
    {"LinkCheck.java", R"(import java.io.File;
import java.net.URL;
import java.net.URLClassLoader;
import java.nio.file.Files;
import java.nio.file.Path;

public class LinkCheck {
    public static void main(String[] args) throws Exception {
        int linked = 0;
        for (String line : Files.readAllLines(Path.of(args[0]))) {
            String[] parts = line.split("\t");
            String[] paths = parts[0].split(File.pathSeparator);
            URL[] urls = new URL[paths.length];
            for (int i = 0; i < paths.length; i++) urls[i] = new File(paths[i]).toURI().toURL();
            try (URLClassLoader loader = new URLClassLoader(urls, ClassLoader.getPlatformClassLoader())) {
                for (int i = 1; i < parts.length; i++) {
                    try {
                        Class<?> c = Class.forName(parts[i], false, loader);
                        URL from = c.getProtectionDomain().getCodeSource().getLocation();
                        if (!from.equals(urls[0])) throw new IllegalStateException("loaded from " + from);
                        c.getDeclaredMethods();  // links the class: every method is verified
                        linked++;
                    } catch (Throwable t) {
                        System.out.println("FAILED " + paths[0] + " " + parts[i] + ": " + t);
                    }
                }
            }
        }
        System.out.println("linked " + linked);
    }
}
)"}};

// Programs of our own that print what they compute: loops, both switches, a switch on strings,
// try/catch/finally, constructors that pass new objects and `this(...)`, lambdas, records, longs
// and doubles, synchronized.
const std::vector<std::string> kProgramOptions = {"-g"};
// The output of p.Main is what edited copies are compared with. It calls maybe() only with b
// false, which lets a test delete the `if (b)` block and still expect the same output; a call with
// b true would break that test.
const std::map<std::string, std::string> kProgramSources = {
    {"p/Main.java", R"(package p;
import java.util.*;
import java.util.function.*;

public class Main {
    interface Shape { double area(); }
    record Circle(double r) implements Shape { public double area() { return 3 * r * r; } }
    enum Color { RED, GREEN, BLUE }

    static int count;
    final String label;

    Main(boolean flag) { this(flag ? "yes" : "no"); }
    Main(String label) { this.label = label; }

    static int sum(int[] values) { int s = 0; for (int v : values) s += v; return s; }
    static String sparse(int n) {
        switch (n) {
            case 0: return "zero";
            case 1: case 2: return "small";
            case 100: return "hundred";
            default: return n < 0 ? "negative" : "large";
        }
    }
    static int dense(int n) {
        switch (n) { case 1: return 10; case 2: return 20; case 3: return 30; case 4: return 40; default: return -1; }
    }
    static String word(String s) {
        switch (s) { case "a": return "A"; case "bb": return "B"; default: return "?"; }
    }
    static String color(Color c) {
        switch (c) { case RED: return "r"; case GREEN: return "g"; default: return "b"; }
    }
    static long fact(int n) { long r = 1; while (n > 1) r *= n--; return r; }
    static double average(List<Double> xs) { double t = 0; for (double x : xs) t += x; return xs.isEmpty() ? 0 : t / xs.size(); }
    static String parse(String s) {
        try { return "n=" + Integer.parseInt(s); }
        catch (NumberFormatException e) { return "bad " + s; }
        finally { count++; }
    }
    static synchronized void bump() { count += 2; }
    static Object make(boolean b) { return new StringBuilder(b ? "x" : "y").append(new Main(b).label); }
    static int nested(int n) {
        int c = 0;
        for (int i = 0; i < n; i++) {
            for (int j = 0; j < i; j++) {
                if ((i + j) % 3 == 0) c++;
                else if (j > 2) continue;
                else c += 2;
            }
        }
        return c;
    }
    static int maybe(boolean a, boolean b) {
        int k = 0;
        if (a) { k = 1; }
        if (b) { System.out.println("b"); }
        return k;
    }

    public static void main(String[] args) {
        Function<Integer, Integer> twice = x -> x * 2;
        List<Shape> shapes = new ArrayList<>();
        for (int i = 1; i <= 3; i++) shapes.add(new Circle(i));
        double area = 0;
        for (Shape s : shapes) area += s.area();
        System.out.println("sum " + sum(new int[] {1, 2, 3, 4}) + " area " + area);
        for (int n : new int[] {-5, 0, 1, 2, 7, 100}) System.out.println(n + " " + sparse(n) + " " + dense(n));
        System.out.println(word("a") + word("bb") + word("c") + color(Color.GREEN) + color(Color.BLUE));
        System.out.println(fact(15) + " " + average(Arrays.asList(1.5, 2.5, 4.0)));
        System.out.println(parse("12") + " " + parse("x") + " " + count);
        bump();
        System.out.println(make(true) + " " + make(false) + " " + nested(9) + " " + twice.apply(21) + " " + count);
        System.out.println(maybe(true, false) + " " + maybe(false, false));
    }
}
)"},
    {"p/Loop.java", R"(package p;
public class Loop {
    public static void main(String[] args) {
        int i = 0;
        long total = 0;
        // The test jumps a short way forward, the goto back spans the body.
        while (true) {
            total += i * 3L;
            i++;
            if (i >= 10) {
                System.out.println("total " + total);
                return;
            }
            total++;
        }
    }
}
)"},
};

// Gives the binary name that LinkCheck hands to Class.forName: p/Main$Color.class below the root
// becomes p.Main$Color, without the extension and with dots for slashes.
std::string ClassName(const fs::path& root, const fs::path& file) {
    std::string name = fs::relative(file, root).replace_extension().generic_string();
    std::replace(name.begin(), name.end(), '/', '.');
    return name;
}

// Sorted because a directory walk comes in no fixed order; this way edits and link lists keep the
// same order on each run.
std::vector<fs::path> ClassFiles(const fs::path& root) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_regular_file() && entry.path().extension() == ".class") files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

// The offsets hold for the code as it stands now and go stale with the next splice. A walk that
// reports a failure fails the test, but the starts found up to there are still returned.
std::vector<std::size_t> InstructionStarts(const CAttrCode& code) {
    std::vector<std::size_t> starts;
    auto failure = ForEachInstruction(code.Code(), [&](const Instruction& i) { starts.push_back(i.position); });
    EXPECT_FALSE(failure);
    return starts;
}

// Calls `edit(code, owner)` for every method with code.
void ForEachCode(CClassFile& klass, const std::function<void(CAttrCode&, const CodeOwner&)>& edit) {
    // Methods without a Code attribute, such as abstract and native ones, are passed over. The
    // owner points into the class, so it must not outlive it.
    for (auto& method : klass.Methods()) {
        if (CAttrCode* code = FindCodeAttribute(*method)) edit(*code, CodeOwner{klass.ThisClass(), method.get()});
    }
}

// Inserts a nop before the instructions of every method that `choose` picks by their index, last
// first, so that the offsets of the ones before stay where they were. Gives how many went in.
std::size_t InsertNops(CClassFile& klass, const std::function<bool(std::size_t)>& choose) {
    std::size_t inserted = 0;
    ForEachCode(klass, [&](CAttrCode& code, const CodeOwner& owner) {
        // One list of starts serves the whole method because the edits run backwards: with starts
        // 0, 1 and 4 the nops go in before 4, then 1, then 0. The loop condition tests the index
        // before lowering it, so index 0 is visited and an empty list gives no pass.
        const std::vector<std::size_t> starts = InstructionStarts(code);
        for (std::size_t i = starts.size(); i-- > 0;) {
            if (!choose(i)) continue;
            MethodEditResult result =
                SpliceInstructions(code, klass.Pool(), starts[i], 0, kOneNop, SplicePlace::kBefore, &owner);
            // A failed ASSERT leaves only the lambda: the rest of this method is skipped and the
            // test is marked failed, but the next method is still edited.
            ASSERT_TRUE(result.ok) << result.error;
            EXPECT_EQ(result.notes, std::vector<std::string>{});
            ++inserted;
        }
    });
    return inserted;
}

// Takes out the nop before every instruction that InsertNops put there for all of them.
void DeleteTheInsertedNops(CClassFile& klass) {
    ForEachCode(klass, [&](CAttrCode& code, const CodeOwner& owner) {
        // Each pass removes the nop at `offset`, which brings the real instruction to that place,
        // then steps over it to the next nop. For nop, bipush 5, nop, return: the nop at 0 goes,
        // bipush now fills 0 and 1, and the next nop is at 2. The size is read anew each time
        // because the code shrinks.
        for (std::size_t offset = 0; offset < code.Code().size();) {
            ASSERT_EQ(code.Code()[offset], kNop) << offset;
            MethodEditResult result = SpliceInstructions(code, klass.Pool(), offset, 1, {}, SplicePlace::kBefore, &owner);
            ASSERT_TRUE(result.ok) << result.error;
            // The length is taken after the deletion because a switch is padded according to its
            // own offset. With all nops before it gone, the switch stands at its original offset
            // and has its original length.
            offset += DecodeStep(code.Code(), offset).length;
        }
    });
}

// Both forms are kept so that a test can undo the edit on `edited` and compare the result with
// `original`. `edited` is empty when the class could not be saved.
struct EditedClass {
    Bytes original;
    Bytes edited;
};

// Loads the class at `file`, edits it, writes it to the same place under `out_root`.
EditedClass EditClass(const fs::path& root, const fs::path& file, const fs::path& out_root,
                      const std::function<void(CClassFile&)>& edit) {
    EditedClass result{test::ReadBytes(file), {}};
    CLogMemory log{kLogFailure};
    CClassFile klass{&log};
    // EXPECT is used in this function because ASSERT returns without a value, which does not
    // compile where a result must be returned. The function therefore goes on after a failed load,
    // and after a failed save it returns early and writes no file.
    EXPECT_TRUE(klass.LoadFromBytes(result.original, file.filename())) << file;
    edit(klass);
    auto bytes = klass.Serialize();
    EXPECT_TRUE(bytes) << file << ": " << klass.LastSaveError();
    if (!bytes) return result;
    result.edited = *bytes;
    // The path below the root is kept, since a class loader looks for p.Main in the folder p of a
    // class path entry.
    const fs::path out = out_root / fs::relative(file, root);
    fs::create_directories(out.parent_path());
    test::WriteBytes(out, result.edited);
    return result;
}

// One line of a LinkCheck list: every class of `classes_root`, loaded from `class_path` (whose
// first entry is where they must come from).
std::string LinkLine(const std::string& class_path, const fs::path& classes_root) {
    // For a folder /out with two classes this gives "/out", a tab, "p.Loop", a tab, "p.Main".
    // LinkCheck takes the first field as the class path and each later one as a class to load.
    std::string line = class_path;
    for (const fs::path& file : ClassFiles(classes_root)) line += "\t" + ClassName(classes_root, file);
    return line;
}

// Runs LinkCheck over the lines; expects every class to link.
void ExpectAllLink(const fs::path& work, const std::vector<std::string>& lines, std::size_t classes) {
    // LinkCheck reports a class that fails as a line of output and still ends normally, so the
    // exit code alone proves little. Comparing the whole output catches such lines, and the number
    // catches classes that were left out of the lists.
    auto checker = test::CompileJavaShared(kLinkCheckSource, {});
    ASSERT_TRUE(checker.ok) << checker.error;
    const fs::path list = work / "link-list.txt";
    {
        std::ofstream out(list);
        for (const std::string& line : lines) out << line << "\n";
    }
    auto run = test::RunCommand({*test::JdkTool("java"), "-Xverify:all", "-cp", checker.classes_dir.string(),
                                 "LinkCheck", list.string()});
    EXPECT_EQ(run.exit_code, 0) << run.output;
    EXPECT_EQ(run.output, "linked " + std::to_string(classes) + "\n");
}

// The class path is just `classes`, so an edited program cannot pick up an unedited class from
// elsewhere. A main class that the verifier refuses ends the JVM with a nonzero exit code, and the
// output in the failure message names the reason.
std::string RunProgram(const fs::path& classes, const std::string& main_class) {
    auto run = test::RunCommand({*test::JdkTool("java"), "-Xverify:all", "-cp", classes.string(), main_class});
    EXPECT_EQ(run.exit_code, 0) << run.output;
    return run.output;
}

const fs::path kCommonsLang = "/usr/share/java/commons-lang3.jar";

// Three checks share one set of edited classes: each class must return to its original bytes when
// the nops come out, p.Main must print the same as before, and the JVM must link the classes of
// both folders. The first looks at the bytes alone, the other two at whether the edited form is
// valid.
TEST(SpliceInstructions, ANopBeforeEveryInstructionLinksRunsAndComesOutAgain) {
    VEL_REQUIRE_JDK();
    test::TempDir temp;
    auto programs = test::CompileJava(temp.path() / "programs", kProgramSources, kProgramOptions);
    ASSERT_TRUE(programs.ok) << programs.error;
    // Real library classes beside our own, taken out of a copy of the jar.
    ASSERT_TRUE(fs::exists(kCommonsLang));
    const fs::path jar = temp.path() / "lang.jar";
    // The jar serves twice: its classes are unpacked for editing, and it later stands second on
    // the class path for whatever the edited folder does not hold.
    fs::copy_file(kCommonsLang, jar);
    const fs::path library = temp.path() / "library";
    fs::create_directories(library);
    auto unpacked = test::RunCommand({*test::JdkTool("jar"), "xf", jar.string(), "org/apache/commons/lang3"}, library);
    ASSERT_EQ(unpacked.exit_code, 0) << unpacked.output;

    const std::string expected_main = RunProgram(programs.classes_dir, "p.Main");
    // 1 + 2 + 3 + 4 is 10. Without this check a program that printed nothing would compare equal
    // to an edited one that printed nothing either.
    ASSERT_NE(expected_main.find("sum 10"), std::string::npos) << expected_main;
    std::size_t classes = 0;
    std::size_t inserted = 0;
    auto every_instruction = [&](CClassFile& klass) {
        // The captured total grows across both folders; it is checked below to show that the edits
        // took place.
        inserted += InsertNops(klass, [](std::size_t) { return true; });
    };
    for (const auto& [root, out] : {std::pair{programs.classes_dir, temp.path() / "edited-programs"},
                                    std::pair{library, temp.path() / "edited-library"}}) {
        for (const fs::path& file : ClassFiles(root)) {
            EditedClass edited = EditClass(root, file, out, every_instruction);
            ++classes;
            // Taking every nop out again gives the class back byte for byte.
            CLogMemory log{kLogFailure};
            // The class is loaded again from the edited bytes instead of being kept from the edit,
            // so the round trip also covers saving and loading the moved offsets.
            CClassFile klass{&log};
            ASSERT_TRUE(klass.LoadFromBytes(edited.edited, file.filename()));
            DeleteTheInsertedNops(klass);
            EXPECT_EQ(klass.Serialize(), edited.original) << file;
        }
    }
    // Lower bounds against a run that tests nothing: with an empty library folder the loops, the
    // link count and the comparisons would all still agree.
    EXPECT_GT(classes, 300u);
    EXPECT_GT(inserted, 70000u);
    EXPECT_EQ(RunProgram(temp.path() / "edited-programs", "p.Main"), expected_main);
    // One count covers both lines. In the second, the edited folder comes before the jar, because
    // LinkCheck refuses a class that was not loaded from the first entry: an unedited copy out of
    // the jar cannot pass for an edited one.
    ExpectAllLink(temp.path(),
                  {LinkLine((temp.path() / "edited-programs").string(), temp.path() / "edited-programs"),
                   LinkLine((temp.path() / "edited-library").string() + ":" + jar.string(),
                            temp.path() / "edited-library")},
                  classes);
}

TEST(SpliceInstructions, ANopBeforeOneInstructionAtATimeLinks) {
    VEL_REQUIRE_JDK();
    test::TempDir temp;
    auto programs = test::CompileJavaShared(kProgramSources, kProgramOptions);
    ASSERT_TRUE(programs.ok) << programs.error;
    // Variant i has a nop before instruction i of every method that has one.
    std::vector<std::string> lines;
    std::size_t classes = 0;
    // The loop has no fixed end: it stops at the first index that no method reaches, so the
    // longest method sets the number of variants. Variant 0 changes each method that has code,
    // later ones fewer and fewer.
    for (std::size_t variant = 0;; ++variant) {
        const fs::path out = temp.path() / ("variant" + std::to_string(variant));
        std::size_t inserted = 0;
        for (const fs::path& file : ClassFiles(programs.classes_dir)) {
            // Classes without an instruction at this index are written as well, so each variant
            // folder is a complete program whose classes can find each other.
            EditClass(programs.classes_dir, file, out, [&](CClassFile& klass) {
                inserted += InsertNops(klass, [&](std::size_t i) { return i == variant; });
            });
        }
        // The last folder holds unchanged classes. Leaving before the two lines below keeps it out
        // of both the list and the count, which must agree.
        if (inserted == 0) break;
        classes += ClassFiles(out).size();
        lines.push_back(LinkLine(out.string(), out));
    }
    // Shows that the loop did not stop early: some method has more than 50 instructions, and each
    // of those places was tried.
    EXPECT_GT(lines.size(), 50u);
    ExpectAllLink(temp.path(), lines, classes);
}


// A class loaded for editing, with the method looked up by name.
struct LoadedClass {
    // The log is declared before the class that holds its address: members are built in this order
    // and destroyed in reverse, so the log outlives its user.
    CLogMemory log{kLogFailure};
    CClassFile klass{&log};

    explicit LoadedClass(const fs::path& file) { EXPECT_TRUE(klass.LoadFromBytes(test::ReadBytes(file), file)) << file; }

    // Gives the first method with that name and ignores descriptors, so of overloaded methods,
    // such as the two constructors of Main, it finds just the first in the class file. A missing
    // name fails the test and gives null.
    field_info* Method(std::string_view name) {
        for (auto& method : klass.Methods()) {
            const CONSTANT_Utf8_info* utf8 = Utf8At(klass.Pool(), method->NameIndex());
            if (utf8 && utf8->String() == name) return method.get();
        }
        ADD_FAILURE() << "no method " << name;
        return nullptr;
    }
    // Needs the name of a method that exists and has code. The reference is to the live code, so
    // it shows the effect of later splices; take a copy to compare with the state before.
    CAttrCode& Code(std::string_view name) { return *FindCodeAttribute(*Method(name)); }
    CodeOwner Owner(std::string_view name) { return {klass.ThisClass(), Method(name)}; }

    MethodEditResult Splice(std::string_view method, std::size_t offset, std::size_t removed, const Bytes& instructions,
                            SplicePlace place = SplicePlace::kBefore) {
        // The owner is built for each call and passed by address, for the length of the call.
        // Tests that want to see an edit without an owner call SpliceInstructions directly.
        CodeOwner owner = Owner(method);
        return SpliceInstructions(Code(method), klass.Pool(), offset, removed, instructions, place, &owner);
    }

    // A failed ASSERT ends only this method, not the calling test, and leaves the file as it was.
    void Write(const fs::path& file) {
        auto bytes = klass.Serialize();
        ASSERT_TRUE(bytes) << klass.LastSaveError();
        test::WriteBytes(file, *bytes);
    }

    // The offsets of the code's frames.
    std::vector<std::size_t> FrameOffsetsOf(std::string_view method) {
        // The table is found by its name in the constant pool and read from its raw bytes. Its
        // entries store distances from one frame to the next; the result holds offsets into the
        // code, which can be handed to a splice. A method without the table gives an empty list.
        for (auto& attribute : Code(method).Attributes()) {
            const CONSTANT_Utf8_info* name = Utf8At(klass.Pool(), attribute->NameIndex());
            if (!name || name->String() != "StackMapTable") continue;
            return FrameOffsets(ParseStackMapTable(attribute->BodyAs<CAttrUnknown>()->Bytes()).entries);
        }
        return {};
    }
};

// Compares the first byte of each decoded instruction, so an operand byte with the same value is
// not mistaken for the opcode. A missing opcode fails the test and gives 0, which is also a real
// offset.
std::size_t FirstOffsetOf(const CAttrCode& code, std::uint8_t opcode) {
    std::optional<std::size_t> found;
    ForEachInstruction(code.Code(), [&](const Instruction& i) {
        if (!found && i.bytes[0] == opcode) found = i.position;
    });
    EXPECT_TRUE(found) << "no opcode " << int{opcode};
    return found.value_or(0);
}

constexpr std::uint8_t kOpIincCode = 0x84;
constexpr std::uint8_t kOpNew = 0xBB;

TEST(SpliceInstructions, ALongInsertionWidensTheLoopsGotoAndTheProgramRunsTheSame) {
    VEL_REQUIRE_JDK();
    test::TempDir temp;
    auto build = test::CompileJava(temp.path(), kProgramSources, kProgramOptions);
    ASSERT_TRUE(build.ok) << build.error;
    const fs::path file = build.classes_dir / "p/Loop.class";
    LoadedClass loop(file);
    const Bytes before = loop.Code("main").Code();
    // Inside the loop's body: the backward goto to its start now spans 33,000 more bytes.
    MethodEditResult result = loop.Splice("main", FirstOffsetOf(loop.Code("main"), kOpIincCode), 0, Bytes(33000, kNop));
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.notes, std::vector<std::string>{});
    // A goto holds a signed 16-bit distance, at best 32,768 bytes back, so 33,000 more bytes force
    // a goto_w. That takes 5 bytes where goto takes 3, hence the 2 on top. The test `if (i >= 10)`
    // lies after the insertion and keeps its short form.
    EXPECT_EQ(loop.Code("main").Code().size(), before.size() + 33000 + 2);
    EXPECT_NO_FATAL_FAILURE(FirstOffsetOf(loop.Code("main"), kOpGotoW));
    loop.Write(file);
    // The sum of i * 3 for i from 0 to 9 is 135, and `total++` runs in the 9 passes that do not
    // return: 144.
    EXPECT_EQ(RunProgram(build.classes_dir, "p.Loop"), "total 144\n");
}

TEST(SpliceInstructions, AConditionalBranchThatNoLongerReachesRunsUnderTheInferenceVerifier) {
    VEL_REQUIRE_JDK();
    test::TempDir temp;
    // Compiled for release 8, the string is joined with StringBuilder. Newer targets use
    // invokedynamic, whose constants a class of version 49 may not hold, so lowering the version
    // below would make the class unloadable.
    auto build = test::CompileJava(temp.path(), {{"q/Count.java", R"(package q;
public class Count {
    public static void main(String[] args) {
        int t = 0;
        for (int i = 0; i < 5; i++) { t += i; }
        System.out.println("t " + t);
    }
}
)"}}, {"--release", "8"});
    ASSERT_TRUE(build.ok) << build.error;
    const fs::path file = build.classes_dir / "q/Count.class";
    LoadedClass count(file);
    // The loop's test jumps forward past the body, its goto back over it: both widen, the test into
    // the inverted branch around a goto_w, after which moved frames cannot be enough.
    MethodEditResult result =
        count.Splice("main", FirstOffsetOf(count.Code("main"), kOpIincCode), 0, Bytes(33000, kNop));
    ASSERT_TRUE(result.ok) << result.error;
    ASSERT_EQ(result.notes.size(), 1u);
    EXPECT_NE(result.notes[0].find("A conditional branch was widened into a branch around goto_w"), std::string::npos)
        << result.notes[0];
    // Version 49 is checked by type inference, without frames: the JVM judges the branches alone.
    count.klass.SetMajorVersion(49);
    count.Write(file);
    // 0 + 1 + 2 + 3 + 4 is 10, so both the widened loop test and the widened goto still lead where
    // they did.
    EXPECT_EQ(RunProgram(build.classes_dir, "q.Count"), "t 10\n");
}

TEST(SpliceInstructions, FramesBroughtToOneOffsetKeepTheLaterOneWrittenAgain) {
    VEL_REQUIRE_JDK();
    test::TempDir temp;
    auto build = test::CompileJava(temp.path(), kProgramSources, kProgramOptions);
    ASSERT_TRUE(build.ok) << build.error;
    const fs::path file = build.classes_dir / "p/Main.class";
    const std::string expected = RunProgram(build.classes_dir, "p.Main");
    LoadedClass main(file);
    // maybe(a, b): a frame after `if (a)` that adds k, one after `if (b)` said relative to it.
    // Deleting the `if (b)` block between them leaves the later frame, which must still hold k.
    const std::vector<std::size_t> frames = main.FrameOffsetsOf("maybe");
    ASSERT_EQ(frames.size(), 2u);
    const Bytes code = main.Code("maybe").Code();
    // The removed range runs from the first frame up to the second, so the second moves onto the
    // offset of the first. One frame must go, and the one that stays was written relative to it.
    // Without an owner that cannot be resolved, so this call has to fail and leave the code as it
    // was for the next one.
    MethodEditResult unowned = SpliceInstructions(main.Code("maybe"), main.klass.Pool(), frames[0],
                                                  frames[1] - frames[0], {}, SplicePlace::kBefore, nullptr);
    EXPECT_FALSE(unowned.ok);
    EXPECT_EQ(unowned.error, "Two stack map frames would stand at one offset, and the method they belong to is not "
                             "known.");
    EXPECT_EQ(main.Code("maybe").Code(), code) << "nothing changes on failure";
    MethodEditResult result = main.Splice("maybe", frames[0], frames[1] - frames[0], {});
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.notes, std::vector<std::string>{"1 stack map frames of removed instructions are removed."});
    // Of the two frames one remains, at the place where the deleted block began. The code there
    // returns k, so the verifier accepts the class only if this frame still lists k as an int; the
    // run below checks that.
    EXPECT_EQ(main.FrameOffsetsOf("maybe"), std::vector<std::size_t>{frames[0]});
    main.Write(file);
    EXPECT_EQ(RunProgram(build.classes_dir, "p.Main"), expected) << "maybe() is never called with b true";
}

TEST(SpliceInstructions, RefusesAndChangesNothing) {
    VEL_REQUIRE_JDK();
    // A shared build will do because the edits stay in memory. Tests that write a class back over
    // its file compile into a temporary folder of their own.
    auto build = test::CompileJavaShared(kProgramSources, kProgramOptions);
    ASSERT_TRUE(build.ok) << build.error;
    LoadedClass main(build.classes_dir / "p/Main.class");
    const Bytes original = *main.klass.Serialize();
    // make() creates its StringBuilder before it evaluates `b ? "x" : "y"`, so the frames at those
    // branches hold an object that has no constructor call behind it yet. Such a frame names the
    // object by the offset of its `new`.
    const std::size_t new_at = FirstOffsetOf(main.Code("make"), kOpNew);
    struct Case {
        const char* method;
        std::size_t offset;
        std::size_t removed;
        Bytes instructions;
        std::string error;
    };
    // Offsets and sizes in the expected messages are taken from the compiled class, so they do not
    // depend on how javac lays out the code. The last case relies on main starting with the
    // invokedynamic of its lambda, which fills offsets 0 to 4 and puts offset 1 inside an
    // instruction.
    const std::vector<Case> cases = {
        {"make", new_at, 3, {},
         "The stack map frame at offset " + std::to_string(main.FrameOffsetsOf("make")[0]) +
             " holds the object made by the `new` at offset " + std::to_string(new_at) + ", which the edit removes."},
        {"main", 0, 0, Bytes(65535, kNop),
         "The code would be " + std::to_string(main.Code("main").Code().size() + 65535) +
             " bytes long; a method's code holds at most 65535 bytes."},
        {"main", 1, 0, {kNop}, "Offset 1 is not the start of an instruction."},
    };
    for (const Case& c : cases) {
        MethodEditResult result = main.Splice(c.method, c.offset, c.removed, c.instructions);
        EXPECT_FALSE(result.ok) << c.error;
        EXPECT_EQ(result.error, c.error);
    }
    // All cases ran on the same class, so this one comparison covers them all, constant pool
    // included.
    EXPECT_EQ(main.klass.Serialize(), original);
}

TEST(SpliceInstructions, TheTablesFollowThePlace) {
    VEL_REQUIRE_JDK();
    auto build = test::CompileJavaShared(kProgramSources, kProgramOptions);
    ASSERT_TRUE(build.ok) << build.error;
    // Every offset the tables of parse() hold, in table order: exception start, end and handler,
    // line starts, local variable starts and ends.
    auto offsets = [](const CAttrCode& code) {
        std::vector<std::size_t> all;
        for (const auto& entry : code.Exceptions()) all.insert(all.end(), {entry->StartPc(), entry->EndPc(), entry->HandlerPc()});
        for (const auto& attribute : code.Attributes()) {
            if (const auto* lines = attribute->BodyAs<CAttrLineNumberTable>()) {
                for (const auto& line : lines->items()) all.push_back(line->StartPc());
            }
            if (const auto* locals = attribute->BodyAs<CAttrLocalVariableTable>()) {
                // The end is listed instead of the length, because it is an offset into the code
                // and moves by the same rule as the others.
                for (const auto& local : locals->items()) all.insert(all.end(), {local->StartPc(), std::size_t{local->StartPc()} + local->Length()});
            }
        }
        return all;
    };
    for (SplicePlace place : {SplicePlace::kBefore, SplicePlace::kAfter}) {
        // Loaded afresh for each place, so that the second pass does not start from code that
        // already holds two nops.
        LoadedClass main(build.classes_dir / "p/Main.class");
        CAttrCode& code = main.Code("parse");
        // The first handler's start: the try block of the finally's copy that follows the catch.
        const std::size_t at = code.Exceptions().back()->HandlerPc();
        const std::vector<std::size_t> before = offsets(code);
        ASSERT_GT(before.size(), 10u);
        ASSERT_NE(std::count(before.begin(), before.end(), at), 0);
        MethodEditResult result = main.Splice("parse", at, 0, {kNop, kNop}, place);
        ASSERT_TRUE(result.ok) << result.error;
        // Before: what pointed at the offset takes the new code; after: it points past it.
        std::vector<std::size_t> expected;
        for (std::size_t old : before) {
            // Offsets below `at` stay and those above move by the two nops; only one equal to `at`
            // depends on the place. With `at` 20, 19 stays 19 and 21 becomes 23, while 20 stays 20
            // for kBefore and becomes 22 for kAfter.
            expected.push_back(old < at ? old : old > at || place == SplicePlace::kAfter ? old + 2 : old);
        }
        EXPECT_EQ(offsets(code), expected);
    }
}

// The type annotation lines javap prints for the class's code, in order.
std::vector<std::string> TypeAnnotationLines(const fs::path& file) {
    auto javap = test::RunJdkToolCached("javap", {"-v", "-p", file.string()});
    EXPECT_EQ(javap.exit_code, 0) << javap.output;
    std::vector<std::string> lines;
    std::istringstream in(javap.output);
    const std::regex target("(CAST|LOCAL_VARIABLE|EXCEPTION_PARAMETER|INSTANCEOF|NEW),");
    for (std::string line; std::getline(in, line);) {
        // Cutting at the first colon drops the running number that javap puts before each
        // annotation. It changes when an earlier annotation is removed, and would make lines
        // differ that otherwise agree.
        if (std::regex_search(line, target)) lines.push_back(line.substr(line.find(':')));
    }
    return lines;
}

// The lines with every offset= and start_pc= number past `from` moved by `shift`.
std::vector<std::string> Shifted(const std::vector<std::string>& lines, std::size_t from, int shift) {
    // A number equal to `from` moves too: with `from` 1, only 0 stays. Lengths and indexes are
    // copied as they are, because the pattern names just the two kinds of offset.
    std::vector<std::string> shifted;
    const std::regex number("(offset|start_pc)=([0-9]+)");
    for (const std::string& line : lines) {
        std::string out;
        auto last = line.cbegin();
        for (std::sregex_iterator it(line.begin(), line.end(), number), end; it != end; ++it) {
            const std::size_t value = std::stoul((*it)[2]);
            out.append(last, (*it)[0].first);
            // A negative shift works although the value is unsigned: -1 wraps round on conversion
            // and the sum wraps back, so 5 becomes 4.
            out += (*it)[1].str() + "=" + std::to_string(value >= from ? value + shift : value);
            last = (*it)[0].second;
        }
        out.append(last, line.cend());
        shifted.push_back(out);
    }
    return shifted;
}

TEST(SpliceInstructions, TypeAnnotationsOfTheCodeMoveWithIt) {
    VEL_REQUIRE_JDK();
    test::TempDir temp;
    auto build = test::CompileJava(temp.path(), {{"t/Typed.java", R"(package t;
import java.lang.annotation.*;
import java.util.*;
@Target(ElementType.TYPE_USE) @Retention(RetentionPolicy.RUNTIME) @interface N { String value(); }
public class Typed {
    static int len(Object o, List<String> list) {
        @N("local") String s = (@N("cast") String) o;
        int n = 0;
        try { n = Integer.parseInt(s); } catch (@N("catch") NumberFormatException e) { n = -1; }
        if (o instanceof @N("is") CharSequence) n++;
        Object made = new @N("new") ArrayList<String>(list);
        return n + s.length() + made.hashCode();
    }
}
)"}}, {"-g"});
    ASSERT_TRUE(build.ok) << build.error;
    const fs::path file = build.classes_dir / "t/Typed.class";
    const std::vector<std::string> before = TypeAnnotationLines(file);
    // One line for each @N in the source: local, cast, catch, is and new. A smaller number would
    // mean that the filter or the compiler dropped one.
    ASSERT_EQ(before.size(), 5u);
    {
        LoadedClass typed(file);
        MethodEditResult result = typed.Splice("len", 0, 0, {kNop, kNop});
        ASSERT_TRUE(result.ok) << result.error;
        EXPECT_EQ(result.notes, std::vector<std::string>{});
        typed.Write(file);
    }
    EXPECT_EQ(TypeAnnotationLines(file), Shifted(before, 1, 2)) << before[0] << "\n" << before[1];
    // Deleting the cast takes its annotation with it; the others move back.
    LoadedClass typed(file);
    // 0xC0 is checkcast, three bytes long with its operand. The class comes from the file written
    // above, so the two nops are already in it.
    const std::size_t cast = FirstOffsetOf(typed.Code("len"), 0xC0);
    ASSERT_EQ(cast, 3u) << "aload_0 and the two nops before it: all later offsets move back by 1";
    MethodEditResult result = typed.Splice("len", cast, 3, {});
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.notes,
              std::vector<std::string>{"1 of the RuntimeVisibleTypeAnnotations were on removed code: they are removed."});
    // The class is only read by javap from here on, not run: without the cast the verifier would
    // see an Object where parseInt needs a String.
    typed.Write(file);
    // `before` dates from before both edits, so the shift is their sum: two nops in and three
    // bytes out make -1. The variable s, for example, starts at 5 at first, at 7 after the nops
    // and at 4 in the end.
    std::vector<std::string> expected = Shifted(before, 1, -1);
    expected.erase(std::remove_if(expected.begin(), expected.end(),
                                  [](const std::string& line) { return line.find("CAST") != std::string::npos; }),
                   expected.end());
    EXPECT_EQ(TypeAnnotationLines(file), expected);
}

// Built by hand and without a JDK, since javac writes StackMapTable and not this older attribute.
// A constant pool with no entries is enough, as the splices here do not run the code.
TEST(SpliceInstructions, MovesTheCldcStackMap) {
    CLogMemory log{kLogFailure};
    ConstantPool pool;
    CAttrCode code(&log, &pool);
    // nop; nop; new #1; nop; return: frames at 1, 5 and 6, each with the object of the `new` at 2.
    code.Code() = {kNop, kNop, 0xBB, 0x00, 0x01, kNop, 0xB1};
    auto attribute = AttributeFromKind(kAttrStackMap, pool, &log);
    ASSERT_TRUE(attribute);
    // This pointer is used until the end of the test. It stays good when the attribute is moved
    // into the code's list, because that hands over the owner and leaves the body where it is.
    auto* map = attribute->BodyAs<CAttrStackMap>();
    for (std::uint16_t offset : {1, 5, 6}) {
        // Frames of this attribute carry absolute offsets, unlike the distances in StackMapTable,
        // so each frame behind an edit needs its own new number.
        auto frame = std::make_unique<stack_map_frame_cldc>(&log, &pool, offset);
        frame->Stack().push_back(std::make_unique<VerificationTypeWithIndex>(&log, &pool, kVerificationUninitialized, 2));
        map->items().push_back(std::move(frame));
    }
    code.Attributes().push_back(std::move(attribute));
    auto frames = [&] {
        std::vector<std::pair<std::size_t, std::size_t>> offsets;  // frame offset, Uninitialized offset
        for (const auto& frame : map->items()) {
            offsets.emplace_back(frame->Offset(),
                                 static_cast<const VerificationTypeWithIndex&>(*frame->Stack()[0]).Second());
        }
        return offsets;
    };
    // Two nops before the frame at 1: it takes them; the `new` moves by identity.
    ASSERT_TRUE(SpliceInstructions(code, pool, 1, 0, Bytes{kNop, kNop}).ok);
    // The code is now four nops, `new` at 4, nop at 7 and return at 8. The frames at 5 and 6 moved
    // by 2 and so did the `new` they name, from 2 to 4; the frame at 1 stayed with the inserted
    // nops.
    EXPECT_EQ(frames(), (std::vector<std::pair<std::size_t, std::size_t>>{{1, 4}, {7, 4}, {8, 4}}));
    // The nop at 7 deleted: its frame and the return's meet, and the return's stays.
    MethodEditResult deleted = SpliceInstructions(code, pool, 7, 1, {});
    // This works without an owner, unlike the same meeting of two StackMapTable frames: each frame
    // here spells out its whole state, so dropping one leaves the next complete.
    ASSERT_TRUE(deleted.ok) << deleted.error;
    EXPECT_EQ(frames(), (std::vector<std::pair<std::size_t, std::size_t>>{{1, 4}, {7, 4}}));
    EXPECT_EQ(code.Code(), (Bytes{kNop, kNop, kNop, kNop, 0xBB, 0x00, 0x01, 0xB1}));
    // The `new` deleted: the frames that hold its object would name nothing.
    MethodEditResult refused = SpliceInstructions(code, pool, 4, 3, {});
    EXPECT_FALSE(refused.ok);
    // Both remaining frames name the `new` at 4; the message reports the first of them.
    EXPECT_EQ(refused.error, "The stack map frame at offset 1 holds the object made by the `new` at offset 4, which the "
                             "edit removes.");
}

TEST(SpliceInstructions, AWidenedConditionalRunsOnceTheFramesAreRecomputed) {
    VEL_REQUIRE_JDK();
    test::TempDir temp;
    auto build = test::CompileJava(temp.path(), {{"q/Count.java", R"(package q;
public class Count {
    public static void main(String[] args) {
        int t = 0;
        for (int i = 0; i < 5; i++) { t += i; }
        System.out.println("t " + t);
    }
}
)"}}, {});
    ASSERT_TRUE(build.ok) << build.error;
    ASSERT_FALSE(test::JdkBaseFolders().empty());
    const fs::path file = build.classes_dir / "q/Count.class";
    LoadedClass count(file);
    MethodEditResult result =
        count.Splice("main", FirstOffsetOf(count.Code("main"), kOpIincCode), 0, Bytes(33000, kNop));
    ASSERT_TRUE(result.ok) << result.error;
    ASSERT_EQ(result.notes.size(), 1u) << "the frame after the goto_w is missing";
    // RecomputeFrames takes the position of the method in the class, so the pointer that Method
    // finds by name is turned back into an index.
    std::size_t main_index = 0;
    while (count.klass.Methods()[main_index].get() != count.Method("main")) ++main_index;
    // Where branches meet, a frame needs the common superclass of the types that arrive. The
    // hierarchy looks them up in the program's own classes and in the JDK's.
    test::ArchiveHierarchy hierarchy({build.classes_dir, test::JdkBaseFolders()[0]});
    FrameComputation frames = RecomputeFrames(count.klass, main_index, hierarchy);
    ASSERT_TRUE(frames.ok) << frames.error;
    count.Write(file);
    // The class keeps the version javac gave it, for which the verifier demands a frame at each
    // branch target and after each goto_w. Reaching "t 10" therefore shows that the recomputed
    // frames fit the widened code, not just that the branches do.
    EXPECT_EQ(RunProgram(build.classes_dir, "q.Count"), "t 10\n");
}

}  // namespace
}  // namespace vel
