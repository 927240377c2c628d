// Real class files compiled by javac at test time: every class must load and be written back byte
// for byte, and no damaged copy of one may crash the reader.

#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "base/text_convert.h"
#include "java_build.h"
#include "model/attribute_types.h"
#include "model/class_file.h"

namespace vel {
namespace {

namespace fs = std::filesystem;

// Java 8 sources without lambdas, so that every constant has a tag the model knows; together they
// use every class-level feature javac emits for such code.
const std::map<std::string, std::string> kSources = {
    {"corpus/Shape.java", R"(package corpus;
public interface Shape extends Comparable<Shape> {
    double PI_ISH = 3.14159;
    double area();
    default String describe() { return getClass().getName() + " of " + area(); }
})"},
    {"corpus/Circle.java", R"(package corpus;
import java.util.*;
@Deprecated
public final class Circle implements Shape, java.io.Serializable {
    private static final long serialVersionUID = 0x1234567890ABCDEFL;
    public static final float HALF = 0.5f;
    public static final int BIG = 123456789;
    public static final String NAME = "circle\u00e9\u4e2d";
    private final double radius;
    private transient List<Map<String, ? extends Number>> cache = new ArrayList<>();
    public Circle(double radius) throws IllegalArgumentException {
        if (radius < 0) throw new IllegalArgumentException("negative: " + radius);
        this.radius = radius;
    }
    public double area() { return PI_ISH * radius * radius; }
    public int compareTo(Shape other) { return Double.compare(area(), other.area()); }
    public synchronized <T extends Comparable<T>> T max(T a, T b) { return a.compareTo(b) >= 0 ? a : b; }
    public static long mix(long a, double d, int... rest) {
        long r = a ^ Double.doubleToLongBits(d) ^ 0x7FFFFFFFFFFFFFFFL;
        for (int x : rest) r = r * 31 + x;
        return r;
    }
    class Inner { double twice() { return radius * 2; } }
    static class Nested { int[][] grid = new int[3][4]; }
    Object anonymous() {
        return new Object() { @Override public String toString() { return "anon" + radius; } };
    }
    Object local() {
        class Local { }
        return new Local();
    }
})"},
    {"corpus/Color.java", R"(package corpus;
public enum Color {
    RED(1), GREEN(2), BLUE(4);
    private final int bits;
    Color(int bits) { this.bits = bits; }
    public int bits() { return bits; }
    public static String name(Color c) {
        switch (c) { case RED: return "r"; case GREEN: return "g"; default: return "b"; }
    }
})"},
    {"corpus/Marker.java", R"(package corpus;
import java.lang.annotation.*;
@Retention(RetentionPolicy.RUNTIME)
@Target({ElementType.TYPE, ElementType.METHOD, ElementType.PARAMETER})
public @interface Marker {
    String value() default "none";
    int[] numbers() default {1, 2, 3};
    Class<?> type() default Object.class;
})"},
    {"corpus/Invisible.java", R"(package corpus;
import java.lang.annotation.*;
@Retention(RetentionPolicy.CLASS)
public @interface Invisible { })"},
    {"corpus/Flow.java", R"(package corpus;
import java.io.*;
@Marker(value = "flow", numbers = {7})
public class Flow<E extends Exception> {
    static int counter;
    static { counter = 42; }
    @Marker @Invisible
    public int table(int k) {
        switch (k) { case 0: return 10; case 1: return 11; case 2: return 12; case 3: return 13; default: return -1; }
    }
    public int lookup(int k) {
        switch (k) { case -100: return 1; case 5: return 2; case 1000000: return 3; default: return 0; }
    }
    public int strings(String s) {
        switch (s) { case "alpha": return 1; case "beta": return 2; default: return 0; }
    }
    public String io(@Marker("p") File f, @Invisible int n) throws IOException {
        StringBuilder out = new StringBuilder();
        try (BufferedReader r = new BufferedReader(new FileReader(f))) {
            String line;
            while ((line = r.readLine()) != null && n-- > 0) out.append(line).append('\n');
        } catch (FileNotFoundException e) {
            return null;
        } finally {
            counter++;
        }
        return out.toString();
    }
    public long wide(long a, double b) {
        int v0 = 0, v1 = 1, v2 = 2, v3 = 3, v4 = 4, v5 = 5, v6 = 6, v7 = 7, v8 = 8, v9 = 9;
        long l0 = a, l1 = a + 1, l2 = a + 2, l3 = a + 3, l4 = a + 4;
        double d0 = b, d1 = b * 2, d2 = b * 3;
        for (int i = 0; i < 3; i++) { v0 += i; l0 += i; d0 += i; }
        assert v0 > 0 : "positive";
        return v0 + v1 + v2 + v3 + v4 + v5 + v6 + v7 + v8 + v9 + l0 + l1 + l2 + l3 + l4 + (long) (d0 + d1 + d2);
    }
    public Object arrays() {
        boolean[] z = new boolean[1]; byte[] b = new byte[2]; char[] c = new char[3]; short[] s = new short[4];
        int[] i = new int[5]; long[] j = new long[6]; float[] f = new float[7]; double[] d = new double[8];
        String[][][] multi = new String[2][3][];
        return new Object[] {z, b, c, s, i, j, f, d, multi};
    }
    @SuppressWarnings("unchecked")
    public void rethrow(Exception e) throws E { throw (E) e; }
})"},
};

// Owns the folder its class files lie in, so the paths are good only while this object lives. That
// is why the tests reach it through the globals below and do not keep copies of the paths beyond
// it.
struct CompiledCorpus {
    test::TempDir dir;
    std::vector<fs::path> classes;
    std::string error;
};

// Both builds compiled once for the whole suite, their folders removed when the suite ends.
std::unique_ptr<CompiledCorpus> g_debug;
// Like g_debug, null until SetUpTestSuite has found javac and compiled the sources.
std::unique_ptr<CompiledCorpus> g_plain;

// The object is made first because the compiler writes into its temporary folder. A compile error
// is stored and not asserted here, as a function that returns a value cannot use ASSERT; SetUp
// checks it before each test.
std::unique_ptr<CompiledCorpus> Compile(const std::vector<std::string>& options) {
    auto corpus = std::make_unique<CompiledCorpus>();
    auto build = test::CompileJava(corpus->dir.path(), kSources, options);
    corpus->classes = build.classes;
    corpus->error = build.error;
    return corpus;
}

class RealClasses : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Without javac both pointers stay null. The second condition keeps an existing build when
        // gtest runs the suite again in the same process, as with --gtest_repeat.
        if (!test::JdkTool("javac") || g_debug) return;
        // Two forms of the same sources: -g makes javac write line numbers, local variables and
        // source names, and -g:none leaves them out. Release 8 fixes the class file version and
        // keeps newer constant kinds, such as those for string concatenation, out of the pool.
        g_debug = Compile({"--release", "8", "-g"});
        g_plain = Compile({"--release", "8", "-g:none"});
    }
    void SetUp() override {
        // Has to come first: with no JDK the globals are null, and the next lines dereference
        // them.
        VEL_REQUIRE_JDK();
        // A fatal failure in SetUp keeps gtest from running the test body, so the tests can rely
        // on a complete build.
        ASSERT_TRUE(g_debug->error.empty()) << g_debug->error;
        ASSERT_TRUE(g_plain->error.empty()) << g_plain->error;
    }
    // Returns a new list with the debug build first and the plain one after it, so each class
    // appears twice, once per build. The random test draws from one generator along this order, so
    // another order gives other mutants.
    static std::vector<fs::path> AllClasses() {
        auto all = g_debug->classes;
        all.insert(all.end(), g_plain->classes.begin(), g_plain->classes.end());
        return all;
    }
};

