// Class files of a current compiler (javac --release 17) against the JDK's own disassembler:
// lambdas, method references, string concatenation, records, sealed types, enum and string
// switches, nested and local classes and a module descriptor. Every class loads and is written
// back unchanged; every method decodes to javap's (offset, mnemonic) pairs, invokedynamic
// included; every constant row has javap's kind; each InvokeDynamic names javap's bootstrap
// position, name and descriptor; and the references search finds every #N that javap shows, in
// the constant pool and in the code.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>

#include "bytecode/instruction_walk.h"
#include "java_build.h"
#include "javap_corpus.h"
#include "model/attribute_types.h"
#include "model/class_file.h"
#include "text/attribute_indexes.h"
#include "text/attribute_text.h"
#include "text/constant_text.h"
#include "text/instruction_text.h"
#include "text/references_search.h"

namespace vel {
namespace {

namespace fs = std::filesystem;
using test::LoadClass;
using test::Narrow;
using test::SplitByClass;

// The class names, mnemonics and constant kinds that the tests demand at their ends come largely
// from these sources. Removing a construct here, such as the string switch or the local class, can
// make those checks fail.
std::map<std::string, std::string> ModernSources() {
    return {
        {"module-info.java", "module demo.app { exports m; requires java.base; }\n"},
        {"m/Lambdas.java", R"java(package m;
import java.util.*;
import java.util.function.*;
public class Lambdas {
    interface Op { int apply(int a, int b); }
    int field = 5;
    static int run(Op op) { return op.apply(3, 4); }
    static int sum() { return run((a, b) -> a + b) + run(Math::max); }
    IntSupplier capture() { int local = 7; return () -> field + local; }
    static String concat(int i, String s, long l, char c, double d) { return "i=" + i + ", s=" + s + l + c + d; }
    static List<String> refs(List<String> in) {
        Function<String, Integer> length = String::length;
        Supplier<ArrayList<String>> make = ArrayList::new;
        ArrayList<String> out = make.get();
        in.forEach(out::add);
        out.sort(Comparator.comparing(length));
        Runnable nothing = () -> {};
        nothing.run();
        return out;
    }
}
)java"},
        {"m/Shape.java", "package m;\npublic sealed interface Shape permits Point, Circle { double area(); }\n"},
        {"m/Point.java", R"java(package m;
public record Point(int x, @Deprecated int y) implements Shape {
    public Point {
        if (x < 0) throw new IllegalArgumentException("x " + x);
    }
    public double area() { return 0; }
}
)java"},
        {"m/Circle.java", "package m;\npublic final class Circle implements Shape {\n"
                          "    final double r;\n    public Circle(double r) { this.r = r; }\n"
                          "    public double area() { return Math.PI * r * r; }\n}\n"},
        {"m/Color.java", "package m;\npublic enum Color { RED, GREEN, BLUE }\n"},
        {"m/Switches.java", R"java(package m;
public class Switches {
    int field = 3;
    static int colors(Color c) { switch (c) { case RED: return 1; case BLUE: return 3; default: return 0; } }
    static String arrows(Color c) { return switch (c) { case RED -> "r"; case GREEN -> "g"; case BLUE -> "b"; }; }
    static int strings(String s) { switch (s) { case "alpha": return 1; case "beta": return 2; default: return 0; } }
    class Inner { int value() { return field; } }
    static class Nested { static final long BIG = 1L << 40; }
    Object local(final int k) {
        class Local { public String toString() { return "L" + field + k; } }
        Runnable anonymous = new Runnable() { public void run() { field += k; } };
        anonymous.run();
        return new Local();
    }
}
)java"},
    };
}

// javac 17 emits no Dynamic constants, so this class is written with the ASM library: ldc and
// ldc2_w of Dynamic constants, ldc of a method handle of every reference kind and of a method type.
// Its main prints what it loads, so the JVM judges the constants.
constexpr const char* kAsmGenerator = R"java(
import org.objectweb.asm.*;
import java.nio.file.*;

public class MakeDynamic implements Opcodes {
    static void print(MethodVisitor mv, Object constant, String descriptor) {
        mv.visitFieldInsn(GETSTATIC, "java/lang/System", "out", "Ljava/io/PrintStream;");
        mv.visitLdcInsn(constant);
        mv.visitMethodInsn(INVOKEVIRTUAL, "java/io/PrintStream", "println", descriptor, false);
    }

