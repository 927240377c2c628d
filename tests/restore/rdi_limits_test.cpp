// `vellmora /rdi` on generated classes at the limits of the class-file format: a listing longer
// than 65,535 lines, 64 KiB of code and a full constant pool. No number may wrap, a partial result
// is reported as partial, and whatever is saved must load and verify in the JVM.

#include <gtest/gtest.h>

#include <regex>

#include "base/text_convert.h"
#include "class_builder.h"
#include "java_build.h"
#include "rdi_support.h"

namespace vel {
namespace {

namespace fs = std::filesystem;

using test::MethodSpec;

const MethodSpec kMain = {u"main", u"([Ljava/lang/String;)V", 0x0009, std::vector<std::uint8_t>{0x2A, 0x57, 0xB1}};

// Saves class "T" with `methods` (after a main method that loads and drops its argument) and its
// pool filled with Integer constants up to `pool_slots` slots, as `dir`/T.class.
fs::path SaveClass(const fs::path& dir, std::vector<MethodSpec> methods, std::size_t pool_slots = 0) {
    methods.insert(methods.begin(), kMain);
    auto klass = test::BuildClass(methods);
    ConstantPool& pool = klass->Pool();
    while (pool.size() < pool_slots) pool.push_back(std::make_unique<CONSTANT_U32_info>(nullptr, kTagInteger, 3));
    fs::path path = dir / "T.class";
    EXPECT_TRUE(klass->Save(Utf8ToUtf16(path.string())));
    return path;
}

test::CommandResult RunClass(const fs::path& dir) {
    return test::RunCommand({*test::JdkTool("java"), "-Xverify:all", "-cp", dir.string(), "T"});
}

// The methods of the listing that have an instruction on a line past 65,535.
std::size_t MethodsPastLine65535(const std::vector<std::string>& listing) {
    static const std::regex instruction("^[0-9A-F]{8}: ");
    std::size_t methods = 0;
    bool counted = false;
    for (std::size_t number = 1; number <= listing.size(); ++number) {
        const std::string& line = listing[number - 1];
        if (line.empty()) counted = false;  // a method's section ends with an empty line
        if (!counted && number > 0xFFFF && std::regex_search(line, instruction)) {
            ++methods;
            counted = true;
        }
    }
    return methods;
}

TEST(RestoreCommandLimits, NoLineOffsetOrRangeWrapsPast65535) {
    VEL_REQUIRE_JDK();
    struct Case {
        const char* what;
        std::vector<MethodSpec> methods;
        std::string variable_row;  // a row javap must show in a LocalVariableTable: start, length, slot, name, type
    };
    std::vector<MethodSpec> many;
    for (int i = 0; i < 100; ++i) {
        std::vector<std::uint8_t> code(699, 0x00);  // nop
        code.push_back(0xB1);
        many.push_back({u"m" + Utf8ToUtf16(std::to_string(i)), u"()V", 0x0008, code});
    }
    // 65,535 bytes, the most a method may have: iconst_0, istore_1, nop..., iload_1, pop, return;
    // local_01 holds its int from offset 2 to the end.
    std::vector<std::uint8_t> longest(0xFFFF, 0x00);
    longest[0] = 0x03, longest[1] = 0x3C, longest[0xFFFC] = 0x1B, longest[0xFFFD] = 0x57, longest[0xFFFE] = 0xB1;
    const Case cases[] = {
        {"a listing of more than 65,535 lines", many, R"(\s+0\s+3\s+0\s+local_00\s+Ljava/lang/Object;)"},
        {"64 KiB of code", {{u"big", u"()V", 0x0008, longest}}, R"(\s+2\s+65533\s+1\s+local_01\s+I\n)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        fs::path path = SaveClass(dir.path(), c.methods);
        auto run = test::RunCommand({test::kVellmora, "/rdi", path.string()});
        auto listing = test::ReadLines(dir.path() / "T.vel");
        ASSERT_GT(listing.size(), 0xFFFFu);
        std::size_t lost = MethodsPastLine65535(listing);
        ASSERT_GT(lost, 0u);
        EXPECT_EQ(run.exit_code, 2) << run.output;
        std::string said = std::to_string(lost) + (lost == 1 ? " method" : " methods") +
                           " lost line numbers: a line number cannot pass 65,535.\n";
        EXPECT_NE(run.output.find(said), std::string::npos) << run.output;
        EXPECT_TRUE(run.output.ends_with("\nDebug Info partly restored: see the messages above.\n")) << run.output;

        // javap's tables from its standard output alone: a warning the JVM prints on standard error
        // under load must not land between the rows that are counted.
        auto javap = test::RunCommandSeparately({*test::JdkTool("javap"), "-l", "-p", path.string()});
        ASSERT_EQ(javap.exit_code, 0) << javap.errors.substr(0, 2000);
        auto tables = test::CheckJavapTables(javap.out, listing);
        EXPECT_EQ(tables.line_tables, c.methods.size() + 1);
        // Every instruction on a line up to 65,535 has its entry, and no other.
        std::size_t instructions = 0;
        for (std::size_t number = 1; number <= 0xFFFF; ++number) instructions += listing[number - 1][8] == ':';
        EXPECT_EQ(tables.line_entries, instructions);
        EXPECT_TRUE(std::regex_search(javap.out, std::regex(c.variable_row)));

        auto java = RunClass(dir.path());
        EXPECT_EQ(java.exit_code, 0) << java.output;
    }
}

TEST(RestoreCommandLimits, AFullPoolIsSaidAndOnlyLoadableClassesAreSaved) {
    VEL_REQUIRE_JDK();
    // main needs "SourceFile", "T.vel" and "LineNumberTable", then "LocalVariableTable",
    // "local_00" and "Ljava/lang/Object;".
    struct Case {
        std::size_t free_slots;
        int exit_code;
        std::string ending;
    };
    const std::string kPartly = "Debug Info partly restored: see the messages above.\n";
    const Case cases[] = {
        {0, 1, "The constant pool is full: 3 names could not be added.\nFailed to restore Line Numbers. Aborting.\n"},
        {2, 1, "The constant pool is full: 1 name could not be added.\nFailed to restore Line Numbers. Aborting.\n"},
        {3, 2, "\nThe constant pool is full: 1 name could not be added.\n" + kPartly},
        {4, 2, "\nThe constant pool is full: 2 names could not be added.\n" + kPartly},
        {5, 2, "\nThe constant pool is full: 1 name could not be added.\n" + kPartly},
        {6, 0, "\nDebug Info restored successfully.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.free_slots << " free slots");
        test::TempDir dir;
        fs::path path = SaveClass(dir.path(), {}, 0xFFFF - c.free_slots);
        auto before = test::ReadBytes(path);
        auto run = test::RunCommand({test::kVellmora, "/rdi", path.string()});
        EXPECT_EQ(run.exit_code, c.exit_code) << run.output;
        EXPECT_TRUE(run.output.ends_with(c.ending)) << run.output;
        if (c.exit_code == 1) {
            EXPECT_EQ(test::ReadBytes(path), before);
            EXPECT_FALSE(fs::exists(dir.path() / "T.vel"));
            continue;
        }
        EXPECT_NE(test::ReadBytes(path), before);
        auto javap = test::RunCommandSeparately({*test::JdkTool("javap"), "-l", "-p", path.string()});
        auto tables = test::CheckJavapTables(javap.out, test::ReadLines(dir.path() / "T.vel"));
        EXPECT_EQ(tables.source, "T.vel");
        EXPECT_EQ(tables.line_entries, 3u);
        EXPECT_EQ(tables.variable_tables, c.free_slots >= 4 ? 1u : 0u);
        auto java = RunClass(dir.path());
        EXPECT_EQ(java.exit_code, 0) << java.output;
    }
}

}  // namespace
}  // namespace vel
