// The references search on a class that javac compiles at test time, in which chosen constants
// are used in every kind of place: the class header, other constants, ConstantValue, Signature,
// SourceFile, InnerClasses, Exceptions, LocalVariableTable, a catch type, and the operands of
// ldc, ldc_w, ldc2_w, field and method instructions, invokeinterface, multianewarray, checkcast.
// Constant pool numbers are taken from `javap -v`, which also checks every bytecode place: each
// constant pool operand that javap prints must be found, and nothing else.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <tuple>

#include "base/text_convert.h"
#include "java_build.h"
#include "model/class_file.h"
#include "text/reference_path_text.h"
#include "text/references_search.h"

namespace vel {
namespace {

namespace fs = std::filesystem;

// Pool positions beyond 255 (the String "value" is first used after them) make javac use ldc_w.
std::string RefsSource() {
    // The initializer list is built here rather than typed into the Java text. Its values start at
    // 100000, above the 32767 that sipush can carry, so javac must give each one its own Integer
    // entry in the pool. Smaller values would be encoded in the instruction and take no pool
    // position.
    std::string table;
    // Only the first item goes without a separator: the text runs "100000, 100001" up to 100259.
    // 260 distinct values are enough by themselves to push later constants past position 255.
    for (int i = 0; i < 260; ++i) table += (i ? ", " : "") + std::to_string(100000 + i);
    // The declaration order and the statements of this source are part of the test data. The paths
    // in kChosen hold member positions (field 0 is LIMIT, method 5 is use) and bytecode offsets,
    // so a moved member or a changed statement shifts them. The literal is split inside table() to
    // insert the generated numbers.
    return R"java(package p;

import java.io.IOException;
import java.util.List;

public class Refs implements Runnable, Comparable<Refs> {
    public static final int LIMIT = 123456;
    public static final long BIG = 1234567890123L;
    static final String KEY = "value";
    int value;
    List<String> names;
    static Refs[][] grid;

    class value {
    }

    public Refs() {
        value = LIMIT;
    }

    static int helper(int k) {
        return k + LIMIT;
    }

    public void run() {
        value = helper(value);
    }

    static int[] table() {
        return new int[] {)java" +
           table + R"java(};
    }

    public int compareTo(Refs other) {
        return helper(value) - other.value;
    }

    Object use(Object o, Runnable r) throws IOException {
        int value = helper(LIMIT);
        long big = BIG + value;
        String key = "value";
        r.run();
        this.run();
        grid = new Refs[2][value];
        IOException[] many = new IOException[1];
        try {
            if (o instanceof IOException) throw (IOException) o;
        } catch (IOException e) {
            many[0] = e;
        }
        return key + big + many.length + IOException.class + new value() + "Refs.java";
    }
}
)java";
}

// Text that cannot be converted becomes "?", which matches no expected path or line, so a bad
// conversion shows up as a failed comparison and not as an exception.
std::string Narrow(std::u16string_view text) { return Utf16ToUtf8(text).value_or("?"); }

// One place: its path and line, with "{Kind text}" standing for the pool number of the constant
// that javap shows as "Kind text" (4 hex digits in the path, decimal in the line).
struct Place {
    std::string path;
    std::string line;
};

// One constant with the complete list of places that use it. A place left out here fails the test
// just as an extra one does.
struct Chosen {
    std::string constant;  // "Kind text" as javap shows it
    // In the order in which the search reports them, because the test compares whole vectors.
    std::vector<Place> places;
};

// Within a list the order is class header, pool, class attributes, fields, methods; inside a Code
// attribute the exception table and nested attributes precede the bytecode. Offsets follow from
// instruction sizes: run() is aload_0 at 0, aload_0 at 1, getfield at 2, invokestatic at 5 and
// putfield at 8. Method 6 is not in the Java source: it is the bridge compareTo(Object) that javac
// adds for Comparable, whose cast to Refs is the checkcast at offset 2.
const Chosen kChosen[] = {
    {"Utf8 value",
     {{"c:{NameAndType value:I}:name_index;", "Constant pool: {NameAndType value:I}"},
      {"c:{String value}:string_index;", "Constant pool: {String value}"},
      {"a:0002:inner_classes:0000:inner_name_index;", "attribute: inner_classes[0].inner_name_index"},
      {"f:0003:name_index;", "Field: value, name_index"},
      {"m:0005:a:0000:Code:a:0001:local_variable_table:0004:name_index;",
       "Method: use, attribute: Code, attribute: local_variable_table, [0004:name_index;]"}}},
    {"Utf8 Refs.java",
     {{"c:{String Refs.java}:string_index;", "Constant pool: {String Refs.java}"},
      {"a:0001:SourceFile;", "attribute: SourceFile"}}},
    {"Utf8 Ljava/util/List<Ljava/lang/String;>;", {{"f:0004:a:0000:Signature;", "Field: names, attribute: Signature"}}},
    {"Utf8 [[Lp/Refs;",
     {{"c:{Class \"[[Lp/Refs;\"}:name_index;", "Constant pool: {Class \"[[Lp/Refs;\"}"},
      {"c:{NameAndType grid:[[Lp/Refs;}:descriptor_index;", "Constant pool: {NameAndType grid:[[Lp/Refs;}"},
      {"f:0005:descriptor_index;", "Field: grid, descriptor_index"}}},
    {"Class java/lang/Object",
     {{"g:super_class;", "Overview: super_class"},
      {"c:{Methodref java/lang/Object.\"<init>\":()V}:class_index;",
       "Constant pool: {Methodref java/lang/Object.\"<init>\":()V}"},
      // the stack map frame at the handler: locals this, Object, Runnable
      {"m:0005:a:0000:Code:a:0002:entries:0000:locals:0001;",
       "Method: use, attribute: Code, attribute: entries[0].locals[1]"}}},
    {"Class java/lang/Runnable",
     {{"g:interfaces:00000000;", "Overview: interfaces[0]"},
      {"c:{InterfaceMethodref java/lang/Runnable.run:()V}:class_index;",
       "Constant pool: {InterfaceMethodref java/lang/Runnable.run:()V}"},
      {"m:0005:a:0000:Code:a:0002:entries:0000:locals:0002;",
       "Method: use, attribute: Code, attribute: entries[0].locals[2]"}}},
    {"Class p/Refs",
     {{"g:this_class;", "Overview: this_class"},
      {"c:{Fieldref p/Refs.value:I}:class_index;", "Constant pool: {Fieldref p/Refs.value:I}"},
      {"c:{Methodref p/Refs.helper:(I)I}:class_index;", "Constant pool: {Methodref p/Refs.helper:(I)I}"},
      {"c:{Methodref p/Refs.run:()V}:class_index;", "Constant pool: {Methodref p/Refs.run:()V}"},
      {"c:{Fieldref p/Refs.grid:[[Lp/Refs;}:class_index;", "Constant pool: {Fieldref p/Refs.grid:[[Lp/Refs;}"},
      {"c:{Methodref p/Refs.compareTo:(Lp/Refs;)I}:class_index;",
       "Constant pool: {Methodref p/Refs.compareTo:(Lp/Refs;)I}"},
      {"a:0002:inner_classes:0000:outer_class_info_index;", "attribute: inner_classes[0].outer_class_info_index"},
      {"m:0005:a:0000:Code:a:0002:entries:0000:locals:0000;",
       "Method: use, attribute: Code, attribute: entries[0].locals[0]"},
      {"m:0006:a:0000:Code:bc:00000002;", "Method: compareTo, attribute: Code, bytecode@00000002"}}},  // checkcast
    {"Class java/io/IOException",
     {{"m:0005:a:0000:Code:exception_table:0000:catch_type;",
       "Method: use, attribute: Code, exception_table[0].catch_type"},
      {"m:0005:a:0000:Code:a:0002:entries:0001:stack:0000;",
       "Method: use, attribute: Code, attribute: entries[1].stack[0]"},  // the caught exception
      {"m:0005:a:0000:Code:bc:00000027;", "Method: use, attribute: Code, bytecode@00000027"},  // anewarray
      {"m:0005:a:0000:Code:bc:0000002D;", "Method: use, attribute: Code, bytecode@0000002D"},  // instanceof
      {"m:0005:a:0000:Code:bc:00000034;", "Method: use, attribute: Code, bytecode@00000034"},  // checkcast
      {"m:0005:a:0000:Code:bc:0000005A;", "Method: use, attribute: Code, bytecode@0000005A"},  // ldc_w
      {"m:0005:a:0001:Exceptions:0000;", "Method: use, attribute: Exceptions[0]"}}},
    {"Class \"[[Lp/Refs;\"",
     {{"m:0005:a:0000:Code:bc:0000001F;", "Method: use, attribute: Code, bytecode@0000001F"}}},  // multianewarray
    {"NameAndType run:()V",
     {{"c:{InterfaceMethodref java/lang/Runnable.run:()V}:name_and_type_index;",
       "Constant pool: {InterfaceMethodref java/lang/Runnable.run:()V}"},
      {"c:{Methodref p/Refs.run:()V}:name_and_type_index;", "Constant pool: {Methodref p/Refs.run:()V}"}}},
    {"Fieldref p/Refs.value:I",
     {{"m:0000:a:0000:Code:bc:00000007;", "Method: <init>, attribute: Code, bytecode@00000007"},  // putfield
      {"m:0002:a:0000:Code:bc:00000002;", "Method: run, attribute: Code, bytecode@00000002"},     // getfield
      {"m:0002:a:0000:Code:bc:00000008;", "Method: run, attribute: Code, bytecode@00000008"},
      {"m:0004:a:0000:Code:bc:00000001;", "Method: compareTo, attribute: Code, bytecode@00000001"},
      {"m:0004:a:0000:Code:bc:00000008;", "Method: compareTo, attribute: Code, bytecode@00000008"}}},
    {"Fieldref p/Refs.grid:[[Lp/Refs;",
     {{"m:0005:a:0000:Code:bc:00000023;", "Method: use, attribute: Code, bytecode@00000023"}}},  // putstatic
    {"Methodref p/Refs.helper:(I)I",
     {{"m:0002:a:0000:Code:bc:00000005;", "Method: run, attribute: Code, bytecode@00000005"},  // invokestatic
      {"m:0004:a:0000:Code:bc:00000004;", "Method: compareTo, attribute: Code, bytecode@00000004"},
      {"m:0005:a:0000:Code:bc:00000002;", "Method: use, attribute: Code, bytecode@00000002"}}},
    {"Methodref p/Refs.run:()V",
     {{"m:0005:a:0000:Code:bc:0000001A;", "Method: use, attribute: Code, bytecode@0000001A"}}},  // invokevirtual
    {"InterfaceMethodref java/lang/Runnable.run:()V",
     {{"m:0005:a:0000:Code:bc:00000014;", "Method: use, attribute: Code, bytecode@00000014"}}},  // invokeinterface
    {"String value",
     {{"f:0002:a:0000:ConstantValue;", "Field: KEY, attribute: ConstantValue"},
      {"m:0005:a:0000:Code:bc:0000000E;", "Method: use, attribute: Code, bytecode@0000000E"}}},  // ldc_w
    {"Integer 123456",
     {{"f:0000:a:0000:ConstantValue;", "Field: LIMIT, attribute: ConstantValue"},
      {"m:0000:a:0000:Code:bc:00000005;", "Method: <init>, attribute: Code, bytecode@00000005"},  // ldc
      {"m:0001:a:0000:Code:bc:00000001;", "Method: helper, attribute: Code, bytecode@00000001"},
      {"m:0005:a:0000:Code:bc:00000000;", "Method: use, attribute: Code, bytecode@00000000"}}},
    {"Long 1234567890123l",
     {{"f:0001:a:0000:ConstantValue;", "Field: BIG, attribute: ConstantValue"},
      {"m:0005:a:0000:Code:bc:00000006;", "Method: use, attribute: Code, bytecode@00000006"}}},  // ldc2_w
};

// What javap -v -p shows: the constant pool by "Kind text", and each constant pool operand of an
// instruction as (method position, offset, constant pool number, mnemonic).
struct JavapListing {
    // The kind is part of the key because the same text can occur under several kinds, as "Utf8
    // value" and "String value" do.
    std::map<std::string, int> pool;
    // A set, so that it can be compared directly with the places the search finds, whatever order
    // they are found in.
    std::set<std::tuple<int, unsigned, int>> operands;
    // Kept apart from the operands, to show that the compiled class really contains each
    // instruction kind the test is about.
    std::set<std::string> mnemonics;
};

// Reads the listing line by line with one piece of state, whether the line is inside the braces
// around the members. Pool entries are taken only outside them and instructions only inside, so
// neither pattern is tried on the other part.
JavapListing ParseJavap(const std::string& text) {
    // Splits a line such as "#7 = Class #8 // p/Refs" into number, kind and the rest. The lazy
    // last group leaves trailing blanks to the pattern's end, so they don't become part of the
    // key.
    static const std::regex entry(R"(^\s*#(\d+) = (\w+)\s+(.*?)\s*$)");
    // The "#" must follow the mnemonic directly, which leaves out instructions without a pool
    // operand, such as a goto with its target. For invokeinterface only the pool number is
    // captured, not the count after it.
    static const std::regex instruction(R"(^\s+(\d+): (\w+)\s+#(\d+))");
    JavapListing listing;
    std::istringstream lines(text);
    std::string line;
    bool in_members = false;
    // Starts at -1 so that the first method descriptor makes it 0, the same zero-based position
    // that the search writes after "m:".
    int method = -1;
    std::smatch m;
    while (std::getline(lines, line)) {
        if (line == "{") in_members = true;
        else if (line == "}") in_members = false;
        else if (!in_members && std::regex_match(line, m, entry)) {
            // For an entry that refers to others, javap prints the numbers first and the resolved
            // text after "// ". Only the resolved text is kept, so "#8 // p/Refs" becomes "p/Refs"
            // and the key is "Class p/Refs". Utf8 and numeric entries have no such comment and
            // keep their value as printed.
            std::string value = m[3];
            auto comment = value.find("// ");
            if (comment != std::string::npos) value = value.substr(comment + 3);
            listing.pool.emplace(m[2].str() + " " + value, std::stoi(m[1]));
        } else if (in_members && line.starts_with("    descriptor: (")) {
            // Only a method descriptor begins with a parenthesis, so fields are not counted.
            // Methods without pool operands must still be counted, or the positions of all later
            // methods would be wrong.
            ++method;
        } else if (in_members && method >= 0 && std::regex_search(line, m, instruction)) {
            // javap prints offsets in decimal, while the paths hold them in hex; both end up as
            // plain numbers in the tuples.
            listing.operands.emplace(method, std::stoul(m[1]), std::stoi(m[3]));
            listing.mnemonics.insert(m[2]);
        }
    }
    return listing;
}

// The text with each "{Kind text}" replaced by that constant's number.
std::string Expand(const std::string& text, const std::map<std::string, int>& pool, bool hex) {
    // With "String value" at number 300, "c:{String value}:string_index;" becomes
    // "c:012C:string_index;" when hex is set, and "Constant pool: {String value}" becomes
    // "Constant pool: 300" when it is not.
    std::string out;
    std::size_t at = 0;
    for (std::size_t open; (open = text.find('{', at)) != std::string::npos;) {
        // Each "{" needs a "}" after it, since the next round continues behind the closing brace.
        // The constants' own texts must therefore be free of braces.
        std::size_t close = text.find('}', open);
        std::string key = text.substr(open + 1, close - open - 1);
        // EXPECT and not ASSERT, because gtest's ASSERT macros can only be used in functions that
        // return void. An unknown constant is reported by name and expanded as 0 so that the
        // function can still return a text.
        EXPECT_TRUE(pool.contains(key)) << key;
        int n = pool.contains(key) ? pool.at(key) : 0;
        char number[16];
        // Four uppercase digits with leading zeros, exactly as the paths write a pool number.
        std::snprintf(number, sizeof number, hex ? "%04X" : "%d", n);
        out += text.substr(at, open - at) + number;
        at = close + 1;
    }
    return out + text.substr(at);
}

// Gives each test two views of the same compiled class: the loaded model that is searched, and the
// parsed javap listing that supplies the expected numbers.
class ReferencesJavacTest : public testing::Test {
protected:
    void SetUp() override {
        VEL_REQUIRE_JDK();
        // A skip in SetUp also keeps the test body from running, so the tests need no check of
        // their own.
        if (!test::JdkTool("javap")) GTEST_SKIP() << "no javap on this machine";
        // Both options shape the expected places. -g makes javac write the LocalVariableTable that
        // kChosen refers to. --release 8 keeps string concatenation on StringBuilder calls, where
        // newer targets use invokedynamic, and so fixes the instructions and offsets in use().
        auto build = test::CompileJavaShared({{"p/Refs.java", RefsSource()}}, {"-g", "--release", "8"});
        ASSERT_TRUE(build.ok) << build.error;
        // The inner class value is compiled to a class file of its own, so the outer class has to
        // be picked by file name.
        auto refs = std::find_if(build.classes.begin(), build.classes.end(),
                                 [](const fs::path& c) { return c.filename() == "Refs.class"; });
        ASSERT_NE(refs, build.classes.end());
        const fs::path& file = *refs;
        ASSERT_TRUE(klass_.LoadFromBytes(test::ReadBytes(file), u"Refs.class"));
        // -v prints the pool and the bytecode. -p includes private members, since a method missing
        // from the listing would shift the positions that ParseJavap counts.
        auto run = test::RunJdkToolCached("javap", {"-v", "-p", file.string()});
        ASSERT_EQ(run.exit_code, 0) << run.output;
        javap_ = ParseJavap(run.output);
        // Stops here if no pool line was recognized; otherwise every later lookup would fail with
        // a less helpful message.
        ASSERT_FALSE(javap_.pool.empty());
    }