    public static void main(String[] args) throws Exception {
        ClassWriter cw = new ClassWriter(ClassWriter.COMPUTE_FRAMES | ClassWriter.COMPUTE_MAXS);
        cw.visit(V17, ACC_PUBLIC | ACC_SUPER, "gen/Dynamic", null, "java/lang/Object", null);
        cw.visitField(ACC_PUBLIC, "f", "I", null, null).visitEnd();
        cw.visitField(ACC_PUBLIC | ACC_STATIC, "s", "I", null, null).visitEnd();
        MethodVisitor init = cw.visitMethod(ACC_PUBLIC, "<init>", "()V", null, null);
        init.visitCode();
        init.visitVarInsn(ALOAD, 0);
        init.visitMethodInsn(INVOKESPECIAL, "java/lang/Object", "<init>", "()V", false);
        init.visitInsn(RETURN);
        init.visitMaxs(0, 0);
        init.visitEnd();
        MethodVisitor helper = cw.visitMethod(ACC_PRIVATE, "helper", "()V", null, null);
        helper.visitCode();
        helper.visitInsn(RETURN);
        helper.visitMaxs(0, 0);
        helper.visitEnd();

        Handle getStaticFinal = new Handle(H_INVOKESTATIC, "java/lang/invoke/ConstantBootstraps", "getStaticFinal",
            "(Ljava/lang/invoke/MethodHandles$Lookup;Ljava/lang/String;Ljava/lang/Class;Ljava/lang/Class;)Ljava/lang/Object;",
            false);
        MethodVisitor mv = cw.visitMethod(ACC_PUBLIC | ACC_STATIC, "main", "([Ljava/lang/String;)V", null, null);
        mv.visitCode();
        print(mv, new ConstantDynamic("MAX_VALUE", "I", getStaticFinal, Type.getType("Ljava/lang/Integer;")), "(I)V");
        print(mv, new ConstantDynamic("MAX_VALUE", "J", getStaticFinal, Type.getType("Ljava/lang/Long;")), "(J)V");
        Handle[] handles = {
            new Handle(H_GETFIELD, "gen/Dynamic", "f", "I", false),
            new Handle(H_GETSTATIC, "gen/Dynamic", "s", "I", false),
            new Handle(H_PUTFIELD, "gen/Dynamic", "f", "I", false),
            new Handle(H_PUTSTATIC, "gen/Dynamic", "s", "I", false),
            new Handle(H_INVOKEVIRTUAL, "java/lang/Object", "toString", "()Ljava/lang/String;", false),
            new Handle(H_INVOKESTATIC, "java/lang/String", "valueOf", "(I)Ljava/lang/String;", false),
            new Handle(H_INVOKESPECIAL, "gen/Dynamic", "helper", "()V", false),
            new Handle(H_NEWINVOKESPECIAL, "gen/Dynamic", "<init>", "()V", false),
            new Handle(H_INVOKEINTERFACE, "java/lang/Runnable", "run", "()V", true),
        };
        for (Handle h : handles) print(mv, h, "(Ljava/lang/Object;)V");
        print(mv, Type.getMethodType("(I)Ljava/lang/String;"), "(Ljava/lang/Object;)V");
        mv.visitInsn(RETURN);
        mv.visitMaxs(0, 0);
        mv.visitEnd();
        cw.visitEnd();
        Path out = Paths.get(args[0], "gen", "Dynamic.class");
        Files.createDirectories(out.getParent());
        Files.write(out, cw.toByteArray());
    }
}
)java";

// When this jar is missing, the build counts as failed and the tests fail with the message,
// whereas a missing JDK tool skips them.
constexpr const char* kAsmJar = "/usr/share/java/asm.jar";

// Writes gen/Dynamic.class below `dir`/asm and runs it; the error, or empty.
std::string MakeAsmClass(const fs::path& dir) {
    if (!fs::exists(kAsmJar)) return std::string("the ASM library is missing: ") + kAsmJar + " (libasm-java)";
    // The generator is compiled into a folder of its own, apart from the "asm" folder that
    // receives the class under test.
    fs::create_directories(dir / "generator");
    // The stream is a temporary that closes at the end of this statement, so the source is fully
    // on disk before javac starts.
    std::ofstream(dir / "generator" / "MakeDynamic.java") << kAsmGenerator;
    // javac is dereferenced without a check because this runs only after CompileJava has
    // succeeded. The java launcher has not been needed until then and gets its own check below.
    auto compiled = test::RunCommand({*test::JdkTool("javac"), "-cp", kAsmJar, "-d", (dir / "generator").string(),
                                      (dir / "generator" / "MakeDynamic.java").string()});
    if (compiled.exit_code != 0) return compiled.output;
    auto java = test::JdkTool("java");
    if (!java) return "no java on this machine";
    // The class path needs both the ASM jar and the generator's folder, joined by the Unix
    // separator. The argument is the folder under which the generator creates gen/Dynamic.class.
    auto made = test::RunCommand({*java, "-cp", std::string(kAsmJar) + ":" + (dir / "generator").string(), "MakeDynamic",
                                  (dir / "asm").string()});
    if (made.exit_code != 0) return made.output;
    auto run = test::RunCommand({*java, "-cp", (dir / "asm").string(), "gen.Dynamic"});
    // The first two lines printed are the largest int and the largest long, which shows that the
    // JVM resolved both Dynamic constants. Only this start is compared; for the method handles and
    // the method type printed after it, a zero exit code is enough.
    if (run.exit_code != 0 || run.output.rfind("2147483647\n9223372036854775807\n", 0) != 0) {
        return "gen.Dynamic does not run: " + run.output;
    }
    return "";
}

// The class paths in `build` point into the folder of `temp`, so the three are kept together and
// the files last as long as the paths are in use.
struct CompiledModern {
    test::TempDir temp;
    test::JavaBuild build;
    std::string javap;  // `javap -c -v -p` of every class
};

// The result is returned even when the build failed, so callers must check build.ok before they
// use the classes or javap's text.
const CompiledModern& Modern() {
    // Built once for the suite and removed with its folder when the suite ends.
    static const std::unique_ptr<CompiledModern> corpus = [] {
        auto c = std::make_unique<CompiledModern>();
        c->build = test::CompileJava(c->temp.path(), ModernSources(), {"--release", "17", "-g"});
        if (c->build.ok) {
            // The ASM step reports through the same error and ok fields as the compiler, so the
            // fixture has a single place to check. An empty text means success.
            c->build.error = MakeAsmClass(c->temp.path());
            c->build.ok = c->build.error.empty();
            c->build.classes.push_back(c->temp.path() / "asm" / "gen" / "Dynamic.class");
        }
        // Asked again because the ASM step may have cleared ok since the check above.
        if (c->build.ok) {
            std::vector<std::string> argv = {*test::JdkTool("javap"), "-c", "-v", "-p"};
            // One javap run covers all classes. The paths are passed just as the tests later look
            // them up, because the output is cut by the path in each "Classfile" line.
            for (const auto& file : c->build.classes) argv.push_back(file.string());
            c->javap = test::RunCommand(argv).output;
        }
        return c;
    }();
    return *corpus;
}

// Gives upper-case digits padded with zeros to at least `digits`, as the paths of the references
// search have them: Hex(10, 4) is "000A". A larger number is not cut.
std::string Hex(unsigned value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*X", digits, value);
    return text;
}

// One instruction of javap's listing: the method's position among those with code, the offset,
// the mnemonic and the #N operand (0 when there is none).
struct JavapInstruction {
    std::size_t method;
    std::size_t offset;
    std::string mnemonic;
    // 0 can stand for "no operand" because no constant pool entry has index 0.
    std::size_t constant;
};

// A line such as "         5: invokedynamic #7,  0" gives offset 5, the mnemonic and constant 7.
// Only the first operand is read, and only if it starts with #.
std::vector<JavapInstruction> JavapInstructions(const std::string& javap) {
    // Instructions are indented by at least six blanks, the BootstrapMethods entries by two.
    static const std::regex instruction(R"(^\s{6,}(\d+): ([a-z][a-z0-9_]*)(\s+#(\d+))?)");
    std::vector<JavapInstruction> listed;
    std::istringstream lines(javap);
    std::string line;
    std::size_t methods = 0;
    bool in_code = false;
    while (std::getline(lines, line)) {
        // The exact match with four blanks finds the heading of a method's code. Methods without
        // code have no such line and so take no number, which OurInstructions has to mirror.
        if (line == "    Code:") {
            ++methods;
            in_code = true;
            continue;
        }
        // The tables after the code end the listing, as do a blank line and the closing brace.
        // Numbered lines in them must not be taken for instructions.
        if (line.find("LineNumberTable:") != std::string::npos || line.find("LocalVariable") != std::string::npos ||
            line.find("Exception table:") != std::string::npos || line.find("StackMapTable:") != std::string::npos ||
            line.empty() || line == "}") {
            in_code = false;
        }
        std::smatch m;
        // The targets inside a switch are skipped by the pattern: "1: 28" has a number where a
        // mnemonic must start, and "default: 30" has no leading number.
        if (!in_code || !std::regex_search(line, m, instruction)) continue;
        // `methods` was raised at the heading, so subtracting 1 makes the position zero-based. It
        // cannot fall below zero, because in_code is set only after the first heading.
        listed.push_back({methods - 1, std::stoul(m[1]), m[2], m[4].matched ? std::stoul(m[4]) : 0});
    }
    return listed;
}

// Our instructions in the same form, with the path the references search gives each one.
struct OurInstruction {
    std::size_t method;
    std::size_t offset;
    std::string mnemonic;
    std::u16string path;
};

// Walks the methods in class file order and numbers only the Code attributes, so that positions
// agree with JavapInstructions even when abstract methods lie in between.
std::vector<OurInstruction> OurInstructions(const CClassFile& klass) {
    std::vector<OurInstruction> ours;
    std::size_t with_code = 0;
    for (std::size_t k = 0; k < klass.Methods().size(); ++k) {
        const auto& attributes = klass.Methods()[k]->Attributes();
        for (std::size_t a = 0; a < attributes.size(); ++a) {
            const auto* code = attributes[a]->BodyAs<CAttrCode>();
            if (!code) continue;
            // The path uses the method's index among all methods, not the position among those
            // with code. Method 2 with Code as its first attribute gives "m:0002:a:0000:Code:bc:",
            // and the instruction at offset 5 adds "00000005;".
            std::string place = "m:" + Hex(k, 4) + ":a:" + Hex(a, 4) + ":Code:bc:";
            auto failure = ForEachInstruction(code->Code(), [&](const Instruction& instruction) {
                std::string path = place + Hex(instruction.position, 8) + ";";
                // javap writes an instruction with the wide prefix as one mnemonic ending in "_w",
                // such as "iinc_w", so the prefix is folded into the name here.
                ours.push_back({with_code, instruction.position,
                                Narrow(instruction.row->mnemonic) + (instruction.wide ? "_w" : ""),
                                std::u16string(path.begin(), path.end())});
            });
            // A walk that stops early is reported but does not end the function: the fatal gtest
            // checks need a void function. The missing instructions then show as a difference in
            // size in the caller.
            EXPECT_FALSE(failure) << "method " << k;
            ++with_code;
        }
    }
    return ours;
}

class ModernClasses : public testing::Test {
protected:
    // The order matters: the tools are checked before the first call of Modern(), which starts the
    // compiler and javap. A missing tool skips the test, but a failed build fails it.
    void SetUp() override {
        VEL_REQUIRE_JDK();
        if (!test::JdkTool("javap")) GTEST_SKIP() << "no javap on this machine";
        ASSERT_TRUE(Modern().build.ok) << Modern().build.error;
        javap_ = SplitByClass(Modern().javap);
        // Each class must have its own section in javap's output. Otherwise a class that javap
        // could not read would be compared with an empty text. The message is cut to 2000
        // characters to stay readable.
        ASSERT_EQ(javap_.size(), Modern().build.classes.size()) << Modern().javap.substr(0, 2000);
    }

