// Entry point of the vellmora program.

#include <cstdio>
#include <cstring>

#include "base/text_convert.h"
#include "restore/restore_command.h"

int main(int argc, char** argv) {
    // "/rdi PATH" restores debug information without a window: nothing of the window system is
    // started, so it runs on a machine without a display. Arguments after PATH are ignored.
    if (argc >= 3 && std::strcmp(argv[1], "/rdi") == 0) {
        return vel::RunRestoreFromCommandLine(vel::Utf8ToUtf16(argv[2]));
    }
    std::printf("usage: vellmora /rdi FILE.class\n");
    return 0;
}