    CClassFile klass_{nullptr};
    JavapListing javap_;
};

TEST_F(ReferencesJavacTest, ChosenConstantsGiveTheirCompleteListOfPlaces) {
    for (const Chosen& chosen : kChosen) {
        SCOPED_TRACE(chosen.constant);
        // Must come before the lookup below, because at() throws for a missing key.
        ASSERT_TRUE(javap_.pool.contains(chosen.constant));
        auto references = FindReferences(klass_, static_cast<std::uint16_t>(javap_.pool.at(chosen.constant)));
        ASSERT_TRUE(references);
        // The list is complete only if all code could be decoded, so an unsearched part would make
        // the comparison below meaningless.
        EXPECT_TRUE(references->unsearched.empty());
        std::vector<std::string> found, found_lines, expected, expected_lines;
        for (const auto& path : references->places) {
            found.push_back(Narrow(path));
            found_lines.push_back(Narrow(ReferenceRowText(klass_, path)));
        }
        for (const Place& place : chosen.places) {
            // The same constant is expanded twice because a path writes its number in hex and the
            // displayed line in decimal.
            expected.push_back(Expand(place.path, javap_.pool, true));
            expected_lines.push_back(Expand(place.line, javap_.pool, false));
        }
        // Compares order as well as content. Paths and lines are checked separately, so a failure
        // tells whether the search or the rendering is wrong.
        EXPECT_EQ(found, expected);
        EXPECT_EQ(found_lines, expected_lines);
        EXPECT_EQ(Narrow(ReferencesCaption(references)), "References (" + std::to_string(expected.size()) + ")");
    }
}

// Every constant pool operand that javap prints is found as a bytecode place of its method, and
// the search finds no bytecode place that javap does not print.
TEST_F(ReferencesJavacTest, BytecodePlacesAreTheOperandsJavapPrints) {
    // Guards the test data: if javac stopped using one of these instructions, the comparison below
    // would still pass without covering it. getstatic is not listed because the source reads only
    // static constants, which javac puts in place as values.
    for (const char* mnemonic : {"ldc", "ldc_w", "ldc2_w", "getfield", "putfield", "putstatic", "invokespecial",
                                 "invokestatic", "invokevirtual", "invokeinterface", "new", "anewarray",
                                 "checkcast", "instanceof", "multianewarray"}) {
        EXPECT_TRUE(javap_.mnemonics.contains(mnemonic)) << mnemonic;
    }
    // Accepts only bytecode directly in a Code attribute that is the method's first attribute. The
    // tuples have no room for another attribute position, so any other shape must fail and not be
    // dropped.
    static const std::regex bytecode(R"(^m:([0-9A-F]{4}):a:0000:Code:bc:([0-9A-F]{8});$)");
    std::set<std::tuple<int, unsigned, int>> found;
    // Number 0 is reserved by the class file format. Every other number is searched, including
    // those that no instruction uses, because a false hit on one of them must show up too.
    for (std::size_t n = 1; n < klass_.Pool().size(); ++n) {
        auto references = FindReferences(klass_, static_cast<std::uint16_t>(n));
        ASSERT_TRUE(references && references->unsearched.empty()) << n;
        for (const auto& path : references->places) {
            std::string text = Narrow(path);
            std::smatch m;
            // Places outside bytecode, such as the header or a descriptor, have no counterpart
            // among javap's instruction operands.
            if (text.find(":bc:") == std::string::npos) continue;
            ASSERT_TRUE(std::regex_match(text, m, bytecode)) << text;
            // Both parts are parsed as hex: "m:0005:a:0000:Code:bc:0000001A;" found for number n
            // becomes (5, 26, n).
            found.emplace(std::stoi(m[1], nullptr, 16), std::stoul(m[2], nullptr, 16), static_cast<int>(n));
        }
    }
    // Rules out a match between two nearly empty sets. The array in table() alone accounts for 260
    // loads, so passing 280 also requires more than 20 operands from elsewhere.
    EXPECT_GT(javap_.operands.size(), 280u);
    // Equality checks both directions at once: an operand the search missed and a place javap does
    // not print each make the sets differ.
    EXPECT_EQ(found, javap_.operands);
}

}  // namespace
}  // namespace vel