    // Each test has its own copy, so looking up with [] is harmless. An unknown path yields an
    // empty section, which the comparisons then report as missing entries.
    std::map<std::string, std::string> javap_;
};

TEST_F(ModernClasses, EveryClassLoadsAndIsWrittenBackUnchanged) {
    std::set<std::string> names;
    for (const auto& path : Modern().build.classes) {
        SCOPED_TRACE(path.string());
        std::vector<std::uint8_t> bytes;
        // LoadClass fills `bytes` only when the class loads, so the check below has to come before
        // they are compared.
        auto klass = LoadClass(path, &bytes);
        ASSERT_TRUE(klass);
        auto written = klass->Serialize();
        ASSERT_TRUE(written);
        EXPECT_EQ(*written, bytes);
        names.insert(path.filename().string());
    }
    // Guards the loop above against passing on a smaller set: the module descriptor, the nested,
    // inner and local classes and the record must really be among the files compared.
    for (const char* wanted : {"module-info.class", "Lambdas.class", "Point.class", "Shape.class", "Switches$1.class",
                               "Switches$1Local.class", "Switches$Inner.class", "Switches$Nested.class"}) {
        EXPECT_TRUE(names.count(wanted)) << wanted;
    }
}

TEST_F(ModernClasses, EveryMethodDecodesAsJavapListsIt) {
    std::set<std::string> mnemonics;
    for (const auto& path : Modern().build.classes) {
        SCOPED_TRACE(path.string());
        auto klass = LoadClass(path);
        ASSERT_TRUE(klass);
        auto theirs = JavapInstructions(javap_[path.string()]);
        auto ours = OurInstructions(*klass);
        // The sizes must agree before the loop, since it indexes both lists with the same
        // position.
        ASSERT_EQ(ours.size(), theirs.size());
        for (std::size_t i = 0; i < ours.size(); ++i) {
            EXPECT_EQ(ours[i].method, theirs[i].method) << i;
            EXPECT_EQ(ours[i].offset, theirs[i].offset) << i;
            EXPECT_EQ(ours[i].mnemonic, theirs[i].mnemonic) << "at " << theirs[i].offset;
            mnemonics.insert(ours[i].mnemonic);
        }
    }
    // Makes sure that the comparison met the instructions of most interest. The two switch
    // instructions have operands of varying length and alignment padding, so a mistake there would
    // shift every later offset.
    for (const char* wanted : {"invokedynamic", "tableswitch", "lookupswitch", "checkcast", "athrow"}) {
        EXPECT_TRUE(mnemonics.count(wanted)) << wanted;
    }
}

// javap's "#N = Kind ..." lines of one class.
struct JavapConstant {
    std::size_t index;
    std::string kind;
    std::string operands;  // "#3.#4", "6:#40", "#0:#7", ...
    std::string comment;   // after "// "
};

// For "  #7 = NameAndType  #8:#9  // run:()V" the index is 7, the operands are "#8:#9" and the
// comment is "run:()V". Trailing blanks go, so both parts can be compared and cut directly.
std::vector<JavapConstant> JavapConstants(const std::string& javap) {
    static const std::regex constant(R"(^\s*#(\d+) = (\w+)\s*(.*)$)");
    std::vector<JavapConstant> constants;
    std::istringstream lines(javap);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("{", 0) == 0) break;  // the pool ends where the members start
        std::smatch m;
        if (!std::regex_search(line, m, constant)) continue;
        JavapConstant c{std::stoul(m[1]), m[2], "", ""};
        std::string rest = m[3];
        // The text of a Utf8 entry may itself contain "//" or "#", so it is not split. Its
        // operands and comment stay empty, which also keeps such text out of the search for #N.
        if (c.kind != "Utf8") {
            std::size_t comment = rest.find("//");
            c.operands = rest.substr(0, comment);
            if (comment != std::string::npos) c.comment = rest.substr(comment + 2);
            auto trim = [](std::string& text) {
                // A text of blanks only is emptied by this line. The next one then finds nothing,
                // and npos + 1 wraps to 0, so it erases from the start of the empty text without
                // harm.
                text.erase(0, text.find_first_not_of(' '));
                text.erase(text.find_last_not_of(' ') + 1);
            };
            trim(c.operands);
            trim(c.comment);
        }
        constants.push_back(std::move(c));
    }
    return constants;
}

