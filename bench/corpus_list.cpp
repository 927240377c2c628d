// Prints the path of every .class file below the given folder that the model loads, one a line,
// sorted: bench/compare.sh gives every program it compares the same files this way.
//
//   corpus_list FOLDER

#include <cstdio>

#include "jdk_corpus.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: corpus_list FOLDER\n");
        return 2;
    }
    vel::JdkCorpus corpus(argv[1]);
    if (!corpus.error().empty()) {
        std::fprintf(stderr, "corpus_list: %s\n", corpus.error().c_str());
        return 1;
    }
    for (const auto& klass : corpus.classes()) std::printf("%s\n", klass.path.c_str());
    return 0;
}
