/*
 * Feeds damaged or unreadable input to CClassFile and checks that LastLoadError names the kind of
 * failure, its file offset and the values involved, and that LoadErrorReason turns these into the
 * exact sentence. The small builders at the top stack on each other, from the pool through the
 * class body to a method with Code, so the offsets in the expectations follow from their byte
 * counts. Changing a builder shifts the offsets in the cases that use it. Later tests cover the
 * nesting limit, reuse of one object after a failure, and paths that cannot be read as files.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

#include "base/text_convert.h"
#include "class_bytes.h"
#include "java_build.h"
#include "model/class_file.h"

namespace vel {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using K = LoadErrorKind;

// 1 Utf8 "A" (offset 10), 2 Class #1 (14), 3 Utf8 "Code" (17), 4 Utf8 "StackMap" (24), 5 Utf8
// "SourceFile" (35); the pool ends at 48.
Bytes Pool() {
    // The header takes 10 bytes and a Utf8 takes 3 plus its text, so "A" ends at 14, the Class at
    // 17 and "Code" at 24. The count 6 is one more than the number of entries, because index 0 is
    // counted too.
    Bytes b = test::ClassHeader(6);
    b.utf8("A").u1(7).u2(1).utf8("Code").utf8("StackMap").utf8("SourceFile");
    return b;
}

// No interfaces, no fields: the method count is at 58 and the first method at 60.
Bytes BeforeMethods() { return Pool().raw(test::ClassBody()).u2(0); }

// One method whose only attribute (at offset 68, its body at 74) is a Code attribute with `body`.
Bytes WithCode(const Bytes& code_body) {
    // From 58: method count, then access flags, name, descriptor and attribute count, two bytes
    // each, which puts the attribute at 68. Its name index and four-byte length take six more.
    // Index 1 ("A") serves as both name and descriptor. The last u2 is the empty attribute list of
    // the class.
    return BeforeMethods().u2(1).u2(0x0009).u2(1).u2(1).u2(1).attribute(3, code_body).u2(0);
}

// A Code body; `depth` Code attributes deep, each one held in the attribute list of the one
// around it (a body is 18 bytes after the body that holds it).
Bytes NestedCode(int depth) {
    // Needs a depth of at least 1, since the recursion ends only there.
    Bytes b;
    // Stack size, locals, an empty code array and an empty exception table make 10 bytes. With the
    // attribute count (2) and the inner attribute's name and length (6), the next body starts 18
    // bytes further on.
    b.u2(0).u2(0).u4(0).u2(0);
    if (depth == 1) return b.u2(0);
    return b.u2(1).attribute(3, NestedCode(depth - 1));
}

struct Case {
    const char* what;
    Bytes bytes;
    // Initialised in the order kind, offset, value, index; a case leaves out the trailing members
    // it has no use for. The last member is not always an index: for a bad magic it is the number
    // of bytes present (4 or 2), for a bad attribute length the bytes that remain.
    LoadError expected;
    const char* reason;
};

TEST(LoadError, MalformedClassesSayWhyAndWhere) {
    // After the frame count come the code offset, the local count, the local's tag and the stack
    // count. The tag is therefore six bytes into the body: 93 + 6 = 99.
    Bytes stack_map_frame = Bytes().u2(1).u2(0).u2(1).u1(9).u2(0);  // one frame, one local of tag 9
    // The code is one byte, B1 (return). Up to and including its attribute count the body has 2 +
    // 2 + 4 + 1 + 2 + 2 = 13 bytes, so the StackMap attribute starts at 74 + 13 = 87.
    Bytes code_with_stack_map = Bytes().u2(1).u2(1).u4(1).u1(0xB1).u2(0).u2(1).attribute(4, stack_map_frame);
    // Offsets point at the start of the item that failed, not at the byte where the data ran out.
    // A Long at offset 10 takes nine bytes and two indexes, so the bad tag after it is reported at
    // offset 19 and index 3. Two bytes CA FE count as a file cut short, while 00 01 already cannot
    // be the magic.
    const Case cases[] = {
        {"empty file", Bytes(), {K::kTruncated, 0},
         "The file ends too early: the item at offset 0 runs past its end."},
        {"header cut", Bytes().u4(0xCAFEBABE).u4(0x34).u1(0), {K::kTruncated, 0},
         "The file ends too early: the item at offset 0 runs past its end."},
        {"magic cut", Bytes().u1(0xCA).u1(0xFE), {K::kTruncated, 0},
         "The file ends too early: the item at offset 0 runs past its end."},
        {"zip archive", Bytes().u4(0x504B0304).u4(0x14000800).u4(0), {K::kBadMagic, 0, 0x504B0304, 4},
         "This is not a class file: it does not start with the magic number CAFEBABE but with 50 4B 03 04: it is "
         "a zip archive, as a .jar file is. Open it as a jar archive, not as a class (or take the classes out of "
         "it and open one of them)."},
        {"empty zip archive", Bytes().u4(0x504B0506).raw(Bytes().u4(0).u4(0).u4(0).u4(0).u2(0)),
         {K::kBadMagic, 0, 0x504B0506, 4},
         "This is not a class file: it does not start with the magic number CAFEBABE but with 50 4B 05 06: it is "
         "a zip archive, as a .jar file is. Open it as a jar archive, not as a class (or take the classes out of "
         "it and open one of them)."},
        {"gzip", Bytes().u4(0x1F8B0800).u4(0).u4(0), {K::kBadMagic, 0, 0x1F8B0800, 4},
         "This is not a class file: it does not start with the magic number CAFEBABE but with 1F 8B 08 00: it is a "
         "gzip archive."},
        {"program", Bytes().u4(0x7F454C46).u4(0x02010100).u4(0), {K::kBadMagic, 0, 0x7F454C46, 4},
         "This is not a class file: it does not start with the magic number CAFEBABE but with 7F 45 4C 46: it is a "
         "program or library (ELF)."},
        {"Java source", Bytes().u4(0x7075626C).u4(0x69632063), {K::kBadMagic, 0, 0x7075626C, 4},
         "This is not a class file: it does not start with the magic number CAFEBABE but with 70 75 62 6C: it looks "
         "like text (Java source?), not compiled code."},
        {"other bytes", Bytes().u4(0xCAFED00D).u4(0x34).u2(2), {K::kBadMagic, 0, 0xCAFED00D, 4},
         "This is not a class file: it does not start with the magic number CAFEBABE but with CA FE D0 0D."},
        {"short and wrong", Bytes().u1(0x00).u1(0x01), {K::kBadMagic, 0, 0x0001, 2},
         "This is not a class file: it does not start with the magic number CAFEBABE but with 00 01."},
        {"constant_pool_count 0", test::ClassHeader(0), {K::kZeroConstantPoolCount, 8},
         "constant_pool_count is 0."},
        {"unknown tag", test::ClassHeader(3).utf8("A").u1(2).u2(0), {K::kUnknownConstantTag, 14, 2, 2},
         "Unknown constant tag 2 at constant pool index 2 at offset 14."},
        {"unknown tag after a Long", test::ClassHeader(5).u1(5).u4(0).u4(1).u1(13).u2(0),
         {K::kUnknownConstantTag, 19, 13, 3}, "Unknown constant tag 13 at constant pool index 3 at offset 19."},
        {"Utf8 runs past the end", test::ClassHeader(2).u1(1).u2(5).u1('A').u1('B'), {K::kTruncated, 10},
         "The file ends too early: the item at offset 10 runs past its end."},
        {"file ends after the pool", Pool(), {K::kTruncated, 48},
         "The file ends too early: the item at offset 48 runs past its end."},
        {"interface list cut", Pool().u2(0x21).u2(2).u2(0).u2(2).u2(2), {K::kTruncated, 56},
         "The file ends too early: the item at offset 56 runs past its end."},
        {"interface index outside the pool", Pool().raw(test::ClassBody({9})), {K::kInvalidInterfaceIndex, 56, 9, 6},
         "The interface at offset 56 names constant pool index 9, which holds no entry (the pool has 6 slots)."},
        {"second interface not a Class", Pool().raw(test::ClassBody({2, 3})), {K::kInvalidInterfaceType, 58, 1},
         "The interface at offset 58 names a constant of tag 1, not a Class."},
        {"interface name not a Utf8", test::ClassHeader(3).u1(7).u2(2).u1(7).u2(1).raw(test::ClassBody({1})),
         {K::kInvalidInterfaceName, 24, 2},
         "The interface at offset 24 names a Class whose name index 2 is not a Utf8 constant."},
        {"field count missing", Pool().raw(test::ClassBody()).u1(0), {K::kTruncated, 56},
         "The file ends too early: the item at offset 56 runs past its end."},
        {"field cut inside its name index", Pool().raw(test::ClassBody()).u2(1).u2(0).u1(0), {K::kTruncated, 60},
         "The file ends too early: the item at offset 60 runs past its end."},
        {"attribute longer than the file", BeforeMethods().u2(0).u2(1).u2(5).u4(100).u2(1),
         {K::kBadAttributeLength, 62, 100, 2},
         "The attribute at offset 62 declares 100 bytes, but only 2 remain in the file."},
        {"attribute named by a Class", BeforeMethods().u2(0).u2(1).attribute(2, Bytes().u2(1)),
         {K::kInvalidAttributeName, 62, 2},
         "The attribute at offset 62 has name index 2, which is not a Utf8 constant."},
        {"code_length past the end", BeforeMethods().u2(1).u2(0).u2(1).u2(1).u2(1).u2(3).u4(10).u2(1).u2(1).u4(100).u2(0),
         {K::kTruncated, 82}, "The file ends too early: the item at offset 82 runs past its end."},
        {"Code nested 17 deep", WithCode(NestedCode(17)), {K::kCodeNestedTooDeep, 74 + 16 * 18, 16},
         "Code attributes are nested more than 16 deep at offset 362."},
        // Code body at 74; its StackMap attribute at 87, the body at 93, the frame at 95, the local at 99.
        {"unknown verification type", WithCode(code_with_stack_map), {K::kUnknownVerificationType, 99, 9},
         "Unknown verification type tag 9 at offset 99."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CLogMemory log(kLogFailure);
        CClassFile klass(&log);
        // No file is involved here; the name is only passed along with the bytes.
        EXPECT_FALSE(klass.LoadFromBytes(c.bytes.v, u"T.class"));
        // Must stop the test when no reason was recorded, because the lines below dereference the
        // optional.
        ASSERT_TRUE(klass.LastLoadError().has_value());
        EXPECT_EQ(*klass.LastLoadError(), c.expected)
            << int(klass.LastLoadError()->kind) << " at " << klass.LastLoadError()->offset << " value "
            << klass.LastLoadError()->value << " index " << klass.LastLoadError()->index;
        // Compared separately from the fields, because the sentence can be wrong while the values
        // behind it are right.
        EXPECT_EQ(LoadErrorReason(*klass.LastLoadError()), c.reason);
        EXPECT_FALSE(log.text().empty());  // the logged messages stay
    }
}

TEST(LoadError, NestingUpToTheLimitLoads) {
    CLogMemory log(kLogFailure);
    CClassFile klass(&log);
    // With 16 levels this is exactly the limit; the table above shows that 17 fails.
    EXPECT_TRUE(klass.LoadFromBytes(WithCode(NestedCode(16)).v, u"T.class")) << log.text();
    EXPECT_EQ(klass.LastLoadError(), std::nullopt);
}

TEST(LoadError, ASuccessfulLoadClearsTheLastReason) {
    CLogDummy quiet;
    CClassFile klass(&quiet);
    // The bare pool ends at offset 48, where the class body should begin.
    EXPECT_FALSE(klass.LoadFromBytes(Pool().v, u"T.class"));
    EXPECT_TRUE(klass.LastLoadError().has_value());
    // The same object loads again, now with zero methods and zero class attributes, so a reason
    // left from the first load would show.
    EXPECT_TRUE(klass.LoadFromBytes(BeforeMethods().u2(0).u2(0).v, u"T.class"));
    EXPECT_EQ(klass.LastLoadError(), std::nullopt);
}

TEST(LoadError, FilesThatCannotBeReadSayWhy) {
    test::TempDir temp;
    // Only the path is formed; nothing creates the file.
    fs::path missing = temp.path() / "missing.class";
    struct {
        const char* what;
        std::u16string path;
        // For a file that cannot be opened, the value is the errno.
        LoadError expected;
        const char* reason;
    } cases[] = {
        {"no path", u"", {K::kNoFileName}, "No file name was given."},
        {"missing file", Utf8ToUtf16(missing.string()), {K::kCannotOpen, 0, ENOENT},
         "The file cannot be opened: No such file or directory."},
        {"a folder", Utf8ToUtf16(temp.path().string()), {K::kCannotOpen, 0, EISDIR},
         "The file cannot be opened: Is a directory."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CLogDummy quiet;
        CClassFile klass(&quiet);
        // On Linux, open() accepts a directory for reading, so success of that call alone would
        // not give the EISDIR expected for the folder.
        EXPECT_FALSE(klass.Load(c.path));
        ASSERT_TRUE(klass.LastLoadError().has_value());
        EXPECT_EQ(*klass.LastLoadError(), c.expected);
        EXPECT_EQ(LoadErrorReason(*klass.LastLoadError()), c.reason);
    }
}

// Opening a named pipe waits for a writer, which may never come: a pipe named like a class (in a
// recent-files list, on the command line) must not freeze the program. It holds no bytes yet.
TEST(LoadError, ANamedPipeWithNoWriterIsReadAsEmptyAtOnce) {
    test::TempDir temp;
    fs::path pipe = temp.path() / "Pipe.class";
    // Asserted before the thread exists: a return while a thread is still joinable would end the
    // whole program.
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0) << errno;
    // Lets a load that waits for a writer go on after a while, so that the failure is reported.
    std::mutex mutex;
    std::condition_variable changed;
    // Both flags are guarded by the mutex while the thread runs.
    bool loaded = false, had_to_unblock = false;
    std::thread unblocker([&] {
        std::unique_lock lock(mutex);
        // The predicate is tested before waiting, so a load that finishes before this thread gets
        // here is not missed. A false result means ten seconds passed without a finished load.
        if (changed.wait_for(lock, std::chrono::seconds(10), [&] { return loaded; })) return;
        had_to_unblock = true;
        // A reader blocked in open() goes on once a writer opens the pipe, and the close then
        // gives it end of file. O_NONBLOCK keeps this call from blocking in turn: with no reader
        // it fails with ENXIO, hence the check of fd.
        int fd = open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) close(fd);
    });
    CLogDummy quiet;
    CClassFile klass(&quiet);
    // Runs on the test's own thread. No ASSERT may stand between here and the join, since it could
    // return with the thread still running.
    bool ok = klass.Load(Utf8ToUtf16(pipe.string()));
    {
        std::lock_guard lock(mutex);
        loaded = true;
    }
    changed.notify_one();
    // The join makes it safe to read had_to_unblock without the lock.
    unblocker.join();
    EXPECT_FALSE(had_to_unblock) << "the load waited for a writer";
    EXPECT_FALSE(ok);
    ASSERT_TRUE(klass.LastLoadError().has_value());
    // The same reason as for an empty file: the header at offset 0 is incomplete.
    EXPECT_EQ(LoadErrorReason(*klass.LastLoadError()), "The file ends too early: the item at offset 0 runs past its end.");
}

}  // namespace
}  // namespace vel