// All rows are checked for their kind. The full text is compared only for the kinds whose parts
// can be taken straight from javap's operands or comment.
TEST_F(ModernClasses, EveryConstantRowHasJavapsKindAndText) {
    std::set<std::string> kinds;
    for (const auto& path : Modern().build.classes) {
        SCOPED_TRACE(path.string());
        auto klass = LoadClass(path);
        ASSERT_TRUE(klass);
        auto constants = JavapConstants(javap_[path.string()]);
        ASSERT_FALSE(constants.empty());
        for (const auto& c : constants) {
            auto row = ConstantEntryText(klass->Pool(), c.index, true);
            ASSERT_TRUE(row) << "#" << c.index << " " << c.kind;
            // The kind is what stands before the first " : ". A row without that separator is
            // compared whole, since a failed find gives npos and the cut then keeps everything.
            EXPECT_EQ(Narrow(*row).substr(0, Narrow(*row).find(" : ")), "CONSTANT_" + c.kind) << "#" << c.index;
            kinds.insert(c.kind);
            if (c.kind == "InvokeDynamic" || c.kind == "Dynamic") {
                // javap: "#0:#7" and the comment "#0:run:()Ljava/lang/Runnable;"
                std::string bootstrap = c.operands.substr(1, c.operands.find(':') - 1);
                // Only the first colon after the bootstrap position is cut away: "#0:run:()V"
                // leaves "run:()V", whose next colon separates the name from the descriptor.
                std::string name_and_type = c.comment.substr(c.comment.find(':') + 1);
                std::string name = name_and_type.substr(0, name_and_type.find(':'));
                std::string descriptor = name_and_type.substr(name_and_type.find(':') + 1);
                EXPECT_EQ(Narrow(*row), "CONSTANT_" + c.kind + " : bootstrap: " + bootstrap + ", name: " + name +
                                            ", descriptor: " + descriptor);
            }
            if (c.kind == "Module" || c.kind == "Package" || c.kind == "MethodType") {
                std::string value = c.comment;  // javap quotes module names
                // Takes one character off each end, so the quoted name "java.base" becomes
                // java.base. Package names and method types have no quotes and are used as they
                // are.
                if (c.kind == "Module") value = value.substr(1, value.size() - 2);
                EXPECT_EQ(Narrow(*row), "CONSTANT_" + c.kind + " : " + value);
            }
        }
    }
    // Module and Package come from the module descriptor, so this also shows that a class file
    // without ordinary members took part in the comparison.
    for (const char* wanted : {"MethodHandle", "MethodType", "Dynamic", "InvokeDynamic", "Module", "Package"}) {
        EXPECT_TRUE(kinds.count(wanted)) << wanted;
    }
}

