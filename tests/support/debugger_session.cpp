/*
 * Checks a debugger's view of a restored program by holding a text conversation with it through an
 * Interactive session. Each check starts the debugger, lets RunToBreakpoint bring it to the first
 * instruction of a method, then sends commands and matches the replies with regular expressions.
 * The size of the output is noted as a mark before a command whose reply must be told apart from
 * earlier text, and the search starts there.
 */
#include "debugger_session.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <vector>

#include "interactive_process.h"

namespace vel::test {

namespace {

// Sets a breakpoint at the start of `method` and runs the program until it is hit (a fatal failure
// otherwise).
void RunToBreakpoint(Interactive& session, const std::string& method) {
    ASSERT_TRUE(session.WaitFor(R"(> )")) << session.output();
    session.Send("stop in " + method);
    ASSERT_TRUE(session.WaitFor("Deferring breakpoint|Set breakpoint")) << session.output();
    const std::size_t mark = session.output().size();
    session.Send("run");
    // The name becomes part of a regular expression, so its dots are escaped: app.Main.compute
    // turns into app\.Main\.compute.
    std::string hit = std::regex_replace(method, std::regex(R"(\.)"), R"(\.)");
    ASSERT_TRUE(session.WaitFor("Breakpoint hit: .*" + hit + R"(\(\), line=[0-9,]+ bci=0)", mark)) << session.output();
}

}  // namespace

void ExpectDebuggerStepsThroughListing(const std::string& jdb, const std::filesystem::path& classes) {
    ExpectDebuggerStepsThroughListing(jdb, classes, classes);
}

void ExpectDebuggerStepsThroughListing(const std::string& jdb, const std::filesystem::path& source_path,
                                       const std::filesystem::path& class_path) {
    Interactive session({jdb, "-sourcepath", source_path.string(), "-classpath", class_path.string(), "app.Main"});
    RunToBreakpoint(session, "app.Main.compute");
    // A failed ASSERT in the helper returns from the helper alone, so the failure has to be asked
    // for here or the commands below would go to a debugger that never stopped.
    if (::testing::Test::HasFatalFailure()) return;
    std::size_t mark = session.output().size();
    session.Send("next");
    ASSERT_TRUE(session.WaitFor(R"(Step completed: .*line=(\d+))", mark)) << session.output();
    std::smatch m;
    const std::string after = session.output().substr(mark);
    ASSERT_TRUE(std::regex_search(after, m, std::regex(R"(line=(\d+))")));
    const std::size_t line = std::stoul(m[1]);
    mark = session.output().size();
    session.Send("list");
    ASSERT_TRUE(session.WaitFor(std::to_string(line) + R"( => +0000000[0-9A-F]: )", mark)) << session.output();
    std::ifstream listing(source_path / "app" / "Main.vel", std::ios::binary);
    std::vector<std::string> lines;
    for (std::string text; std::getline(listing, text);) lines.push_back(text);
    ASSERT_LE(line, lines.size());
    EXPECT_NE(session.output().find(lines[line - 1].substr(0, 10), mark), std::string::npos);
    session.Send("print local_00");
    ASSERT_TRUE(session.WaitFor(R"(local_00 = 10)", mark)) << session.output();
    // Nothing waits for these two commands, because the session's destructor kills a debugger that
    // is still running.
    session.Send("cont");
    session.Send("quit");
}

void ExpectDebuggerStopsInListing(const std::string& jdb, const std::filesystem::path& source_path,
                                  const std::string& class_path, const std::string& main_class,
                                  const std::string& method) {
    Interactive session({jdb, "-sourcepath", source_path.string(), "-classpath", class_path, main_class});
    RunToBreakpoint(session, method);
    if (::testing::Test::HasFatalFailure()) return;
    const std::size_t mark = session.output().size();
    session.Send("list");
    ASSERT_TRUE(session.WaitFor(R"(\d => 00000000: )", mark)) << session.output();
    session.Send("cont");
    session.Send("quit");
}

}  // namespace vel::test
