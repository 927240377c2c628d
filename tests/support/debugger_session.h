#pragma once
// The check that a restored program can be debugged on its listing: the debugger, given the folder
// of the listings as its source path, shows the class's .vel listing as the source.

#include <filesystem>
#include <string>

namespace vel::test {

// Runs app.Main of `classes` in the debugger `jdb`, stops in app.Main.compute(int) called with 10
// and steps one line: the listed current line is marked "=>", is an instruction line of
// app/Main.vel and stands there at the line number the debugger gives; the parameter has its
// generated name.
void ExpectDebuggerStepsThroughListing(const std::string& jdb, const std::filesystem::path& classes);
// The same with the program on `class_path` (a folder or a jar) and the listings below
// `source_path` (app/Main.vel there).
void ExpectDebuggerStepsThroughListing(const std::string& jdb, const std::filesystem::path& source_path,
                                       const std::filesystem::path& class_path);

// Runs `main_class` on `class_path` in the debugger with `source_path`, stops in `method` (for
// example "org.x.Y.f") and lists the source there: the current line is marked "=>" and is the
// instruction line at offset 0 of the method's code in its listing.
void ExpectDebuggerStopsInListing(const std::string& jdb, const std::filesystem::path& source_path,
                                  const std::string& class_path, const std::string& main_class,
                                  const std::string& method);

}  // namespace vel::test