bool Holds(const ReferencePaths& paths, const std::u16string& path) {
    return std::find(paths.begin(), paths.end(), path) != paths.end();
}

// Works from javap's side: each index that javap prints must lead back to the place where it
// stands. It does not check whether the search reports further places.
TEST_F(ModernClasses, ReferencesFindEveryIndexJavapShows) {
    std::size_t checked_code = 0, checked_pool = 0;
    for (const auto& path : Modern().build.classes) {
        SCOPED_TRACE(path.string());
        auto klass = LoadClass(path);
        ASSERT_TRUE(klass);
        // Caches the search per index, because many entries and instructions share a target. The
        // lambda below hands out references into this map, which stay valid while later searches
        // insert, since std::map does not move its elements.
        std::map<std::size_t, ReferencePaths> found;
        auto references = [&](std::size_t index) -> const ReferencePaths& {
            auto it = found.find(index);
            if (it == found.end()) {
                auto references = FindReferences(*klass, static_cast<std::uint16_t>(index));
                // An unsearched part would make a missing place ambiguous, so the search has to
                // cover the whole class. This check cannot be fatal inside a lambda that returns a
                // value.
                EXPECT_TRUE(references && references->unsearched.empty());
                // A failed search is stored as an empty list, so the test goes on and names each
                // place that was not found.
                it = found.emplace(index, references ? references->places : ReferencePaths{}).first;
            }
            return it->second;
        };
        // The pool: every #N among an entry's operands, but not the bootstrap position of
        // Dynamic and InvokeDynamic.
        static const std::regex operand(R"(#(\d+))");
        for (const auto& c : JavapConstants(javap_[path.string()])) {
            std::string operands = c.operands;
            if (c.kind == "InvokeDynamic" || c.kind == "Dynamic") {
                // For the operands "#0:#7" this is 0, a position in the BootstrapMethods attribute
                // and not a pool index. The search for the pool entry with that number must not
                // report this constant, although javap writes both with #.
                std::size_t bootstrap = std::stoul(operands.substr(1, operands.find(':') - 1));
                operands = operands.substr(operands.find(':') + 1);
                std::string entry = "c:" + Hex(c.index, 4) + ":";
                std::u16string prefix(entry.begin(), entry.end());
                for (const auto& p : references(bootstrap)) EXPECT_NE(p.rfind(prefix, 0), 0u) << "bootstrap #" << bootstrap;
            }
            // Only numbers with # are pool indexes. "#3.#4" gives 3 and 4, while a method handle's
            // "6:#40" gives only 40, as the 6 is its reference kind.
            for (std::sregex_iterator it(operands.begin(), operands.end(), operand), end; it != end; ++it) {
                std::size_t target = std::stoul((*it)[1]);
                const auto& paths = references(target);
                std::string prefix = "c:" + Hex(c.index, 4) + ":";
                // A match on the start of the path is enough: "c:000A:" names entry 10, and what
                // follows tells which of its indexes holds the target.
                bool hit = std::any_of(paths.begin(), paths.end(), [&](const std::u16string& p) {
                    return p.rfind(std::u16string(prefix.begin(), prefix.end()), 0) == 0;
                });
                EXPECT_TRUE(hit) << "#" << c.index << " " << c.kind << " -> #" << target;
                ++checked_pool;
            }
        }
        // The code: every instruction with a #N operand.
        auto ours = OurInstructions(*klass);
        auto theirs = JavapInstructions(javap_[path.string()]);
        ASSERT_EQ(ours.size(), theirs.size());
        for (std::size_t i = 0; i < ours.size(); ++i) {
            if (theirs[i].constant == 0) continue;
            // In code the whole path is compared, so the search has to report the exact method,
            // attribute and offset of the instruction.
            EXPECT_TRUE(Holds(references(theirs[i].constant), ours[i].path))
                << theirs[i].mnemonic << " #" << theirs[i].constant << " at " << theirs[i].offset;
            ++checked_code;
        }
    }
    // If javap's layout changed and the patterns no longer matched, the loops would have nothing
    // to check and would pass. These lower bounds turn that into a failure.
    EXPECT_GT(checked_code, 100u);
    EXPECT_GT(checked_pool, 200u);
}