TEST_F(RealClasses, EveryClassRoundTripsByteForByte) {
    // The six sources have six top-level types, so ten or more files show that nested classes were
    // found as well. Without this check an empty list would let the loop below pass with nothing
    // tested.
    ASSERT_GE(g_debug->classes.size(), 10u);  // inner, anonymous, local and switch-map classes too
    for (const auto& path : AllClasses()) {
        CLogMemory log(kLogFailure);
        CClassFile klass(&log);
        // Ends the test at the first class that does not load; the log text then says what the
        // reader objected to.
        ASSERT_TRUE(klass.Load(Utf8ToUtf16(path.string()))) << path << "\n" << log.text();
        // Compared with the file on disk, not with anything the reader kept. A Serialize that
        // fails has no value and so compares unequal as well.
        EXPECT_EQ(klass.Serialize(), test::ReadBytes(path)) << path;
    }
}

TEST_F(RealClasses, DebugBuildHasTheParsedDebugAttributes) {
    // Each comparison below adds 0 or 1, so these count attributes over the whole debug build.
    int line_tables = 0, variable_tables = 0, inner_classes = 0, signatures = 0, enclosing = 0;
    for (const auto& path : g_debug->classes) {
        CClassFile klass(nullptr);
        ASSERT_TRUE(klass.Load(Utf8ToUtf16(path.string())));
        for (const auto& a : klass.Attributes()) {
            // BodyAs gives null when the body is of another type, so this counts attributes that
            // were really parsed into the class, not just ones with the right name.
            inner_classes += a->BodyAs<CAttrInnerClasses>() != nullptr;
            // Counted by kind and not by body type. Only attributes of the class itself are seen
            // here, not those of fields or methods.
            signatures += a->Kind() == kAttrSignature;
            enclosing += a->BodyAs<CAttrEnclosingMethod>() != nullptr;
        }
        for (const auto& m : klass.Methods()) {
            for (const auto& a : m->Attributes()) {
                auto* code = a->BodyAs<CAttrCode>();
                // Also passes over methods without code, such as the abstract Shape.area and the
                // elements of the annotations.
                if (!code) continue;
                // Line and variable tables belong to the Code attribute, so they are found one
                // level deeper than the attributes of the method.
                for (const auto& inner : code->Attributes()) {
                    line_tables += inner->BodyAs<CAttrLineNumberTable>() != nullptr;
                    variable_tables += inner->BodyAs<CAttrLocalVariableTable>() != nullptr;
                }
            }
        }
    }
    // Lower bounds and not exact counts, since the number of tables depends on which methods the
    // compiler generates itself.
    EXPECT_GT(line_tables, 20);
    EXPECT_GT(variable_tables, 10);
    EXPECT_GT(inner_classes, 3);
    // The three are Shape (Comparable<Shape>), Color (Enum<Color>) and Flow, which has a type
    // parameter. Circle has none of its own, as neither of its interfaces is generic.
    EXPECT_GT(signatures, 2);
    EXPECT_GE(enclosing, 2);  // the anonymous and the local class
}

