// Prints every text of each class as the windows show them, for checking the texts against real
// classes: the constant pool rows, the header, the members with their declarations and the lines
// of every attribute. The output is UTF-8.

#include <cstdio>
#include <string>

#include "base/text_convert.h"
#include "commands.h"
#include "model/class_file.h"
#include "model/file_io.h"
#include "text/class_dump.h"

namespace vel::classtool {

namespace {

// Failure messages of a load, joined on one line.
std::string OneLine(std::string text) {
    while (!text.empty() && text.back() == '\n') text.pop_back();
    for (char& c : text) {
        if (c == '\n' || c == '\r') c = ' ';
    }
    return text;
}

}  // namespace

int RunDump(const std::vector<std::string>& args) {
    if (args.empty()) {
        std::fprintf(stderr, "usage: classtool dump FILE...\n");
        return 2;
    }
    int failed = 0;
    std::string text;
    for (const auto& file : CollectClassFiles(args)) {
        CLogMemory log(kLogFailure);
        std::u16string name = Utf8ToUtf16(file);
        auto bytes = ReadWholeFile(name, &log);
        CClassFile klass(&log);
        if (!bytes || !klass.LoadFromBytes(*bytes, name)) {
            std::fflush(stdout);
            std::fprintf(stderr, "%s: cannot be loaded: %s\n", file.c_str(), OneLine(log.text()).c_str());
            ++failed;
            continue;
        }
        text = "file: " + file + "\n";
        DumpClassUtf8(klass, text);
        text += '\n';
        std::fwrite(text.data(), 1, text.size(), stdout);
    }
    return failed == 0 ? 0 : 1;
}

}  // namespace vel::classtool
