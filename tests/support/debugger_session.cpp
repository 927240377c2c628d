#include "debugger_session.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <vector>

#include "interactive_process.h"

namespace vel::test {

void ExpectDebuggerStepsThroughListing(const std::string& jdb, const std::filesystem::path& classes) {
    Interactive session({jdb, "-sourcepath", classes.string(), "-classpath", classes.string(), "app.Main"});
    ASSERT_TRUE(session.WaitFor(R"(> )")) << session.output();
    session.Send("stop in app.Main.compute");
    ASSERT_TRUE(session.WaitFor("Deferring breakpoint|Set breakpoint")) << session.output();
    std::size_t mark = session.output().size();
    session.Send("run");
    ASSERT_TRUE(session.WaitFor(R"(Breakpoint hit: .*app\.Main\.compute\(\), line=\d+)", mark)) << session.output();
    mark = session.output().size();
    session.Send("next");
    ASSERT_TRUE(session.WaitFor(R"(Step completed: .*line=(\d+))", mark)) << session.output();
    std::smatch m;
    const std::string after = session.output().substr(mark);
    ASSERT_TRUE(std::regex_search(after, m, std::regex(R"(line=(\d+))")));
    const std::size_t line = std::stoul(m[1]);
    mark = session.output().size();
    session.Send("list");
    ASSERT_TRUE(session.WaitFor(std::to_string(line) + R"( => +0000000[0-9A-F]: )", mark)) << session.output();
    std::ifstream listing(classes / "app" / "Main.vel", std::ios::binary);
    std::vector<std::string> lines;
    for (std::string text; std::getline(listing, text);) lines.push_back(text);
    ASSERT_LE(line, lines.size());
    EXPECT_NE(session.output().find(lines[line - 1].substr(0, 10), mark), std::string::npos);
    session.Send("print local_00");
    ASSERT_TRUE(session.WaitFor(R"(local_00 = 10)", mark)) << session.output();
    session.Send("cont");
    session.Send("quit");
}

}  // namespace vel::test