TEST_F(RealClasses, EveryTruncationFailsCleanlyWithAMessage) {
    // Each class is loaded once for every byte of its length, so the work grows with the square of
    // the size. The plain build has the shorter files.
    for (const auto& path : g_plain->classes) {
        auto bytes = test::ReadBytes(path);
        // Stops before the full length, which would load. A shorter prefix has to fail because the
        // format has no optional tail: even an empty attribute list at the end takes two bytes.
        for (std::size_t n = 0; n < bytes.size(); ++n) {
            // an exact-size copy, so that a read past the prefix is a read past the buffer
            std::vector<std::uint8_t> prefix(bytes.begin(), bytes.begin() + n);
            CLogMemory log(kLogFailure);
            CClassFile klass(&log);
            ASSERT_FALSE(klass.LoadFromBytes(prefix, u"cut")) << path << " cut at " << n;
            // Unsupported attributes are reported too; the last line says why the load failed.
            ASSERT_FALSE(log.text().empty()) << path << " cut at " << n;
            // A failed load must not leave a half-read class behind: entries read before the cut
            // are gone from the object.
            ASSERT_TRUE(klass.Pool().empty() && klass.Methods().empty());
        }
    }
}

TEST_F(RealClasses, RandomMutationsNeverCrashAndWhatLoadsWritesStably) {
    // The fixed seed makes a failure repeatable: std::mt19937 yields the same numbers on every
    // platform, so with the same class files the path and round in the message identify the
    // mutant.
    std::mt19937 random(20261215);
    int loaded = 0;
    for (const auto& path : AllClasses()) {
        auto original = test::ReadBytes(path);
        for (int round = 0; round < 300; ++round) {
            // A fresh copy each round, so that changes do not pile up from one mutant to the next.
            auto bytes = original;
            int flips = 1 + static_cast<int>(random() % 4);
            // One to four bytes are replaced. A position may be drawn twice and the new value may
            // equal the old one, so a mutant can even be identical to the original.
            for (int f = 0; f < flips; ++f) bytes[random() % bytes.size()] = static_cast<std::uint8_t>(random());
            CClassFile klass(nullptr);
            // Refusing a mutant is a correct result; what this round tests then is that the reader
            // returned at all.
            if (!klass.LoadFromBytes(bytes, u"mutant")) continue;
            ++loaded;
            // What loads can be written, and writing what was written changes nothing.
            auto first = klass.Serialize();
            // Stops here if nothing was written, because the reload below dereferences the result.
            ASSERT_TRUE(first) << path << " round " << round;
            CClassFile again(nullptr);
            ASSERT_TRUE(again.LoadFromBytes(*first, u"again"));
            // Compared with the first output and not with the mutated bytes. The claim is only
            // that one round of writing reaches a form that stays the same when it is read and
            // written again.
            ASSERT_EQ(again.Serialize(), first);
        }
    }
    // Makes sure the checks after a successful load really ran: a reader that refused nearly all
    // mutants would otherwise pass.
    EXPECT_GT(loaded, 100);
}

}  // namespace
}  // namespace vel
