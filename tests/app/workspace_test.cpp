/*
 * Runs a Workspace end to end against jars, a zip and a class folder built on the spot, with
 * Python's zipfile and a real java process judging the results. The fixture compiles a two-class
 * program, gives each test its own copy, and opens workspaces on the document of its scripted
 * context. A test then chooses a class, which puts it in that document, edits it through the
 * document, and saves through the workspace. What was written is checked from outside: raw entry
 * lines before and after, the program's output, or a second workspace on the same path.
 */
#include "app/workspace.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "app/command_names.h"
#include "app/workspace_commands.h"
#include "base/logger.h"
#include "base/text_convert.h"
#include "java_build.h"
#include "model/constant_pool.h"
#include "scripted_context.h"
#include "scripted_interaction.h"

namespace vel {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Prompts and questions are UTF-16, so paths have to be converted before they can be compared with
// them.
std::u16string U16(const fs::path& path) { return Utf8ToUtf16(path.string()); }

// Every entry of a zip as Python's zipfile reads it, raw: name, method, CRC, time, extra field,
// comment and the SHA-256 of the compressed bytes as they stand in the file, one line each.
constexpr char kRawEntries[] = R"(
import hashlib, struct, sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z, open(sys.argv[1], 'rb') as f:
    for i in z.infolist():
        f.seek(i.header_offset)
        h = f.read(30)
        start = i.header_offset + 30 + struct.unpack('<H', h[26:28])[0] + struct.unpack('<H', h[28:30])[0]
        f.seek(start)
        raw = f.read(i.compress_size)
        print(i.filename, i.compress_type, i.CRC, i.date_time, i.extra.hex(), i.comment.hex(),
              hashlib.sha256(raw).hexdigest())
)";

// The raw lines of every entry but `skip` (the entries a save rewrote).
std::vector<std::string> RawEntries(const fs::path& jar, const std::set<std::string>& skip = {}) {
    // With -c the first argument after the script text is sys.argv[1], which is where the script
    // looks for the archive.
    test::CommandResult run = test::RunCommand({"python3", "-c", kRawEntries, jar.string()});
    EXPECT_EQ(run.exit_code, 0) << run.output;
    std::vector<std::string> lines;
    std::istringstream in(run.output);
    for (std::string line; std::getline(in, line);) {
        // The name is the text up to the first space, so "p/Main.class 8 ..." is matched as
        // "p/Main.class". An entry whose name holds a space cannot be skipped this way, as only
        // its first part would be compared.
        if (!skip.contains(line.substr(0, line.find(' ')))) lines.push_back(line);
    }
    return lines;
}

// Joins exit code and output, so one comparison such as "0: edited in the jar\nutil\n" checks
// both. The class path may be a folder or a jar. -Xverify:all has the JVM verify every class it
// loads, so a badly rewritten class fails here even when its text would print.
std::string RunMain(const fs::path& class_path, const std::string& main) {
    test::CommandResult run = test::RunCommand({*test::JdkTool("java"), "-Xverify:all", "-cp", class_path.string(), main});
    return std::to_string(run.exit_code) + ": " + run.output;
}

// The tree as indented lines of labels.
std::string TreeText(const WorkspaceTree& tree, std::size_t node = WorkspaceTree::kRootNode, int depth = -1) {
    std::string text;
    // The root starts at depth -1 and prints nothing, which puts its children at depth 0 without
    // indentation. A class in a package of a release is at depth 2 and gets four spaces.
    if (depth >= 0) text = std::string(static_cast<std::size_t>(depth) * 2, ' ') + *Utf16ToUtf8(tree.Node(node).label) + "\n";
    for (std::size_t child : tree.Node(node).children) text += TreeText(tree, child, depth + 1);
    return text;
}

// The greeting string's Utf8 constant replaced: the class then prints another line.
bool ReplaceGreeting(CClassFile& klass) {
    // Slot 0 of a class file's constant pool is never used, so the scan starts at 1.
    for (std::size_t index = 1; index < klass.Pool().size(); ++index) {
        const CONSTANT_Utf8_info* utf8 = Utf8At(klass.Pool(), index);
        if (utf8 && utf8->String() == "hello from main") {
            // The new constant takes the old one's slot, so whatever refers to the string by index
            // now finds the new text. It is two characters longer (17 against 15), so the saved
            // class also changes in size.
            klass.Pool()[index] = std::make_unique<CONSTANT_Utf8_info>(u"edited in the jar", nullptr);
            return true;
        }
    }
    return false;
}