// The ldc operands of the ASM class read as the disassembly shows them.
TEST_F(ModernClasses, DynamicConstantsAndEveryMethodHandleKindReadAsJava) {
    auto klass = LoadClass(Modern().temp.path() / "asm" / "gen" / "Dynamic.class");
    ASSERT_TRUE(klass);
    std::vector<std::string> texts;
    for (const auto& method : klass->Methods()) {
        for (const auto& attribute : method->Attributes()) {
            const auto* code = attribute->BodyAs<CAttrCode>();
            if (!code) continue;
            ForEachInstruction(code->Code(), [&](const Instruction& instruction) {
                // Matching the start takes in ldc, ldc_w and ldc2_w alike, so the test does not
                // depend on which one the size of the pool leads to.
                if (instruction.row->mnemonic.starts_with(u"ldc")) {
                    // value() throws when an instruction has no text, so that case fails the test
                    // at once instead of adding an empty line.
                    texts.push_back(Narrow(InstructionText(code->Code(), instruction.position, &klass->Pool()).value()));
                }
            });
        }
    }
    // The order is that in which the generator's main loads them; its other methods load no
    // constants. The two Dynamic constants use the same bootstrap method with different class
    // arguments, so they need two bootstrap entries, 0 and 1.
    const std::vector<std::string> expected = {
        "ldc                 int MAX_VALUE [bootstrap 0]",
        "ldc2_w              long MAX_VALUE [bootstrap 1]",
        "ldc                 REF_getField int gen.Dynamic.f",
        "ldc                 REF_getStatic int gen.Dynamic.s",
        "ldc                 REF_putField int gen.Dynamic.f",
        "ldc                 REF_putStatic int gen.Dynamic.s",
        "ldc                 REF_invokeVirtual java.lang.String java.lang.Object.toString()",
        "ldc                 REF_invokeStatic java.lang.String java.lang.String.valueOf(int)",
        "ldc                 REF_invokeSpecial void gen.Dynamic.helper()",
        "ldc                 REF_newInvokeSpecial void gen.Dynamic.<init>()",
        "ldc                 REF_invokeInterface void java.lang.Runnable.run()",
        "ldc                 (I)Ljava/lang/String;",
    };
    EXPECT_EQ(texts, expected);
}

