/*
 * Checks the edit history of a Document by applying random edits to real classes and comparing
 * serialized bytes. A table of edit kinds changes the model directly. EditRandomly draws from it,
 * passes each edit through Document::Apply and records the class bytes when something changed;
 * undo, redo and GoTo are then held against those records. The class files are produced once for
 * the suite in a temporary folder, and each test opens documents of its own from them. Other tests
 * cover command names, the saved state, trailing bytes, failing commands and history limits.
 */
#include "app/document.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>

#include "base/logger.h"
#include "java_build.h"
#include "model/constant_pool.h"

namespace vel {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// One kind of edit a user can make, written against the model as the editors do. Each picks its
// target from `random`; `false` means it found nothing to change and did nothing.
struct EditKind {
    const char* name;
    // The edits capture nothing, so a plain function pointer is enough. The generator comes by
    // reference, so each draw moves the one shared sequence forward.
    bool (*apply)(CClassFile&, std::mt19937&, CLogger*);
};

// The count must be at least 1: for 0, count - 1 wraps around to the largest size_t. Both bounds
// are inclusive, so a count of 26 gives 0 to 25.
std::size_t Pick(std::mt19937& random, std::size_t count) {
    return std::uniform_int_distribution<std::size_t>(0, count - 1)(random);
}

template <typename List>
bool EraseOne(List& list, std::mt19937& random) {
    // Must come before Pick, which cannot handle a count of 0.
    if (list.empty()) return false;
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(Pick(random, list.size())));
    return true;
}

// Each kind is drawn with the same chance. The results need not be classes a JVM would accept, as
// only their bytes are compared.
const EditKind kEditKinds[] = {
    {"class flags",
     [](CClassFile& c, std::mt19937& r, CLogger*) {
         // Flips one of the 16 bits, so the value is sure to differ: with bit 4 drawn, 0x0021
         // becomes 0x0031.
         c.SetAccessFlags(static_cast<std::uint16_t>(c.AccessFlags() ^ (1u << Pick(r, 16))));
         return true;
     }},
    {"minor version",
     [](CClassFile& c, std::mt19937&, CLogger*) {
         c.SetMinorVersion(static_cast<std::uint16_t>(c.MinorVersion() + 1));
         return true;
     }},
    {"add constant",
     [](CClassFile& c, std::mt19937& r, CLogger* logger) {
         // The text ends in one letter from a to z and 0 to 39 times x, so the added constants
         // differ in length.
         const std::u16string text = u"added " + std::u16string(1, static_cast<char16_t>(u'a' + Pick(r, 26))) +
                                     std::u16string(Pick(r, 40), u'x');
         // Index 0 refers to no constant in a class file, so it counts as a failure here.
         return FindOrAddUtf8(c.Pool(), text, logger) != 0;
     }},
    {"replace Utf8 constant",
     [](CClassFile& c, std::mt19937& r, CLogger* logger) {
         // A random slot may be empty or hold another kind of constant. After 20 misses the edit
         // gives up, and EditRandomly draws another kind.
         for (std::size_t tries = 0; tries < 20; ++tries) {
             const std::size_t index = Pick(r, c.Pool().size());
             if (Utf8At(c.Pool(), index)) {
                 // Replaces the entry in its slot, so whatever refers to this index now reads the
                 // new text. The text includes characters that take two and three bytes when
                 // written. A slot edited before gets equal bytes again, which is no change.
                 c.Pool()[index] = std::make_unique<CONSTANT_Utf8_info>(u"edited \u00e9\u4e2d", logger);
                 return true;
             }
         }
         return false;
     }},
    {"delete field", [](CClassFile& c, std::mt19937& r, CLogger*) { return EraseOne(c.Fields(), r); }},
    {"delete method", [](CClassFile& c, std::mt19937& r, CLogger*) { return EraseOne(c.Methods(), r); }},
    {"delete class attribute", [](CClassFile& c, std::mt19937& r, CLogger*) { return EraseOne(c.Attributes(), r); }},
    {"delete interface", [](CClassFile& c, std::mt19937& r, CLogger*) { return EraseOne(c.Interfaces(), r); }},
    {"delete method attribute",
     [](CClassFile& c, std::mt19937& r, CLogger*) {
         // The test for an empty list comes first, so that Pick is not called with a count of 0.
         return !c.Methods().empty() && EraseOne(c.Methods()[Pick(r, c.Methods().size())]->Attributes(), r);
     }},
    {"move method",
     [](CClassFile& c, std::mt19937& r, CLogger*) {
         if (c.Methods().size() < 2) return false;
         // The partner is drawn from 1 to size - 1, so the first method is not swapped with
         // itself. With two methods, Pick gives 0 and the partner is method 1.
         std::swap(c.Methods().front(), c.Methods()[1 + Pick(r, c.Methods().size() - 1)]);
         return true;
     }},
};