// Gives each test a fresh folder, a private copy of the compiled classes and a document without
// edits. Helpers that return a value record failures without stopping the test, so callers assert
// on what they get back where they depend on it.
class WorkspaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        VEL_REQUIRE_JDK();
        static test::TempDir compiled;
        // Static, so javac runs once per test process and later tests reuse the output. Main gets
        // its second line from a method of Util, so a run also proves that the class that was not
        // edited still loads.
        static test::JavaBuild build = test::CompileJava(
            compiled.path(),
            {{"p/Main.java",
              "package p; public class Main { public static void main(String[] a) {"
              " System.out.println(\"hello from main\"); System.out.println(Util.name()); } }"},
             {"p/Util.java", "package p; public class Util { static String name() { return \"util\"; } }"}},
            {"--release", "8"});
        ASSERT_TRUE(build.ok) << build.error;
        classes_ = temp_.path() / "classes";
        // The compiled output is shared between tests, while saving into a folder rewrites its
        // classes; working on a copy keeps one test's edit from reaching the next.
        fs::copy(build.classes_dir, classes_, fs::copy_options::recursive);
        // The temporary stream closes at the end of this statement, so the resource is complete on
        // disk before a jar is packed from the folder.
        std::ofstream(classes_ / "p" / "res.txt") << "a resource";
    }

    // A jar of the classes made by the JDK's jar tool, with `options` before the files.
    fs::path MakeJar(const std::string& name, const std::vector<std::string>& extra = {}) {
        const fs::path jar = temp_.path() / name;
        std::vector<std::string> argv = {*test::JdkTool("jar"), "--create", "--file", jar.string(), "--main-class",
                                         "p.Main", "-C", classes_.string(), "."};
        // The extra arguments come after the first group of files. A "--release 11" among them
        // therefore applies only to the files named behind it, which the jar tool puts under
        // META-INF/versions/11.
        argv.insert(argv.end(), extra.begin(), extra.end());
        test::CommandResult made = test::RunCommand(argv);
        EXPECT_EQ(made.exit_code, 0) << made.output;
        return jar;
    }

    std::unique_ptr<Workspace> Open(const fs::path& path) {
        std::u16string reason;
        // The workspace shows its chosen class in the fixture's document, which is why tests edit
        // and undo through context_.document.
        std::unique_ptr<Workspace> workspace = Workspace::Open(path, context_.document, &logger_, &reason);
        EXPECT_TRUE(workspace) << *Utf16ToUtf8(reason);
        return workspace;
    }

    std::size_t Entry(const Workspace& workspace, const std::string& name) {
        std::optional<std::size_t> entry = workspace.Find(name);
        EXPECT_TRUE(entry) << name;
        // A missing entry is already recorded as a failure; index 0 only lets the test carry on
        // without reading an empty optional.
        return entry.value_or(0);
    }

    // The class must be chosen before the edit, since Apply works on whatever class the document
    // holds. Main stays chosen afterwards. A failed ASSERT here leaves only this helper, not the
    // calling test.
    void EditGreeting(Workspace& workspace) {
        std::u16string reason;
        ASSERT_TRUE(workspace.Choose(Entry(workspace, "p/Main.class"), &reason)) << *Utf16ToUtf8(reason);
        ASSERT_EQ(context_.document.Apply(EditName(u"constant greeting"), ReplaceGreeting), EditResult::kApplied);
    }

    test::TempDir temp_;
    test::ScriptedInteraction ui_;
    // Members are initialized in declaration order, so temp_ and ui_ must stay above the context
    // that is built from them.
    AppContext context_ = test::ScriptedContext(U16(temp_.path()) + u"/", ui_);
    CLogDummy logger_;
    fs::path classes_;
};