// javap's BootstrapMethods of one class as (label, index) pairs in our labels.
std::vector<std::pair<std::string, std::size_t>> JavapBootstrapMethods(const std::string& javap) {
    // An entry starts with two blanks and its number, and an argument is indented by six. The line
    // "Method arguments:" between them fits neither pattern and is passed over.
    static const std::regex method(R"(^  (\d+): #(\d+) )");
    static const std::regex argument(R"(^      #(\d+))");
    std::vector<std::pair<std::string, std::size_t>> held;
    std::istringstream lines(javap);
    std::string line, current;
    std::size_t arguments = 0;
    bool inside = false;
    while (std::getline(lines, line)) {
        if (line == "BootstrapMethods:") {
            inside = true;
            continue;
        }
        if (!inside) continue;
        // The section ends at the first line that is blank or not indented, so entries of a
        // section that follows are not taken for arguments.
        if (line.empty() || line[0] != ' ') break;
        std::smatch m;
        if (std::regex_search(line, m, method)) {
            current = "bootstrap_methods[" + std::string(m[1]) + "]";
            arguments = 0;
            // For "  0: #51 REF_invokeStatic ..." this adds
            // "bootstrap_methods[0].bootstrap_method_ref" with index 51. The arguments that follow
            // reuse the stored start of the label and count from 0 again for each method.
            held.emplace_back(current + ".bootstrap_method_ref", std::stoul(m[2]));
        } else if (std::regex_search(line, m, argument)) {
            held.emplace_back(current + ".bootstrap_arguments[" + std::to_string(arguments++) + "]", std::stoul(m[1]));
        }
    }
    return held;
}

