#include "rdi_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <sstream>

namespace vel::test {

JavapTables CheckJavapTables(const std::string& javap, const std::vector<std::string>& listing) {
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
