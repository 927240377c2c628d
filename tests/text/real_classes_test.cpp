// The decoder and the texts against the JDK's own disassembler on classes that javac compiles at
// test time: for every method the (offset, mnemonic) pairs and the branch and local variable
// operands must equal what `javap` prints, and every Integer, Long, Float and Double constant must
// have the value that `javap -v` prints.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdlib>
#include <algorithm>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "bytecode/instruction.h"
#include "bytecode/instruction_length.h"
#include "java_build.h"
#include "javap_corpus.h"
#include "model/attribute_types.h"
#include "model/class_file.h"
#include "text/class_dump.h"
#include "text/constant_text.h"
#include "text/instruction_text.h"

namespace vel {
namespace {

namespace fs = std::filesystem;
using test::LoadClass;
using test::Narrow;
using test::SplitByClass;

// Switches of both kinds (on ints, chars, strings and enums), wide locals and iinc beyond slot
// 255, long, float and double constants of every corner, arrays of every element type and of
// several dimensions, interface calls, and a method too long for 16-bit branches.
std::map<std::string, std::string> CorpusSources() {
    // The key is the path of the source file, whose folder matches the package p. In Wide each
    // long fills two slots, so the variable late lands in slot 343: 2 for the parameters, 60 for a
    // to c, 21 for the arrays, d, f, L and the ints, and 260 for e to z. Both that index and the
    // step of 1000 are too large for a plain iinc, so javac must write the wide form.
    std::map<std::string, std::string> sources = {
        {"p/Switches.java", R"java(package p;

public class Switches {
    enum Color { RED, GREEN, BLUE }

    static int dense(int k) {
        switch (k) {
            case -1: return 10;
            case 0: return 11;
            case 1: return 12;
            case 2: return 13;
            case 3: return 14;
            default: return 0;
        }
    }

    static int sparse(int k) {
        switch (k) {
            case -100000: return 1;
            case 7: return 2;
            case 1 << 20: return 3;
            case Integer.MAX_VALUE: return 4;
            default: return 5;
        }
    }

    static int strings(String s) {
        switch (s) {
            case "alpha": return 1;
            case "beta": return 2;
            case "gamma": return 3;
            default: return 0;
        }
    }

    static int colors(Color c) {
        switch (c) {
            case RED: return 1;
            case BLUE: return 3;
            default: return 0;
        }
    }

    static int chars(char c) {
        switch (c) {
            case 'a': case 'e': case 'i': case 'o': case 'u': return 1;
            default: return 0;
        }
    }
})java"},
        {"p/Constants.java", R"java(package p;

public class Constants {
    public static final int I_MIN = Integer.MIN_VALUE;
    public static final int I_MAX = Integer.MAX_VALUE;
    public static final int I_BIG = 123456789;
    public static final int I_NEG = -40000;
    public static final long L_MIN = Long.MIN_VALUE;
    public static final long L_MAX = Long.MAX_VALUE;
    public static final long L_BIG = 123456789012345L;
    public static final long L_NEG = -2L;
    public static final float F_MAX = Float.MAX_VALUE;
    public static final float F_MIN = Float.MIN_VALUE;
    public static final float F_NORM = Float.MIN_NORMAL;
    public static final float F_TENTH = 0.1f;
    public static final float F_NEG_ZERO = -0.0f;
    public static final float F_NAN = Float.NaN;
    public static final float F_INF = Float.POSITIVE_INFINITY;
    public static final float F_NINF = Float.NEGATIVE_INFINITY;
    public static final float F_BIG = 1.0e10f;
    public static final float F_PI = 3.1415927f;
    public static final double D_MAX = Double.MAX_VALUE;
    public static final double D_MIN = Double.MIN_VALUE;
    public static final double D_NORM = Double.MIN_NORMAL;
    public static final double D_TENTH = 0.1;
    public static final double D_NEG_ZERO = -0.0;
    public static final double D_NAN = Double.NaN;
    public static final double D_INF = Double.POSITIVE_INFINITY;
    public static final double D_NINF = Double.NEGATIVE_INFINITY;
    public static final double D_BIG = 1.5e300;
    public static final double D_SMALL = 1e-300;
    public static final double D_THIRD = 1.0 / 3.0;
    public static final double D_E = Math.E;
    public static final String S = "constant \"text\" \u00e9\u4e16";

    long sum(long a) { return a * 1000000007L + 99999999999L - L_BIG; }
    double mix(double d, float f) { return d * 2.718281828459045 + f * 1.25f - 6.02214076e23; }
    int ints(int x) { return x * 65537 + 32768 - 1000000; }
})java"},
        {"p/Arrays.java", R"java(package p;

public class Arrays {
    boolean[] z = new boolean[1];
    char[] c = new char[2];
    float[] f = new float[3];
    double[] d = new double[4];
    byte[] b = new byte[5];
    short[] s = new short[6];
    int[] i = new int[7];
    long[] l = new long[8];
    String[] strings = new String[9];
    int[][] matrix = new int[2][3];
    long[][][] cube = new long[2][3][4];
    String[][] jagged = new String[3][];
    Object[][][] objects = new Object[1][2][];

    int total() {
        int t = 0;
        for (int k = 0; k < i.length; k++) t += i[k] + s[k % 6] + b[k % 5] + (c[0] + (z[0] ? 1 : 0));
        t += (int) (f[0] + d[0] + l[0]);
        t += matrix[1][2] + (int) cube[1][2][3] + jagged.length + objects[0].length;
        return t;
    }
})java"},
        {"p/Calls.java", R"java(package p;

import java.io.IOException;
import java.util.ArrayList;
import java.util.Iterator;
import java.util.List;
import java.util.Map;

public class Calls implements Comparable<Calls> {
    interface Shape { double area(); default String name() { return "shape"; } }
    static class Square implements Shape {
        final double side;
        Square(double side) { this.side = side; }
        public double area() { return side * side; }
    }

    private final List<String> names = new ArrayList<>();
    private volatile int counter;
    private transient Object lock = new Object();

    public int compareTo(Calls other) { return Integer.compare(names.size(), other.names.size()); }

    synchronized void add(String name) throws IOException {
        if (name == null) throw new IOException("null name");
        names.add(name);
        counter++;
    }

    int count(Map<String, Integer> map) {
        int total = 0;
        for (Iterator<Map.Entry<String, Integer>> it = map.entrySet().iterator(); it.hasNext();) {
            Map.Entry<String, Integer> e = it.next();
            total += e.getValue() + e.getKey().length();
        }
        return total;
    }

    String describe(Object o) {
        StringBuilder sb = new StringBuilder();
        if (o instanceof Shape) sb.append(((Shape) o).name()).append(' ').append(((Shape) o).area());
        synchronized (lock) { sb.append(counter); }
        try {
            sb.append(names.get(0));
        } catch (IndexOutOfBoundsException | NullPointerException e) {
            sb.append("none");
        } finally {
            sb.append('.');
        }
        Runnable r = new Runnable() { public void run() { counter--; } };
        r.run();
        return sb.toString() + o + 3L + 2.5f + String.class;
    }

    static long compare(long a, long b, float x, float y, double p, double q) {
        long r = 0;
        if (a < b) r |= 1;
        if (x < y) r |= 2;
        if (x > y) r |= 4;
        if (p < q) r |= 8;
        if (p > q) r ^= 16;
        r = (r << 3) >>> 1 >> 1;
        int i = (int) r;
        i = (byte) i + (char) i + (short) i;
        return r + i + (long) x + (long) p + (int) (p % q) + (-i) + (-a) + (i & 7) + (a % 5);
    }

    static int varargs(int... values) { return values.length; }

    static void loops() {
        assert varargs(1, 2, 3) == 3 : "three";
        do { varargs(); } while (Math.random() > 0.5);
    }
})java"},
        {"p/Wide.java", R"java(package p;
public class Wide {
  interface I { int f(); }
  static int m(I x, int k) {
    long a0=0,a1=0,a2=0,a3=0,a4=0,a5=0,a6=0,a7=0,a8=0,a9=0;
    long b0=0,b1=0,b2=0,b3=0,b4=0,b5=0,b6=0,b7=0,b8=0,b9=0;
    long c0=0,c1=0,c2=0,c3=0,c4=0,c5=0,c6=0,c7=0,c8=0,c9=0;
    long[] big = new long[1]; int[][] mm = new int[2][3];
    double d = 1.5e300; float f = 1.1f; long L = 123456789012345L;
    int i0=0,i1=0,i2=0,i3=0,i4=0,i5=0,i6=0,i7=0,i8=0,i9=0,j0=0,j1,j2,j3;
    long e0=0,e1=0,e2=0,e3=0,e4=0,e5=0,e6=0,e7=0,e8=0,e9=0;
    long g0=0,g1=0,g2=0,g3=0,g4=0,g5=0,g6=0,g7=0,g8=0,g9=0;
    long h0=0,h1=0,h2=0,h3=0,h4=0,h5=0,h6=0,h7=0,h8=0,h9=0;
    long q0=0,q1=0,q2=0,q3=0,q4=0,q5=0,q6=0,q7=0,q8=0,q9=0;
    long r0=0,r1=0,r2=0,r3=0,r4=0,r5=0,r6=0,r7=0,r8=0,r9=0;
    long s0=0,s1=0,s2=0,s3=0,s4=0,s5=0,s6=0,s7=0,s8=0,s9=0;
    long t0=0,t1=0,t2=0,t3=0,t4=0,t5=0,t6=0,t7=0,t8=0,t9=0;
    long u0=0,u1=0,u2=0,u3=0,u4=0,u5=0,u6=0,u7=0,u8=0,u9=0;
    long v0=0,v1=0,v2=0,v3=0,v4=0,v5=0,v6=0,v7=0,v8=0,v9=0;
    long w0=0,w1=0,w2=0,w3=0,w4=0,w5=0,w6=0,w7=0,w8=0,w9=0;
    long x0=0,x1=0,x2=0,x3=0,x4=0,x5=0,x6=0,x7=0,x8=0,x9=0;
    long y0=0,y1=0,y2=0,y3=0,y4=0,y5=0,y6=0,y7=0,y8=0,y9=0;
    long z0=0,z1=0,z2=0,z3=0,z4=0,z5=0,z6=0,z7=0,z8=0,z9=0;
    int late = k; late += 1000; late++;
    switch (k) { case 1: late++; break; case 2: late--; break; case 3: late*=2; break; }
    switch (k) { case 10: late++; break; case 2000: late--; break; }
    return late + x.f() + mm[1][2] + (int)d + (int)f + (int)L + (int)(z9 + y5 + big[0]);
  }
})java"},
    };
    // The loop body is longer than a 16-bit branch reaches, so javac jumps with goto_w; its 2200
    // int constants push most of them past index 255.
    std::string big = "package p;\npublic class Big {\n    static int big(int n) {\n        int x = n, y = 0;\n"
                      "        for (int k = 0; k < n; k++) {\n";
    // Most rounds compile to 16 bytes, so 2200 of them make about 35000, past the 32767 that a
    // 16-bit branch can span but under the 65535 bytes a method may hold. Far fewer rounds would
    // lose goto_w, and twice as many would not compile. Each round has a constant of its own, from
    // 100000 to 102199, so no two share a pool entry.
    for (int i = 0; i < 2200; ++i) {
        // constants beyond sipush's range, so that later ones need ldc_w
        big += "            x = x * 31 + " + std::to_string(100000 + i) + "; y ^= x >>> " + std::to_string(i % 31) + ";\n";
    }
    big += "        }\n        return x + y;\n    }\n}\n";
    sources["p/Big.java"] = big;
    return sources;
}

// When build.ok is false the javap text stays empty, so build.ok has to be looked at first, which
// the fixture's SetUp does.
struct CompiledJava {
    test::JavaBuild build;
    std::string javap;  // `javap -v -p` of every class
};

// The corpus and javap's text of it, made once for the whole suite.
const CompiledJava& CompiledCorpus() {
    // A static local is built on first use and only once, so the cost of javac and javap falls on
    // the first test that gets past the tool checks; later calls return the same object.
    static const CompiledJava corpus = [] {
        CompiledJava c;
        // Release 8 makes javac join strings with StringBuilder calls instead of invokedynamic,
        // and -g adds the tables of local variables, in which the last test looks for the name
        // "this".
        c.build = test::CompileJavaShared(CorpusSources(), {"--release", "8", "-g"});
        if (c.build.ok) {
            std::vector<std::string> arguments = {"-v", "-p"};
            for (const auto& file : c.build.classes) arguments.push_back(file.string());
            c.javap = test::RunJdkToolCached("javap", arguments).output;
        }
        return c;
    }();
    return corpus;
}

struct ListedInstruction {
    std::size_t offset;
    std::string mnemonic;
    std::string operands;  // canonical form, only for branches and local variables; else empty