// Compares the indexes held by the attribute with javap's listing, and then checks that the
// attribute's text and the references search each show the same indexes in their own form.
TEST_F(ModernClasses, BootstrapMethodsAreJavapsAndTheirIndexesAreFound) {
    std::size_t entries = 0;
    for (const auto& path : Modern().build.classes) {
        SCOPED_TRACE(path.string());
        auto klass = LoadClass(path);
        ASSERT_TRUE(klass);
        auto theirs = JavapBootstrapMethods(javap_[path.string()]);
        const auto& attributes = klass->Attributes();
        std::optional<std::size_t> position;
        for (std::size_t a = 0; a < attributes.size(); ++a) {
            // The attribute is found by its name in the pool, and its position among the class
            // attributes is kept because the paths of the search contain it.
            const auto* name = Utf8At(klass->Pool(), attributes[a]->NameIndex());
            if (name && name->Text() == u"BootstrapMethods") position = a;
        }
        // The attribute must be there exactly when javap lists bootstrap methods. A class without
        // any, such as a plain interface, is then skipped, but one where only one side sees them
        // fails.
        ASSERT_EQ(position.has_value(), !theirs.empty());
        if (!position) continue;
        auto held = HeldIndexes(*attributes[*position], klass->Pool());
        ASSERT_TRUE(held);
        std::vector<std::pair<std::string, std::size_t>> ours;
        for (const auto& h : *held) ours.emplace_back(Narrow(h.label), h.index);
        // Pairs are compared in order, so a swapped argument or a method reference attached to the
        // wrong entry fails even if the set of indexes is the same.
        EXPECT_EQ(ours, theirs);
        // Each shows as a line of the attribute's text and is found by the references search.
        auto lines = AttributeLines(*attributes[*position], klass->Pool());
        // One line per held index is required, because the loop below pairs line i with index i.
        ASSERT_EQ(lines.size(), held->size());
        for (std::size_t i = 0; i < held->size(); ++i) {
            const HeldIndex& h = (*held)[i];
            // A line has to start with the same label and go on with the constant's kind, so this
            // also shows that the index was resolved to an entry.
            EXPECT_EQ(lines[i].rfind(h.label + u" : CONSTANT_", 0), 0u) << Narrow(lines[i]);
            std::string prefix = "a:" + Hex(*position, 4) + ":";
            auto references = FindReferences(*klass, h.index);
            ASSERT_TRUE(references);
            EXPECT_TRUE(references->unsearched.empty());
            // The held index knows only its place inside the attribute. The start "a:0001:", for
            // an attribute at position 1, completes it to the full path that the search reports.
            EXPECT_TRUE(Holds(references->places, std::u16string(prefix.begin(), prefix.end()) + h.place))
                << Narrow(h.label);
        }
        entries += held->size();
    }
    // Keeps the test from passing when hardly any class has bootstrap methods. The lambdas, string
    // concatenation, the record and the Dynamic constants should together give more than this.
    EXPECT_GT(entries, 20u);
}

}  // namespace
}  // namespace vel
