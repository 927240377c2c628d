// Entry point of the vellmora program.

#include <cstdio>

int main(int argc, char** argv) {
    (void)argv;
    if (argc < 2) {
        std::printf("usage: vellmora [FILE.class] | vellmora /rdi FILE.class\n");
        return 0;
    }
    std::printf("usage: vellmora [FILE.class] | vellmora /rdi FILE.class\n");
    return 0;
}
