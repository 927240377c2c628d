/*
 * Checks how a log message becomes one list line: trailing line ends are cut, an inner line feed
 * becomes a space, and a leading carriage return leaves the text and sets replaces_last instead.
 */
#include "base/log_lines.h"

#include <gtest/gtest.h>

namespace vel {
namespace {

TEST(LogListLine, OneLineWithoutItsLineEndsAndProgressReplacesTheLast) {
    const struct {
        const char* message;
        bool replaces_last;
        // Leading spaces and tabs are kept; only line ends and the leading carriage return go.
        const char* text;
    } cases[] = {
        {"Restoring Line Numbers...\n", false, "Restoring Line Numbers..."},
        {"\n", false, ""},
        {"", false, ""},
        {"\r  Analysing (1/3): m...", true, "  Analysing (1/3): m..."},
        {"\r  Analysing (3/3): m...\n", true, "  Analysing (3/3): m..."},
        {"\r", true, ""},
        {"done\r\n\n", false, "done"},
        {"two\nlines\n", false, "two lines"},
        {"tab\tstays\n", false, "tab\tstays"},
    };
    for (const auto& c : cases) {
        LogListLine line = LogListLineOf(c.message);
        EXPECT_EQ(line.replaces_last, c.replaces_last) << c.message;
        EXPECT_EQ(line.text, c.text) << c.message;
    }
}

}  // namespace
}  // namespace vel
