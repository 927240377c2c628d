/*
 * Runs the classtool program and turns its printed text back into structured data for tests to
 * compare with. RunTool splits the output into UTF-16 lines, and DumpClass walks them once, using
 * the indentation and the section reached so far to decide where each line belongs. The section
 * changes when one of the count lines goes by, so the result depends on the order in which the
 * tool prints them. DumpReferences returns the lines as they are.
 */
#include "class_dump.h"

#include <gtest/gtest.h>

#include <sstream>

#include "base/text_convert.h"
#include "java_build.h"

namespace vel::test {

namespace {

const std::string kClasstool = std::string(VELLMORA_PROGRAM_DIR) + "/classtool";

// A nonzero exit is recorded as a test failure but the lines are still returned, so a caller sees
// that failure first and then the ones that follow from it.
std::vector<std::u16string> RunTool(const std::vector<std::string>& argv) {
    CommandResult run = RunCommand(argv);
    EXPECT_EQ(run.exit_code, 0) << run.output;
    std::vector<std::u16string> lines;
    std::istringstream in(run.output);
    for (std::string line; std::getline(in, line);) lines.push_back(Utf8ToUtf16(line));
    return lines;
}

// A line of spaces only counts as indented by its whole length, and an empty line as 0.
std::size_t Indent(const std::u16string& line) {
    std::size_t n = line.find_first_not_of(u' ');
    return n == std::u16string::npos ? line.size() : n;
}

bool StartsWith(const std::u16string& line, std::u16string_view prefix) { return line.starts_with(prefix); }

// "label[n]: rest" -> rest
std::u16string AfterColon(const std::u16string& line) { return line.substr(line.find(u": ") + 2); }

}  // namespace

DumpedClass DumpClass(const std::string& class_file) {
    DumpedClass dump;
    enum class Section { kHeader, kConstants, kInterfaces, kMembers, kClassAttributes } section = Section::kHeader;
    std::vector<DumpedMember>* members = nullptr;
    // Points into the vector that was last appended to. It stays valid because each append to such
    // a vector is followed at once by a new assignment, and each top-level line clears it.
    DumpedAttribute* attribute = nullptr;  // the attribute whose lines follow
    std::size_t line_indent = 0;           // the indent of those lines
    bool nested = false;                   // inside an attribute nested in a Code attribute
    for (const std::u16string& line : RunTool({kClasstool, "dump", class_file})) {
        const std::size_t indent = Indent(line);
        const std::u16string text = line.substr(indent);
        // An empty line also has indent 0 but may belong to an attribute's text, so it is left for
        // the code further down.
        if (indent == 0 && !line.empty()) {
            attribute = nullptr;
            // A leading digit marks a constant only within this section; the first line after the
            // rows that starts otherwise falls through to the header keys.
            if (section == Section::kConstants && !text.empty() && text[0] >= u'0' && text[0] <= u'9') {
                dump.constants.push_back(text);
                continue;
            }
            if (StartsWith(text, u"field[") || StartsWith(text, u"method[")) {
                members = StartsWith(text, u"field[") ? &dump.fields : &dump.methods;
                members->push_back({AfterColon(text), {}});
                section = Section::kMembers;
                continue;
            }
            if (section == Section::kClassAttributes && StartsWith(text, u"attribute[")) {
                dump.attributes.push_back({AfterColon(text), {}});
                attribute = &dump.attributes.back();
                line_indent = 4;
                nested = false;
                continue;
            }
            const std::size_t colon = text.find(u": ");
            if (colon == std::u16string::npos) continue;
            const std::u16string key = text.substr(0, colon);
            // The count lines are stored as header values too, before they switch the section.
            dump.header[key] = text.substr(colon + 2);
            if (key == u"constant_pool_count") section = Section::kConstants;
            if (key == u"interfaces_count") section = Section::kInterfaces;
            if (key == u"fields_count" || key == u"methods_count") section = Section::kMembers;
            if (key == u"attributes_count") section = Section::kClassAttributes;
            continue;
        }
        if (section == Section::kInterfaces && indent == 4) {
            dump.interfaces.push_back(text);
            continue;
        }
        if (section == Section::kMembers && members && indent == 4 && StartsWith(text, u"attribute[")) {
            members->back().attributes.push_back({AfterColon(text), {}});
            attribute = &members->back().attributes.back();
            line_indent = 8;
            nested = false;
            continue;
        }
        if (!attribute) continue;
        // Once set, this holds until the next attribute of the enclosing level, so everything
        // after the first nested attribute is dropped.
        if (!line.empty() && indent == line_indent && StartsWith(text, u"attribute[")) nested = true;
        if (nested) continue;
        // Only the common indent is cut, so deeper lines keep their relative indent: 12 spaces in
        // a member's attribute become 4.
        attribute->lines.push_back(line.empty() ? line : line.substr(line_indent));
    }
    return dump;
}

std::vector<std::u16string> DumpReferences(const std::string& class_file, int index) {
    return RunTool({kClasstool, "refs", class_file, std::to_string(index)});
}

}  // namespace vel::test
