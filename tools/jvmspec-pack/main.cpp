// jvmspec-pack SOURCE OUTPUT
// Reads the opcode help texts from SOURCE, checks that every opcode's reference name has a record,
// and writes the packed opcode reference file OUTPUT after the program's own loader accepted it.

#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "base/file_io.h"
#include "base/logger.h"
#include "base/text_convert.h"
#include "bytecode/opcode_reference.h"
#include "bytecode/opcode_table.h"
#include "jvmspec-pack/help_source.h"
#include "jvmspec-pack/reference_file.h"

namespace {

int Fail(const std::string& message) {
    std::fprintf(stderr, "jvmspec-pack: %s\n", message.c_str());
    return 1;
}

// The reference names of the opcode table that no record carries, separated by spaces.
std::string MissingReferenceNames(const std::vector<vel::HelpText>& records) {
    std::set<std::string> names;
    for (const auto& record : records) names.insert(record.name);
    std::set<std::string> missing;
    for (const auto& row : vel::kOpcodeTable) {
        if (row.reference_name && !names.contains(row.reference_name)) missing.insert(row.reference_name);
    }
    std::string list;
    for (const auto& name : missing) list += (list.empty() ? "" : " ") + name;
    return list;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: jvmspec-pack SOURCE OUTPUT\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) return Fail(std::string("cannot read ") + argv[1]);
    std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

    std::string error;
    auto records = vel::ParseHelpSource(source, error);
    if (!records) return Fail(std::string(argv[1]) + ": " + error);
    std::string missing = MissingReferenceNames(*records);
    if (!missing.empty()) return Fail("no record for " + missing);
    auto unpacked = vel::SerializeHelpTexts(*records, error);
    if (!unpacked) return Fail(error);
    auto file = vel::BuildReferenceFile(*unpacked);
    if (!file) return Fail("the records cannot be packed");

    vel::OpcodeReference check;
    check.LoadFromBytes(*file);
    if (check.LoadFailed()) return Fail("the packed file does not load");

    auto output = vel::Utf8ToUtf16(argv[2]);
    vel::CLogConsole log(stderr);
    if (!vel::ReplaceFileContents(output, *file, &log)) return 1;
    std::printf("jvmspec-pack: %zu records, %zu bytes packed into %zu\n", records->size(), unpacked->size(),
                file->size());
    return 0;
}