TEST_F(WorkspaceTest, TreeShowsPackagesReleasesFoldersAndFilesWithoutReadingAClass) {
    const fs::path release_classes = temp_.path() / "classes11";
    fs::create_directories(release_classes / "p");
    fs::copy_file(classes_ / "p" / "Util.class", release_classes / "p" / "Util.class");
    // Util.class is packed twice, once as a plain entry and once for release 11, so the tree has
    // to show it in both places.
    const fs::path jar = MakeJar("multi.jar", {"--release", "11", "-C", release_classes.string(), "."});
    std::unique_ptr<Workspace> workspace = Open(jar);
    ASSERT_TRUE(workspace);
    // Classes come first, grouped by package, then the release with its own packages, then the
    // other files by folder. Hence "p" the package and "p/" the folder are separate nodes.
    EXPECT_EQ(TreeText(workspace->Tree()),
              "p\n"
              "  Main.class\n"
              "  Util.class\n"
              "META-INF/versions/11\n"
              "  p\n"
              "    Util.class\n"
              "META-INF/\n"
              "  MANIFEST.MF\n"
              "p/\n"
              "  res.txt\n");
    // Opening alone chooses nothing: no class is read into the document until Choose is called.
    EXPECT_FALSE(workspace->Current());
    EXPECT_EQ(context_.document.Class(), nullptr);
    EXPECT_FALSE(workspace->Modified());
    // Every class and file has its node, and a class node names its entry.
    for (std::size_t entry = 0; entry < workspace->archive().Entries().size(); ++entry) {
        if (workspace->archive().Entries()[entry].directory) continue;
        ASSERT_TRUE(workspace->Tree().NodeOfEntry(entry)) << entry;
        EXPECT_EQ(workspace->Tree().Node(*workspace->Tree().NodeOfEntry(entry)).kind == WorkspaceNode::kClass,
                  workspace->IsClass(entry));
    }
}

TEST_F(WorkspaceTest, EntriesWithUnsafeNamesAreListedWholeAndNeverOpened) {
    const fs::path zip = temp_.path() / "hostile.zip";
    // Written by Python because zipfile stores these names as given. The third entry has a class
    // file's magic number and one more byte, so it looks like a class but ends inside its header.
    test::CommandResult made = test::RunCommand(
        {"python3", "-c",
         "import sys, zipfile\n"
         "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
         "    z.writestr('../evil/X.class', b'\\xca\\xfe\\xba\\xbe')\n"
         "    z.writestr('/abs.class', b'\\xca\\xfe\\xba\\xbe')\n"
         "    z.writestr('p/Bad.class', b'\\xca\\xfe\\xba\\xbe\\x00')\n",
         zip.string()});
    ASSERT_EQ(made.exit_code, 0) << made.output;
    std::unique_ptr<Workspace> workspace = Open(zip);
    ASSERT_TRUE(workspace);
    // The two odd names stand whole at the top level instead of being split into packages, while
    // p/Bad.class is placed as usual.
    EXPECT_EQ(TreeText(workspace->Tree()),
              "p\n"
              "  Bad.class\n"
              "../evil/X.class\n"
              "/abs.class\n");
    std::u16string reason;
    // Entry numbers follow the archive's order, not the tree's: 0 is the "../evil" entry although
    // the tree lists it after p.
    EXPECT_FALSE(workspace->Choose(0, &reason));
    EXPECT_EQ(reason, u"../evil/X.class is not a class.");
    // A class that does not load says why, and nothing is shown.
    EXPECT_FALSE(workspace->Choose(2, &reason));
    EXPECT_FALSE(reason.empty());
    EXPECT_FALSE(workspace->Current());
    EXPECT_EQ(context_.document.Class(), nullptr);
    // Both places are checked because "../evil/X.class" would land beside the temporary folder if
    // resolved against it, and inside it if resolved against a subfolder.
    EXPECT_FALSE(fs::exists(temp_.path() / "evil"));
    EXPECT_FALSE(fs::exists(temp_.path().parent_path() / "evil"));
}

