#pragma once
// The check that a restored program can be debugged on its listing: the debugger, given the class
// folder as its source path, shows the .vel listing beside the class as the source.

#include <filesystem>
#include <string>

namespace vel::test {

// Runs app.Main of `classes` in the debugger `jdb`, stops in app.Main.compute(int) called with 10
// and steps one line: the listed current line is marked "=>", is an instruction line of
// app/Main.vel and stands there at the line number the debugger gives; the parameter has its
// generated name.
void ExpectDebuggerStepsThroughListing(const std::string& jdb, const std::filesystem::path& classes);

}  // namespace vel::test
