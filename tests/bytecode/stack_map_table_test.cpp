// StackMapTable bodies as values: every table of real classes reads and writes back to its bytes,
// expanding and compressing agree, and hostile bodies give a reason, never a crash.

#include <gtest/gtest.h>

#include <filesystem>

#include "base/logger.h"
#include "bytecode/stack_map_table.h"
#include "java_build.h"
#include "model/attribute_types.h"
#include "model/constant_pool.h"
#include "verify/initial_frame.h"

namespace vel {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using Items = std::vector<VerificationItem>;

constexpr VerificationItem kInt{VerificationTag::kInteger, 0};
constexpr VerificationItem kLong{VerificationTag::kLong, 0};
constexpr VerificationItem kTop{VerificationTag::kTop, 0};
// For an Object the second value is a constant-pool index, for an Uninitialized item the code
// offset of its new instruction. The numbers 12 and 3 are never resolved here, because
// CompressFrames and ExpandFrames get no pool; they only have to survive the round trip unchanged.
constexpr VerificationItem kString{VerificationTag::kObject, 12};
constexpr VerificationItem kNew{VerificationTag::kUninitialized, 3};

// One instance is passed by reference through the check of every class file, so the totals cover
// the whole run.
struct TableCounts {
    std::size_t tables = 0;
    std::size_t frames = 0;
    std::size_t compressed_as_written = 0;  // tables that CompressFrames gives back entry for entry
};

// Checks every StackMapTable of the class at `path`.
void CheckTablesOf(const fs::path& path, TableCounts& counts) {
    CLogMemory log{kLogFailure};
    CClassFile klass{&log};
    // A failed ASSERT returns from this function only, so the remaining tables of this class are
    // skipped while the caller goes on to the next class file.
    ASSERT_TRUE(klass.LoadFromBytes(test::ReadBytes(path), path)) << path;
    for (auto& method : klass.Methods()) {
        CAttrCode* code = FindCodeAttribute(*method);
        // Abstract and native methods have no Code attribute, hence no frames to check.
        if (!code) continue;
        for (auto& attribute : code->Attributes()) {
            const CONSTANT_Utf8_info* name = Utf8At(klass.Pool(), attribute->NameIndex());
            if (!name || name->String() != "StackMapTable") continue;
            const Bytes& body = attribute->BodyAs<CAttrUnknown>()->Bytes();
            StackMapParse parse = ParseStackMapTable(body);
            ASSERT_EQ(parse.error, "") << path;
            EXPECT_EQ(EncodeStackMapTable(parse.entries), body) << path;
            // The loop variable is a copy, so SetOffsetDelta cannot disturb parse.entries, which
            // is still needed below. Setting the delta an entry already has must change nothing: a
            // same_frame_extended with delta 10, for instance, would turn into type 10 and fail
            // here.
            for (StackMapEntry entry : parse.entries) {
                const StackMapEntry written = entry;
                SetOffsetDelta(entry, entry.offset_delta);
                EXPECT_EQ(entry, written) << path << ": the compiler's form is the smallest";
            }
            // The first entry is stored as a difference from the locals at method entry, which are
            // not in the table. Expanding and compressing must therefore start from the same
            // initial locals.
            auto initial = InitialLocalsOf(klass.Pool(), klass.ThisClass(), *method, MissingClasses::kAppend, &log);
            ASSERT_TRUE(initial) << path;
            auto expanded = ExpandFrames(parse.entries, *initial);
            ASSERT_TRUE(expanded) << path;
            const std::vector<StackMapEntry> compressed = CompressFrames(*expanded, *initial);
            // The comparison is between expanded frames, not entries, so it holds even if
            // CompressFrames picks another form than the one in the class. Line-for-line equality
            // of entries is only counted below.
            EXPECT_EQ(ExpandFrames(compressed, *initial), expanded) << path;
            ++counts.tables;
            counts.frames += parse.entries.size();
            if (compressed == parse.entries) ++counts.compressed_as_written;
        }
    }
}

TEST(StackMapTable, RealTablesReadWriteAndExpandConsistently) {
    VEL_REQUIRE_JDK();
    test::TempDir temp;
    test::JdkExtract extract = test::ExtractJdkClasses(temp.path() / "jdk", "regex:/java.base/java/(lang|util)/.*");
    // A skipped extraction counts as a failure too, since the totals at the end depend on these
    // classes.
    ASSERT_TRUE(extract.error.empty() && extract.skip_reason.empty()) << extract.error << extract.skip_reason;
    // The source is shaped to give varied frames: a branch inside the this(...) arguments keeps
    // uninitializedThis on the stack, long and double locals come and go with their scopes, and
    // the loop, string switch and try/finally add jump targets and handler frames.
    auto build = test::CompileJavaShared(
        {{"p/Frames.java", R"(package p;
import java.util.*;
public class Frames {
    long total; double scale = 1;
    Frames(boolean b) { this(b ? "a" : new StringBuilder("b").toString()); }
    Frames(String s) { total = s.length(); }
    static Object pick(int n, long l, double d, String s) {
        Object o = n > 0 ? new ArrayList<String>(n) : new HashMap<String, Long>();
        for (int i = 0; i < n; i++) {
            long x = l * i;
            if (x > d) { double y = x / d; if (y > 2) continue; }
            else if (s == null) break;
        }
        switch (s) { case "x": return 1; case "y": return 2L; default: break; }
        try { o = Integer.parseInt(s); } catch (RuntimeException e) { o = e; } finally { n++; }
        return n > 3 ? o : new Object[] { s, o };
    }
}
)"}},
        {});
    ASSERT_TRUE(build.ok) << build.error;
    TableCounts counts;
    for (const fs::path& root : {temp.path() / "jdk", build.classes_dir}) {
        for (const auto& entry : fs::recursive_directory_iterator(root)) {
            if (entry.path().extension() == ".class") CheckTablesOf(entry.path(), counts);
        }
    }
    // These lower bounds keep the test from passing on an empty or nearly empty set of classes.
    EXPECT_GT(counts.tables, 3000u);
    EXPECT_GT(counts.frames, 20000u);
    // CompressFrames chooses the forms the compiler chose.
    EXPECT_EQ(counts.compressed_as_written, counts.tables);
}

TEST(StackMapTable, CompressChoosesTheSmallestForm) {
    const Items initial = {kString, kInt};
    // Frames carry absolute offsets. The first delta is the offset itself, and each later one is
    // the offset minus the previous offset minus 1, so 80 after 3 gives 76 and 200 after 96 gives
    // 103. Locals are compared with those of the frame before, the first with initial.
    const std::vector<FullFrame> frames = {
        {3, {kString, kInt}, {}},                  // same_frame 3
        {80, {kString, kInt}, {kNew}},             // same_locals_1_stack_item_extended, delta 76
        {90, {kString, kInt, kLong, kInt}, {}},    // append 2
        {95, {kString}, {}},                       // chop 3: a Long is one item
        {96, {kString, kTop, kTop}, {}},           // trailing Tops are dropped: same_frame
        {200, {kInt}, {kString}},                  // full_frame
        {201, {kInt}, {kString}},                  // same_locals_1_stack_item, delta 0
    };
    const std::vector<StackMapEntry> entries = CompressFrames(frames, initial);
    // Each entry is type, delta, locals, stack. Append types are 251 plus the number of added
    // locals, so two give 253, and only the added ones are listed. Chop types are 251 minus the
    // number removed, so three give 248. The full frame is needed because its first local differs
    // from the previous one, which neither append nor chop can express.
    const std::vector<StackMapEntry> expected = {
        {3, 3, {}, {}},
        {kSameLocals1StackItemExtended, 76, {}, {kNew}},
        {253, 9, {kLong, kInt}, {}},
        {248, 4, {}, {}},
        {0, 0, {}, {}},
        {kFullFrame, 103, {kInt}, {kString}},
        {kSameLocals1StackItemFirst, 0, {}, {kString}},
    };
    EXPECT_EQ(entries, expected);
    auto expanded = ExpandFrames(entries, initial);
    ASSERT_TRUE(expanded);
    ASSERT_EQ(expanded->size(), frames.size());
    EXPECT_EQ((*expanded)[4].locals, Items{kString}) << "the Tops were dropped";
    // Index 4 is left out because its input still has the two trailing Tops that compression
    // drops.
    for (std::size_t i : {0, 1, 2, 3, 5, 6}) EXPECT_EQ((*expanded)[i], frames[i]) << i;
    // The bytes read back to the same entries.
    EXPECT_EQ(ParseStackMapTable(EncodeStackMapTable(entries)).entries, entries);
}

TEST(StackMapTable, SetOffsetDeltaMovesBetweenShortAndExtendedForms) {
    struct Case {
        StackMapEntry entry;
        std::uint16_t delta;
        std::uint8_t frame_type;
    };
    // A same_frame type is the delta itself, up to 63, and the short one-stack-item form is 64
    // plus the delta, so delta 1 gives 65. Beyond 63 both need their extended form. Chop, append
    // and full frames always store a 16-bit delta and keep their type.
    const std::vector<Case> cases = {
        {{5, 5, {}, {}}, 63, 63},
        {{5, 5, {}, {}}, 64, kSameFrameExtended},
        {{kSameFrameExtended, 70, {}, {}}, 10, 10},
        {{64, 0, {}, {kInt}}, 100, kSameLocals1StackItemExtended},
        {{kSameLocals1StackItemExtended, 100, {}, {kInt}}, 1, 65},
        {{250, 2, {}, {}}, 3, 250},
        {{252, 2, {kInt}, {}}, 300, 252},
        {{kFullFrame, 2, {kInt}, {}}, 0, kFullFrame},
    };
    for (Case c : cases) {
        SetOffsetDelta(c.entry, c.delta);
        EXPECT_EQ(c.entry.frame_type, c.frame_type) << int{c.delta};
        EXPECT_EQ(c.entry.offset_delta, c.delta);
    }
}

TEST(StackMapTable, HostileBodiesGiveAReason) {
    struct Case {
        Bytes body;
        std::string error;
    };
    // The first two bytes are the frame count. Tag 7 needs a two-byte index after it and 9 is no
    // known tag. Type 253 promises two locals, so one is too few. In the 255 body ending after a
    // zero local count, the missing stack count is reported as a verification type problem.
    const std::vector<Case> cases = {
        {{}, "the frame count is cut off"},
        {{0}, "the frame count is cut off"},
        {{0, 1}, "frame 0: a frame is cut off"},
        {{0, 1, 128}, "frame 0: reserved frame type 128"},
        {{0, 2, 0, 246}, "frame 1: reserved frame type 246"},
        {{0, 1, 64, 9}, "frame 0: a verification type is cut off or unknown"},
        {{0, 1, 64, 7, 0}, "frame 0: a verification type is cut off or unknown"},
        {{0, 1, 64}, "frame 0: a verification type is cut off or unknown"},
        {{0, 1, 247, 0}, "frame 0: a frame is cut off"},
        {{0, 1, 253, 0, 1, 1}, "frame 0: a verification type is cut off or unknown"},
        {{0, 1, 255, 0, 0, 0, 2, 1}, "frame 0: a verification type is cut off or unknown"},
        {{0, 1, 255, 0, 0, 0, 0}, "frame 0: a verification type is cut off or unknown"},
        {{0, 1, 3, 9}, "1 bytes follow the last frame"},
        {{0, 0, 0}, "1 bytes follow the last frame"},
    };
    for (const Case& c : cases) {
        StackMapParse parse = ParseStackMapTable(c.body);
        EXPECT_EQ(parse.error, c.error);
        // A failure discards frames already read, as in the body whose frame 0 is good and frame 1
        // has type 246.
        EXPECT_TRUE(parse.entries.empty());
    }
    // Every cut of a good body fails with a reason; every byte changed reads or fails, never crashes.
    const Bytes good = {0, 4, 3, 64, 7, 0, 9, 253, 0, 5, 4, 8, 0, 1, 255, 0, 9, 0, 1, 6, 0, 1, 1};
    // The good body has four frames: same_frame 3, one Object on the stack, an append of a Long
    // and an Uninitialized, and a full frame with one local and one stack item. The loops below
    // prove little unless it parses.
    ASSERT_EQ(ParseStackMapTable(good).error, "");
    // Even a cut exactly between two frames must fail, because the count still promises four.
    for (std::size_t length = 0; length < good.size(); ++length) {
        EXPECT_NE(ParseStackMapTable(std::span(good).first(length)).error, "") << length;
    }
    for (std::size_t at = 0; at < good.size(); ++at) {
        for (int value = 0; value < 256; ++value) {
            Bytes changed = good;
            changed[at] = static_cast<std::uint8_t>(value);
            StackMapParse parse = ParseStackMapTable(changed);
            if (parse.error.empty()) {
                // A changed byte may still give a valid table. Then the entries must survive being
                // written and read again.
                EXPECT_EQ(ParseStackMapTable(EncodeStackMapTable(parse.entries)).entries, parse.entries);
            }
        }
    }
}

TEST(StackMapTable, ExpandRefusesWhatNoMethodCouldHave) {
    // A chop of more locals than there are.
    EXPECT_FALSE(ExpandFrames(std::vector<StackMapEntry>{{249, 0, {}, {}}}, Items{kInt}));
    // Type 250 removes one local, which leaves an empty list and is allowed; 249 above removes two
    // from a list of one.
    EXPECT_TRUE(ExpandFrames(std::vector<StackMapEntry>{{250, 0, {}, {}}}, Items{kInt}));
    // Offsets past 65,535.
    const std::vector<StackMapEntry> far = {{kSameFrameExtended, 65535, {}, {}}, {0, 0, {}, {}}};
    // Offset 65535 itself is still accepted. The second entry would land at 65535 + 0 + 1 = 65536,
    // so only the pair is refused.
    EXPECT_TRUE(ExpandFrames(std::span(far).first(1), Items{}));
    EXPECT_FALSE(ExpandFrames(far, Items{}));
}

}  // namespace
}  // namespace vel
