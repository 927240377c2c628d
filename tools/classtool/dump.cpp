// Prints every text of each class as the windows show them, for checking the texts against real
// classes: the constant pool rows, the header, the members with their declarations and the lines
// of every attribute. The output is UTF-8.

#include <cstdio>
#include <string>

#include "commands.h"
#include "text/class_dump.h"
#include "tool_io.h"

namespace vel::classtool {

int RunDump(const std::vector<std::string>& args) {
    if (args.empty()) {
        std::fprintf(stderr, "usage: classtool dump FILE...\n");
        return 2;
    }
    int failed = 0;
    std::string text;
    ForEachClass(args, [&](ClassInput&& input) {
        CLogDummy quiet;
        CClassFile klass(&quiet);
        if (!LoadClass(input, klass)) {
            ++failed;
            return;
        }
        // Appended, not assigned from a temporary: the buffer keeps its capacity from class to class.
        text.assign("file: ").append(input.name).append("\n");
        DumpClassUtf8(klass, text);
        text += '\n';
        std::fwrite(text.data(), 1, text.size(), stdout);
    });
    return failed == 0 ? 0 : 1;
}

}  // namespace vel::classtool