// If the class cannot be written, this records a failure and returns empty bytes, so the caller
// still has something to compare.
Bytes Written(CClassFile& file) {
    std::optional<Bytes> bytes = file.Serialize();
    EXPECT_TRUE(bytes);
    return bytes.value_or(Bytes{});
}

class DocumentTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Without javac nothing is compiled and classes_ stays empty.
        if (!test::JdkTool("javac")) return;
        // Classes javac made, with fields, interfaces, inner classes, lambdas and a switch; and
        // real library classes from the JDK's own image.
        compiled_ = std::make_unique<test::TempDir>();
        test::JavaBuild build = test::CompileJava(
            compiled_->path(),
            {{"p/Shapes.java",
              "package p;\n"
              "import java.util.*;\n"
              "public class Shapes implements Comparable<Shapes>, java.io.Serializable {\n"
              "  interface Shape { double area(); }\n"
              "  record Circle(double r) implements Shape { public double area() { return Math.PI * r * r; } }\n"
              "  static final String NAME = \"shapes \\u00e9\";\n"
              "  private final List<Shape> shapes = new ArrayList<>();\n"
              "  long count; int[] sizes = {1, 2, 3};\n"
              "  public int compareTo(Shapes o) { return Long.compare(count, o.count); }\n"
              "  double total() { return shapes.stream().mapToDouble(Shape::area).sum(); }\n"
              "  String kind(int n) { switch (n) { case 1: return \"one\"; case 2: return \"two\"; default: return NAME; } }\n"
              "  void add(double r) { try { shapes.add(new Circle(r)); } finally { count++; } }\n"
              "}\n"}},
            {});
        ASSERT_TRUE(build.ok) << build.error;
        classes_ = build.classes;
        // The pattern matches three classes: String, Integer and Thread.
        test::JdkExtract extract = test::ExtractJdkClasses(compiled_->path() / "jdk",
                                                           "regex:/java.base/java/lang/(String|Integer|Thread)\\.class");
        ASSERT_TRUE(extract.error.empty() && extract.skip_reason.empty()) << extract.error << extract.skip_reason;
        for (const auto& entry : fs::recursive_directory_iterator(compiled_->path() / "jdk")) {
            if (entry.path().extension() == ".class") classes_.push_back(entry.path());
        }
        // A directory walk has no fixed order. Sorting makes the random sequence meet the classes
        // in the same order in each run, and keeps front() and back() on the same files.
        std::sort(classes_.begin(), classes_.end());
    }
    static void TearDownTestSuite() { compiled_.reset(); }

    void SetUp() override {
        // Stands before the size check, which would fail on the empty list left when there is no
        // javac.
        VEL_REQUIRE_JDK();
        // Three classes come from the source, namely Shapes with its nested Shape and Circle, and
        // three from the JDK.
        ASSERT_GE(classes_.size(), 6u);
    }

    // A document holding the class at `path`, and the file's bytes.
    Document Open(const fs::path& path, Bytes& original, HistoryLimits limits = {}) {
        original = test::ReadBytes(path);
        auto file = std::make_unique<CClassFile>(&logger_);
        // The fatal ASSERT form returns without a value, so it cannot be used in a function that
        // returns a Document.
        EXPECT_TRUE(file->LoadFromBytes(original, path.u16string())) << path;
        Document document(limits);
        // Takes over the class and starts the history: this state is position 0 and counts as
        // unmodified.
        document.Reset(std::move(file));
        return document;
    }

    // Applies `count` random edits that change the class, giving the class bytes after each.
    std::vector<Bytes> EditRandomly(Document& document, std::mt19937& random, std::size_t count) {
        std::vector<Bytes> states;
        // Runs until enough edits were applied, however many draws that takes. Edits that find no
        // target or change nothing add neither a state nor a command, so the two counts stay
        // equal. Flag and version edits need no target, so the loop does not run dry even when all
        // members are deleted.
        while (states.size() < count) {
            const EditKind& kind = kEditKinds[Pick(random, std::size(kEditKinds))];
            // The names are plain ASCII, so widening them char by char gives correct UTF-16.
            const EditResult result =
                document.Apply(std::u16string(kind.name, kind.name + std::char_traits<char>::length(kind.name)),
                               [&](CClassFile& c) { return kind.apply(c, random, &logger_); });
            if (result == EditResult::kApplied) states.push_back(Written(*document.Class()));
        }
        return states;
    }

    static inline std::unique_ptr<test::TempDir> compiled_;
    static inline std::vector<fs::path> classes_;
    CLogDummy logger_;
};

