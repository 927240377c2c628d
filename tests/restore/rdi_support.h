#pragma once
// What the `vellmora /rdi` tests share: the program, the listing's lines and javap's view of the
// restored tables.

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace vel::test {

inline const std::string kVellmora = std::string(VELLMORA_PROGRAM_DIR) + "/vellmora";

// The sources of the program the debugger tests step through: app.Main (whose compute(int) the
// debugger stops in, with nested, inner and lambda classes) and util.Text, with printed results.
std::map<std::string, std::string> DebuggedProgram();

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
JavapTables CheckJavapTables(const std::string& javap, const std::vector<std::string>& listing);

}  // namespace vel::test
