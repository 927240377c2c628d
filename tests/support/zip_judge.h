#pragma once
// What Python's zipfile sees in a zip (tests/archive/zip_judge.py), for tests of the commands that
// write archives back: one record per entry in the central directory's order.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "java_build.h"

namespace vel::test {

struct JudgedEntry {
    std::string name;
    std::string kept;     // what a change of the entry's contents keeps: name, times, extra fields, method...
    std::string content;  // CRC, sizes, flags and a hash of the stored bytes
};

inline std::vector<JudgedEntry> JudgeEntries(const std::filesystem::path& zip) {
    auto run = RunCommand({"python3", std::string(VELLMORA_SOURCE_DIR) + "/tests/archive/zip_judge.py", "entries", zip.string()});
    EXPECT_EQ(run.exit_code, 0) << run.output;
    std::istringstream lines(run.output);
    std::vector<JudgedEntry> entries;
    for (std::string line; std::getline(lines, line);) {
        // "('name', ...) | (crc, ...)"; the names of these tests need no quoting.
        if (!line.starts_with("('")) continue;
        const std::size_t bar = line.find(" | ");
        entries.push_back({line.substr(2, line.find("', ") - 2), line.substr(0, bar), line.substr(bar + 3)});
    }
    return entries;
}

}  // namespace vel::test