TEST_F(DocumentTest, UndoAllGivesTheFileBackAndRedoAllTheEditedClass) {
    // The fixed seed makes a failure repeatable. The standard leaves the method of
    // uniform_int_distribution open, so another standard library may draw other edits.
    std::mt19937 random(20261216);
    for (const fs::path& path : classes_) {
        SCOPED_TRACE(path.string());
        Bytes original;
        Document document = Open(path, original);
        const std::vector<Bytes> states = EditRandomly(document, random, 12);
        ASSERT_EQ(document.Position(), states.size());
        // Each undo gives the state before that edit, the last one the file's own bytes.
        for (std::size_t done = states.size(); done > 0; --done) {
            ASSERT_TRUE(document.Undo());
            // Entry k of states holds the bytes after k + 1 edits. Undoing from 12 edits leaves
            // 11, which is states[10]; undoing from 1 leaves none, which is the original file.
            ASSERT_EQ(Written(*document.Class()), done > 1 ? states[done - 2] : original) << "after undo to " << done - 1;
        }
        EXPECT_FALSE(document.CanUndo());
        EXPECT_FALSE(document.Modified());
        for (const Bytes& state : states) {
            ASSERT_TRUE(document.Redo());
            ASSERT_EQ(Written(*document.Class()), state);
        }
        EXPECT_FALSE(document.CanRedo());
        EXPECT_TRUE(document.Modified());
    }
}

TEST_F(DocumentTest, InterleavedUndoRedoAndNewEditsFollowTheRandomWalk) {
    // A model of the history (the bytes of every state, the position) walks beside the document.
    std::mt19937 random(472);
    for (const fs::path& path : classes_) {
        SCOPED_TRACE(path.string());
        Bytes original;
        Document document = Open(path, original);
        std::vector<Bytes> states{original};
        std::size_t position = 0;
        // The position of the last save, with the freshly loaded class counting as saved. It
        // becomes empty when that state can no longer be reached.
        std::optional<std::size_t> saved = 0;
        for (int step = 0; step < 60; ++step) {
            switch (Pick(random, 4)) {
                case 0:
                    // At the start of the history Undo() returns false, and the model must stay
                    // put too, or its unsigned position would wrap around.
                    if (document.Undo()) --position;
                    break;
                case 1:
                    if (document.Redo()) ++position;
                    break;
                case 2: {
                    Bytes after = EditRandomly(document, random, 1).front();
                    states.resize(position + 1);  // a new edit drops what was undone
                    // Uses the position before the new edit. If the save was at 4 and undo went
                    // back to 2, the saved state is dropped here. Position 4 may be reached again
                    // later, but with other bytes, so it must not count as saved.
                    if (saved && *saved > position) saved.reset();
                    states.push_back(std::move(after));
                    ++position;
                    break;
                }
                default:
                    document.MarkSaved();
                    saved = position;
                    break;
            }
            ASSERT_EQ(document.Position(), position) << "step " << step;
            // The loaded class is a state without a command, hence the one extra. This also needs
            // default limits that keep all commands of the 60 steps.
            ASSERT_EQ(document.CommandNames().size() + 1, states.size()) << "step " << step;
            ASSERT_EQ(Written(*document.Class()), states[position]) << "step " << step;
            // An empty optional differs from any number, so once the saved state is lost the
            // document must report modified at every position.
            ASSERT_EQ(document.Modified(), saved != position) << "step " << step;
            // The class carries a flag of its own, which has to follow the history even though
            // undo and redo reload the class.
            ASSERT_EQ(document.Class()->Modified(), document.Modified()) << "step " << step;
        }
        ASSERT_TRUE(document.GoTo(0));
        EXPECT_EQ(Written(*document.Class()), original);
    }
}

TEST_F(DocumentTest, UndoAndRedoNameTheCommandAndUndoingToTheSavedStateClearsModified) {
    Bytes original;
    Document document = Open(classes_.front(), original);
    EXPECT_EQ(document.UndoName(), u"");
    EXPECT_FALSE(document.Modified());
    const std::uint64_t revision = document.Revision();
    ASSERT_EQ(document.Apply(u"Change access flags of class", [](CClassFile& c) {
        // The exclusive or changes the value whether or not the bit was set, so the edit cannot
        // turn out unchanged.
        c.SetAccessFlags(c.AccessFlags() ^ 0x0010);
        return true;
    }), EditResult::kApplied);
    EXPECT_GT(document.Revision(), revision);
    ASSERT_EQ(document.Apply(u"Delete method 0", [](CClassFile& c) {
        c.Methods().erase(c.Methods().begin());
        return true;
    }), EditResult::kApplied);
    EXPECT_EQ(document.UndoName(), u"Delete method 0");
    // Saves with both edits applied. The undo that follows leaves the saved state and the redo
    // returns to it, so the document must read modified and then unmodified again.
    document.MarkSaved();
    EXPECT_FALSE(document.Modified());
    ASSERT_TRUE(document.Undo());
    EXPECT_TRUE(document.Modified());
    EXPECT_EQ(document.UndoName(), u"Change access flags of class");
    EXPECT_EQ(document.RedoName(), u"Delete method 0");
    ASSERT_TRUE(document.Redo());
    EXPECT_FALSE(document.Modified());
    EXPECT_EQ(document.RedoName(), u"");
}