TEST_F(WorkspaceTest, EachClassKeepsItsOwnHistoryAndUndoToTheSavedStateClearsItsMark) {
    std::unique_ptr<Workspace> workspace = Open(MakeJar("app.jar"));
    ASSERT_TRUE(workspace);
    const std::size_t main = Entry(*workspace, "p/Main.class");
    const std::size_t util = Entry(*workspace, "p/Util.class");
    EditGreeting(*workspace);
    std::u16string reason;
    ASSERT_TRUE(workspace->Choose(util, &reason));
    EXPECT_FALSE(context_.document.CanUndo()) << "Util has a history of its own";
    // Adds one access flag bit and keeps the others. The cast narrows the int that the bitwise or
    // yields back to the 16 bits of the field.
    ASSERT_EQ(context_.document.Apply(ChangeFlagsName(u"class"),
                                      [](CClassFile& c) {
                                          c.SetAccessFlags(static_cast<std::uint16_t>(c.AccessFlags() | 0x0010));
                                          return true;
                                      }),
              EditResult::kApplied);
    EXPECT_EQ(workspace->ChangedClasses(), (std::vector<std::size_t>{main, util}));

    ASSERT_TRUE(workspace->Choose(main, &reason));
    EXPECT_EQ(context_.document.UndoName(), EditName(u"constant greeting"));
    // Choosing Main again brought back its own history, so this undoes the greeting although the
    // flag change in Util was made later.
    ASSERT_TRUE(context_.document.Undo());
    EXPECT_FALSE(workspace->Modified(main)) << "undone back to the state in the jar";
    EXPECT_EQ(workspace->ChangedClasses(), (std::vector<std::size_t>{util}));
    ASSERT_TRUE(context_.document.Redo());
    EXPECT_TRUE(workspace->Modified(main));
    ASSERT_TRUE(workspace->Choose(util, &reason));
    EXPECT_EQ(context_.document.UndoName(), ChangeFlagsName(u"class"));
    ASSERT_TRUE(context_.document.Undo());
    // Util is back at its saved state while Main's redone edit still stands, so only Main is left
    // in the list and the question below counts one class.
    EXPECT_EQ(workspace->ChangedClasses(), (std::vector<std::size_t>{main}));
    EXPECT_EQ(WorkspaceChangesQuestion(*workspace),
              u"1 class of " + U16(workspace->Path()) +
                  u" has been modified:\np/Main.class\n\nDo you want to save changes ?");
}

