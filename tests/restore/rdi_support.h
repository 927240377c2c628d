#pragma once
// What the `vellmora /rdi` tests share: the program, the listing's lines and javap's view of the
// restored tables.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace vel::test {

inline const std::string kVellmora = std::string(VELLMORA_PROGRAM_DIR) + "/vellmora";

inline std::vector<std::string> ReadLines(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The debug tables `javap -l -c -p` shows for one class.
struct JavapTables {
    std::size_t codes = 0;
    std::size_t line_tables = 0;
    std::size_t variable_tables = 0;
    std::size_t type_tables = 0;
    std::size_t line_entries = 0;
    std::string source;  // the name after "Compiled from"
};

// Counts the tables of `javap` (the text of one class) and checks that every line entry names a
// line of `listing` that holds the instruction at the entry's offset.
inline JavapTables CheckJavapTables(const std::string& javap, const std::vector<std::string>& listing) {
    JavapTables tables;
    std::istringstream text(javap);
    const std::regex line_entry(R"(^\s*line (\d+): (\d+)$)");
    const std::regex compiled_from(R"re(^Compiled from "(.*)"$)re");
    for (std::string line; std::getline(text, line);) {
        tables.codes += line == "    Code:";
        tables.line_tables += line == "    LineNumberTable:";
        tables.variable_tables += line == "    LocalVariableTable:";
        tables.type_tables += line == "    LocalVariableTypeTable:";
        std::smatch m;
        if (std::regex_match(line, m, compiled_from)) tables.source = m[1];
        if (!std::regex_match(line, m, line_entry)) continue;
        std::size_t number = std::stoul(m[1]);
        ++tables.line_entries;
        if (number == 0 || number > listing.size()) {
            ADD_FAILURE() << "line " << number << " is not in the listing of " << listing.size() << " lines";
            continue;
        }
        char address[16];
        std::snprintf(address, sizeof address, "%08X: ", static_cast<unsigned>(std::stoul(m[2])));
        EXPECT_EQ(listing[number - 1].substr(0, 10), address) << "line " << number;
    }
    return tables;
}

}  // namespace vel::test