// Undo and redo reload the class from bytes of its own; the file it came from still has what
// followed the class there, so a later save over it must still ask about those bytes.
TEST_F(DocumentTest, UndoAndRedoKeepTheCountOfBytesAfterTheClass) {
    Bytes original = test::ReadBytes(classes_.front());
    // These bytes lie past the end of the class. The loader accepts them and counts them.
    original.insert(original.end(), {0xDE, 0xAD, 0xBE});
    auto file = std::make_unique<CClassFile>(&logger_);
    ASSERT_TRUE(file->LoadFromBytes(original, classes_.front().u16string()));
    ASSERT_EQ(file->TrailingByteCount(), 3u);
    Document document;
    document.Reset(std::move(file));
    ASSERT_EQ(document.Apply(u"Change access flags of class", [](CClassFile& c) {
        c.SetAccessFlags(c.AccessFlags() ^ 0x0010);
        return true;
    }), EditResult::kApplied);
    ASSERT_TRUE(document.Undo());
    EXPECT_EQ(document.Class()->TrailingByteCount(), 3u);
    ASSERT_TRUE(document.Redo());
    EXPECT_EQ(document.Class()->TrailingByteCount(), 3u);
    // Loading from bytes takes the file name as an argument, so each reload has to pass the old
    // one on.
    EXPECT_EQ(document.Class()->FileName(), classes_.front());
}

TEST_F(DocumentTest, FailedUnchangedAndUnwritableCommandsLeaveTheClassAndTheHistoryAsTheyWere) {
    Bytes original;
    Document document = Open(classes_.front(), original);
    struct Case {
        const char* what;
        Document::Change change;
        EditResult expected;
    };
    const Case cases[] = {
        {"a command that fails half way",
         [](CClassFile& c) {
             // Changes the class before reporting failure, so there is something to take back.
             c.Methods().clear();
             return false;
         },
         EditResult::kFailed},
        {"a command whose result the writer refuses (an empty constant pool slot)",
         [](CClassFile& c) {
             // The change itself reports success and the failure comes only when the class is
             // written, so Apply has to restore the class at that stage too.
             c.Pool()[1].reset();
             return true;
         },
         EditResult::kFailed},
        {"a command that changes nothing", [](CClassFile&) { return true; }, EditResult::kUnchanged},
    };
    // All cases share one document. Each one therefore also depends on the case before having left
    // no trace.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(document.Apply(u"edit", c.change), c.expected);
        EXPECT_EQ(Written(*document.Class()), original);
        EXPECT_FALSE(document.CanUndo());
        EXPECT_FALSE(document.Modified());
    }
}

TEST_F(DocumentTest, HistoryLimitsDropTheOldestCommandsButKeepTheNewest) {
    std::mt19937 random(7);
    struct Case {
        HistoryLimits limits;
        std::size_t kept;
    };
    // Six edits are applied in both cases. The first limit lets the oldest three go, and the
    // second leaves only the last.
    const Case cases[] = {
        {{.max_commands = 3, .max_bytes = std::size_t{1} << 30}, 3},
        {{.max_commands = 1000, .max_bytes = 1}, 1},  // every snapshot is too large: the newest stays
    };
    for (const Case& c : cases) {
        Bytes original;
        Document document = Open(classes_.back(), original, c.limits);
        const std::vector<Bytes> states = EditRandomly(document, random, 6);
        ASSERT_EQ(document.CommandNames().size(), c.kept);
        ASSERT_TRUE(document.GoTo(0));
        // Position 0 is now the state before the oldest command kept, not the loaded class. With 3
        // of 6 kept that is states[2], the bytes after the third edit; with 1 kept it is
        // states[4].
        EXPECT_EQ(Written(*document.Class()), states[states.size() - 1 - c.kept]);
        // The saved (loaded) state has left the history: no state is the unmodified one.
        EXPECT_TRUE(document.Modified());
        // The newest command stays even when it alone is over the limit. The bound is therefore
        // the larger of the limit and twice the file size, and with a limit of 1 byte the file
        // size decides.
        EXPECT_LE(document.HistoryBytes(), std::max<std::size_t>(c.limits.max_bytes, original.size() * 2));
    }
}

}  // namespace
}  // namespace vel