// An edit saved into a jar or a folder: the class has it after reopening, every other entry is
// as it was, and the program runs with the edit.
TEST_F(WorkspaceTest, SaveWritesTheEditedClassOnlyAndTheResultRuns) {
    // The folder case must stay last. It saves into classes_, from which the jar cases are packed;
    // after it Main.class no longer holds the original greeting and ReplaceGreeting would find
    // nothing to change.
    const struct {
        const char* name;
        bool folder;
        bool save_as;
    } cases[] = {{"jar saved in place", false, false}, {"jar saved as", false, true}, {"folder saved in place", true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path source = c.folder ? classes_ : MakeJar(std::string(c.name) + ".jar");
        const std::vector<std::string> before = c.folder ? std::vector<std::string>() : RawEntries(source);
        // Main.class is left out because its size, CRC and hash are meant to change; every other
        // line must come back identical after the save.
        const std::vector<std::string> others = c.folder ? std::vector<std::string>() : RawEntries(source, {"p/Main.class"});
        const Bytes util_before = test::ReadBytes(classes_ / "p" / "Util.class");
        std::unique_ptr<Workspace> workspace = Open(source);
        ASSERT_TRUE(workspace);
        EditGreeting(*workspace);
        const fs::path target = c.save_as ? temp_.path() / "copy.jar" : source;
        ASSERT_EQ(workspace->Save(ui_, nullptr, target), Workspace::SaveResult::kSaved);
        EXPECT_FALSE(workspace->Modified());
        // After a save to another path the workspace belongs to the new file, not to the one it
        // was opened from.
        EXPECT_EQ(workspace->Path(), target);
        EXPECT_EQ(RunMain(target, "p.Main"), "0: edited in the jar\nutil\n");
        if (c.folder) {
            EXPECT_EQ(test::ReadBytes(classes_ / "p" / "Util.class"), util_before);
        } else {
            EXPECT_EQ(RawEntries(target, {"p/Main.class"}), others);
            if (c.save_as) EXPECT_EQ(RawEntries(source), before) << "Save As leaves the original alone";
        }

        // Read back from what was written: the edit is there, and it is the saved state.
        Document reopened_document;
        std::u16string reason;
        // Opened into a second document, so the first keeps its class and undo history for the
        // comparison and the Undo below.
        std::unique_ptr<Workspace> reopened = Workspace::Open(target, reopened_document, &logger_, &reason);
        ASSERT_TRUE(reopened);
        ASSERT_TRUE(reopened->Choose(Entry(*reopened, "p/Main.class"), &reason));
        EXPECT_EQ(reopened_document.Class()->Serialize(), context_.document.Class()->Serialize());
        // The edit is undone after the save: the class differs from the saved one again.
        ASSERT_TRUE(context_.document.Undo());
        EXPECT_TRUE(workspace->Modified());
    }
}

TEST_F(WorkspaceTest, SaveKeepsEveryOtherEntryOfARealLibraryByteForByte) {
    const fs::path jar = temp_.path() / "commons-lang3.jar";
    // The test saves in place, so it works on a copy and leaves the installed library alone.
    fs::copy_file("/usr/share/java/commons-lang3.jar", jar);
    const std::string edited = "org/apache/commons/lang3/StringUtils.class";
    const std::vector<std::string> before = RawEntries(jar, {edited});
    std::unique_ptr<Workspace> workspace = Open(jar);
    ASSERT_TRUE(workspace);
    std::u16string reason;
    ASSERT_TRUE(workspace->Choose(Entry(*workspace, edited), &reason)) << *Utf16ToUtf8(reason);
    ASSERT_EQ(context_.document.Apply(AddName(u"constant"),
                                      [](CClassFile& c) { return FindOrAddUtf8(c.Pool(), u"added by a test", nullptr) != 0; }),
              EditResult::kApplied);
    // Taken before the save, as the bytes the jar has to contain afterwards.
    const std::optional<Bytes> saved_class = context_.document.Class()->Serialize();
    ASSERT_EQ(workspace->Save(ui_, nullptr, jar), Workspace::SaveResult::kSaved);
    EXPECT_EQ(RawEntries(jar, {edited}), before);
    // Python unpacks the entry and checks its CRC, so the comparison does not rest on the
    // workspace's own reader. Writing to stdout.buffer keeps the bytes free of text encoding.
    test::CommandResult entry = test::RunCommand(
        {"python3", "-c", "import sys, zipfile; sys.stdout.buffer.write(zipfile.ZipFile(sys.argv[1]).read(sys.argv[2]))",
         jar.string(), edited});
    // Compares bytes with an optional, so a class that failed to serialize makes this fail too.
    EXPECT_EQ(Bytes(entry.output.begin(), entry.output.end()), saved_class);
}

TEST_F(WorkspaceTest, SignedJarAsksToRemoveTheSignatureOrSavesNothing) {
    const fs::path jar = MakeJar("signed.jar");
    const fs::path store = temp_.path() / "keys.p12";
    test::CommandResult key = test::RunCommand({*test::JdkTool("keytool"), "-genkeypair", "-keystore", store.string(),
                                                "-storepass", "secret", "-keypass", "secret", "-alias", "mykey", "-dname",
                                                "CN=Test", "-keyalg", "RSA", "-validity", "2"});
    ASSERT_EQ(key.exit_code, 0) << key.output;
    test::CommandResult sign = test::RunCommand({*test::JdkTool("jarsigner"), "-keystore", store.string(), "-storepass",
                                                 "secret", jar.string(), "mykey"});
    ASSERT_EQ(sign.exit_code, 0) << sign.output;
    const Bytes signed_bytes = test::ReadBytes(jar);

    std::unique_ptr<Workspace> workspace = Open(jar);
    ASSERT_TRUE(workspace);
    ASSERT_TRUE(workspace->Signature());
    EditGreeting(*workspace);
    // The answers are used in order: the first save is cancelled and the second one confirmed.
    ui_.message_answers = {MessageAnswer::kCancel, MessageAnswer::kOk};
    EXPECT_EQ(workspace->Save(ui_, nullptr, jar), Workspace::SaveResult::kCancelled);
    EXPECT_EQ(test::ReadBytes(jar), signed_bytes);
    EXPECT_TRUE(workspace->Modified());
    ASSERT_EQ(ui_.prompts.size(), 1u);
    EXPECT_EQ(ui_.prompts[0].buttons, MessageButtons::kOkCancel);
    // Compared while the signature is still in the jar; the confirmed save below removes it.
    EXPECT_EQ(ui_.prompts[0].text, workspace->SignatureQuestion());
    // jarsigner names its signature file after the alias in upper case, so mykey gives MYKEY.SF.
    EXPECT_NE(ui_.prompts[0].text.find(u"META-INF/MYKEY.SF"), std::u16string::npos);

    EXPECT_EQ(workspace->Save(ui_, nullptr, jar), Workspace::SaveResult::kSaved);
    EXPECT_FALSE(workspace->Modified());
    EXPECT_FALSE(workspace->Signature());
    EXPECT_FALSE(workspace->Find("META-INF/MYKEY.SF"));
    // Java refuses a class whose digest no longer matches the jar's signature, so a clean run also
    // shows that the signature is really gone.
    EXPECT_EQ(RunMain(jar, "p.Main"), "0: edited in the jar\nutil\n");
    // The class is still the chosen one, at its place in the jar without the signature files.
    ASSERT_TRUE(workspace->Current());
    EXPECT_EQ(workspace->EntryName(*workspace->Current()), u"p/Main.class");
}

}  // namespace
}  // namespace vel