    // Compares offset, mnemonic and operands together; std::mismatch relies on it to find the
    // first difference.
    bool operator==(const ListedInstruction&) const = default;
};
using Listing = std::vector<ListedInstruction>;

std::ostream& operator<<(std::ostream& os, const ListedInstruction& i) {
    return os << i.offset << ": " << i.mnemonic << " " << i.operands;
}

std::string ToString(const Listing& listing, Listing::const_iterator at) {
    // One listing can be the start of the other, and then the first difference lies at its end,
    // where there is nothing to dereference.
    if (at == listing.end()) return "(end)";
    std::ostringstream text;
    text << *at;
    return text.str();
}

// Decides which javap operands are kept, and has to agree with the operand kinds that
// CanonicalOperands accepts: an instruction that has operands on one side and none on the other
// counts as a difference.
bool HasCanonicalOperands(const std::string& mnemonic) {
    // The whole mnemonic has to match: iload and iload_w pass, while iload_1 does not, as its slot
    // is part of the name. The first branch takes ifeq, if_icmplt and ifnull alike.
    static const std::regex kinds("(if.*|goto(_w)?|jsr(_w)?|[ilfda](load|store)(_w)?|ret(_w)?|iinc(_w)?)");
    return std::regex_match(mnemonic, kinds);
}

// Every method's instructions as javap lists them, in the order of the methods.
std::vector<Listing> JavapListings(const std::string& javap) {
    // For "  10: goto          25" the groups are 10, goto and 25. The last group stops at a slash
    // or brace, which leaves out javap's comments and the opening of a switch table. The table's
    // own lines, such as "7: 44", have no letter after the colon and so are not taken for
    // instructions.
    static const std::regex instruction(R"(^\s+(\d+): ([a-z][a-z0-9_]*)\s*([^/{]*))");
    std::vector<Listing> listings;
    std::istringstream lines(javap);
    std::string line;
    while (std::getline(lines, line)) {
        // Each method with code opens one listing, which takes the instruction lines up to the
        // next heading. An abstract method has no such heading and gets no listing, the same as in
        // OurListings.
        if (line == "    Code:") {
            listings.emplace_back();
            continue;
        }
        std::smatch m;
        // Lines ahead of the first heading are passed over, which also keeps back() below from
        // being called on an empty vector.
        if (listings.empty() || !std::regex_search(line, m, instruction)) continue;
        // Other operands are dropped because javap shows many of them as pool indexes like #12,
        // where our text shows names.
        std::string operands = HasCanonicalOperands(m[2]) ? std::string(m[3]) : "";
        while (!operands.empty() && operands.back() == ' ') operands.pop_back();
        listings.back().push_back({std::stoul(m[1]), m[2], operands});
    }
    return listings;
}

// The number after `marker` in our text, read in hexadecimal and written in decimal.
std::string HexOperand(const std::string& text, const std::string& marker) {
    // With the marker "local.", the text "local.0100, 1000" gives 256, since stoul stops at the
    // comma. A hex digit has to follow the marker, as stoul throws when it finds no number.
    std::size_t at = text.find(marker);
    // javap prints no question mark as an operand, so a text without the marker surfaces as a
    // difference at that instruction.
    if (at == std::string::npos) return "?";
    return std::to_string(std::stoul(text.substr(at + marker.size()), nullptr, 16));
}

// Our operands in javap's notation: branch targets and local indexes in decimal, iinc's constant.
std::string CanonicalOperands(const Instruction& instruction, const std::string& text) {
    std::uint32_t kinds = instruction.row->operand_kinds;
    // Both branch widths show their target after the same marker, so goto and goto_w need no
    // separate handling. The target is a position in the code, as in javap, and not a distance.
    if (kinds & (kOperandBranch16 | kOperandBranch32)) return HexOperand(text, "pos.");
    if (!(kinds & kOperandLocal8)) return "";
    std::string local = HexOperand(text, "local.");
    // The constant of iinc is already decimal in our text, so what follows the first ", " is
    // copied unchanged: "local.0100, 1000" becomes "256, 1000".
    if (kinds & kOperandIncrement) return local + ", " + text.substr(text.find(", ") + 2);
    return local;
}

std::vector<Listing> OurListings(const CClassFile& klass) {
    std::vector<Listing> listings;
    for (const auto& method : klass.Methods()) {
        for (const auto& attribute : method->Attributes()) {
            // BodyAs gives null for an attribute of another kind, so a method without code adds
            // nothing and the listings stay in step with javap's.
            const auto* code = attribute->BodyAs<CAttrCode>();
            if (!code) continue;
            Listing listing;
            std::span<const std::uint8_t> bytes = code->Code();
            // The offset moves by the length of the decoded instruction, so one wrong length
            // shifts the offsets that follow and shows up against javap even where the mnemonics
            // happen to agree.
            for (std::size_t offset = 0; offset < bytes.size();) {
                auto instruction = DecodeInstruction(bytes, offset);
                auto text = InstructionText(bytes, offset, &klass.Pool());
                if (!instruction || !text || instruction->Undefined()) {
                    // Without a length there is no next offset, so the listing ends here. The
                    // marker equals no javap mnemonic, which makes the comparison fail at this
                    // offset.
                    listing.push_back({offset, "#UNDECODED#", ""});
                    break;
                }
                // A wide prefix belongs to the instruction it widens, and javap joins the two as
                // iload_w or iinc_w. goto_w and ldc_w are opcodes of their own, so their suffix
                // has to come from the row.
                std::string mnemonic = Narrow(instruction->row->mnemonic) + (instruction->wide ? "_w" : "");
                listing.push_back({offset, mnemonic, CanonicalOperands(*instruction, Narrow(*text))});
                offset += instruction->bytes.size();
            }
            listings.push_back(std::move(listing));
        }
    }
    return listings;
}

class JavapComparison : public testing::Test {
protected:
    // The checks for the tools come before CompiledCorpus(), whose first call would run javac and
    // javap. GTEST_SKIP leaves SetUp and keeps the test body from running, so a machine without
    // javap reports skipped tests and not failures.
    void SetUp() override {
        VEL_REQUIRE_JDK();
        if (!test::JdkTool("javap")) GTEST_SKIP() << "no javap on this machine";
        ASSERT_TRUE(CompiledCorpus().build.ok) << CompiledCorpus().build.error;
    }
};

TEST_F(JavapComparison, EveryMethodDecodesAsJavapListsIt) {
    auto javap = SplitByClass(CompiledCorpus().javap);
    // Each class file must have its section of the output. The start of the output in the message
    // helps to tell a javap error from a text that was split wrongly.
    ASSERT_EQ(javap.size(), CompiledCorpus().build.classes.size()) << CompiledCorpus().javap.substr(0, 2000);
    std::size_t methods = 0, instructions = 0;
    std::set<std::string> mnemonics;
    for (const auto& path : CompiledCorpus().build.classes) {
        SCOPED_TRACE(path.string());
        auto klass = LoadClass(path);
        ASSERT_TRUE(klass);
        auto ours = OurListings(*klass);
        auto theirs = JavapListings(javap[path.string()]);
        // Must stop the test, since the loop below indexes both vectors with the same m.
        ASSERT_EQ(ours.size(), theirs.size());
        for (std::size_t m = 0; m < ours.size(); ++m) {
            // The form with four iterators stops at the end of the shorter listing, so the check
            // below has to test both ends: when only the last instruction is missing, no pair
            // differs, but one side is not used up.
            auto differ = std::mismatch(ours[m].begin(), ours[m].end(), theirs[m].begin(), theirs[m].end());
            if (differ.first != ours[m].end() || differ.second != theirs[m].end()) {
                // Reports the first difference of a method and goes on with the next method; after
                // a wrong length the later instructions would mostly repeat the same error.
                ADD_FAILURE() << "method with code " << m << ": ours " << ToString(ours[m], differ.first) << ", javap "
                              << ToString(theirs[m], differ.second);
            }
            instructions += ours[m].size();
            for (const auto& i : ours[m]) mnemonics.insert(i.mnemonic);
        }
        methods += ours.size();
    }
    // The corpus holds what it is meant to hold.
    for (const char* wanted : {"tableswitch", "lookupswitch", "iinc_w", "lstore_w", "lload_w", "invokeinterface",
                               "multianewarray", "newarray", "anewarray", "goto_w", "ldc2_w", "ldc_w", "monitorenter",
                               "athrow", "checkcast", "instanceof", "lcmp", "fcmpl", "fcmpg", "dcmpl", "dcmpg"}) {
        // Agreement says little if javac did not produce the hard forms. goto_w comes from Big,
        // the wide loads, stores and iinc from Wide, and the comparisons lcmp to dcmpg from
        // Calls.compare.
        EXPECT_TRUE(mnemonics.count(wanted)) << wanted;
    }
    EXPECT_GT(methods, 30u);
    // The loop in Big alone gives about twelve instructions a round, some 26000 in all, so a total
    // below this floor would mean that listings were cut off.
    EXPECT_GT(instructions, 5000u);
}

// A number as javap prints it ("1.5E300d", "NaNf", "-Infinityd", "123l") without its suffix, read
// back.
double JavapNumber(std::string text) {
    // Removes the type letter, so "1.5E300d" becomes "1.5E300" and "NaNf" becomes "NaN". A bare
    // NaN is spared because its last letter is its own; an infinity is expected with its suffix.
    // The cast keeps the argument within the range that isalpha accepts.
    if (!text.empty() && std::isalpha(static_cast<unsigned char>(text.back())) && text != "NaN") text.pop_back();
    if (text == "NaN") return std::nan("");
    if (text == "Infinity") return INFINITY;
    if (text == "-Infinity") return -INFINITY;
    // Keeps the sign of "-0.0", which SameNumber then tells from 0.0.
    return std::strtod(text.c_str(), nullptr);
}

bool SameNumber(double a, double b) {
    // Compares bits because == takes 0.0 and -0.0 as equal and a NaN as unequal to itself. Two
    // NaNs match whatever their payload, which the printed text does not carry.
    return (std::isnan(a) && std::isnan(b)) || std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

TEST_F(JavapComparison, NumberConstantsHaveJavapsValues) {
    // For "#7 = Long 123l" the groups are 7, Long and 123l. The type has to stand right after the
    // equals sign, so a Utf8 entry whose text holds such words is not picked up.
    static const std::regex constant(R"(^\s*#(\d+) = (Integer|Long|Float|Double)\s+(\S+))");
    auto javap = SplitByClass(CompiledCorpus().javap);
    std::map<std::string, int> seen;
    for (const auto& path : CompiledCorpus().build.classes) {
        SCOPED_TRACE(path.string());
        auto klass = LoadClass(path);
        ASSERT_TRUE(klass);
        std::istringstream lines(javap[path.string()]);
        std::string line;
        while (std::getline(lines, line)) {
            std::smatch m;
            if (!std::regex_search(line, m, constant)) continue;
            std::size_t index = std::stoul(m[1]);
            std::string kind = m[2], theirs = m[3];
            auto value = ConstantValueText(klass->Pool(), index);
            auto row = ConstantEntryText(klass->Pool(), index, false);
            ASSERT_TRUE(value && row) << line;
            std::string ours = Narrow(*value);
            // The row shows the same decimal text, followed by the hex bits for the integers.
            EXPECT_EQ(Narrow(*row).substr(0, ours.size()), ours);
            if (kind == "Integer" || kind == "Long") {
                // javap ends a long with the letter l, which our text does not have; an int has no
                // suffix.
                if (kind == "Long") theirs.pop_back();
                EXPECT_EQ(ours, theirs) << line;
            } else if (kind == "Float") {
                // Both sides are brought to float: 0.1 read as a double is not the value of 0.1f,
                // but rounds to it. SameNumber then widens them back, which loses nothing.
                float their_value = static_cast<float>(JavapNumber(theirs));
                float our_value = std::strtof(ours.c_str(), nullptr);
                EXPECT_TRUE(SameNumber(our_value, their_value)) << line << " / ours: " << ours;
            } else {
                EXPECT_TRUE(SameNumber(std::strtod(ours.c_str(), nullptr), JavapNumber(theirs)))
                    << line << " / ours: " << ours;
            }
            ++seen[kind];
        }
    }
    // Guards against a pattern that silently matches nothing. Constants alone has ten float and
    // twelve double fields, each with a pool entry of its own.
    EXPECT_GE(seen["Integer"], 5);
    EXPECT_GE(seen["Long"], 5);
    EXPECT_GE(seen["Float"], 10);
    EXPECT_GE(seen["Double"], 12);
}

TEST_F(JavapComparison, DumpOfEveryClassShowsNoErrorLines) {
    for (const auto& path : CompiledCorpus().build.classes) {
        SCOPED_TRACE(path.string());
        auto klass = LoadClass(path);
        ASSERT_TRUE(klass);
        std::size_t lines = 0;
        DumpClassText(*klass, [&](std::u16string_view line) {
            ++lines;
            // (LocalVariableTypeTable, which the model keeps raw, shows the mismatch line by design.)
            for (std::u16string_view marker : {u"#UNKNOWN OPCODE#", u" : error", u"##ERROR##", u"#VEL#: error",
                                               u"invalid_cp."}) {
                EXPECT_EQ(line.find(marker), std::u16string_view::npos) << Narrow(line);
            }
        });
        // An empty dump would pass the search for markers, so a minimum of lines is asked for.
        EXPECT_GT(lines, 10u);
    }
}

TEST_F(JavapComparison, DumpTextsOfKnownMembers) {
    fs::path classes = CompiledCorpus().build.classes_dir / "p";
    std::map<std::string, std::vector<std::u16string>> dumps;
    // Has to name the classes used in wanted_lines: one missing here would leave an empty dump, in
    // which no line is found.
    for (const char* name : {"Constants", "Calls", "Switches"}) {
        auto klass = LoadClass(classes / (std::string(name) + ".class"));
        ASSERT_TRUE(klass) << name;
        // The lines are searched after the dump has ended, so each view is copied into a string of
        // its own.
        DumpClassText(*klass, [&](std::u16string_view line) { dumps[name].emplace_back(line); });
    }
    // A line of each class's dump that holds the text.
    const std::pair<const char*, std::u16string_view> wanted_lines[] = {
        {"Constants", u"]: public static final int I_MIN"},
        {"Constants", u"        CONSTANT_Integer : -2147483648 (80000000)"},
        {"Constants", u"        CONSTANT_Long : -9223372036854775808 (8000000000000000)"},
        {"Constants", u"        CONSTANT_String : constant \"text\" \u00e9\u4e16"},
        {"Calls", u"]: synchronized void add(java.lang.String)"},
        {"Calls", u"        CONSTANT_Class : java/io/IOException"},
        {"Calls", u"]: static varargs int varargs(int[])"},
        {"Calls", u" : invokeinterface     java.lang.Object java.util.Iterator.next(), 1"},
        {"Calls", u" : getfield            java.util.List p.Calls.names"},
        {"Calls", u"  name_index       : this"},
        {"Switches", u" : lookupswitch        def: pos."},
        {"Switches", u"]: static int strings(java.lang.String)"},
        {"Switches", u"    Switches.java"},
    };
    for (const auto& [name, wanted] : wanted_lines) {
        const auto& lines = dumps[name];
        // Looks for the text anywhere in a line and ignores the order of the lines, so indexes and
        // offsets ahead of it may change. A text that starts with "]: " also fixes where the
        // member begins: an extra word in front of its modifiers would fail.
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                                [&](const std::u16string& line) { return line.find(wanted) != std::u16string::npos; }))
            << name << ": " << Narrow(wanted);
    }
}

}  // namespace
}  // namespace vel
