// classtool: developer commands over the class-file core, for checking it against real classes.

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "commands.h"

namespace {

// Goes to standard error so that it never mixes with results on standard output. The adjacent
// literals join into one printf format string without arguments, so a percent sign added to the
// text must be written twice.
void PrintUsage() {
    std::fprintf(stderr,
                 "usage: classtool roundtrip PATH...\n"
                 "       classtool dump FILE...\n"
                 "       classtool refs FILE INDEX\n"
                 "       classtool verify [--classpath PATHS] PATH...\n"
                 "  roundtrip  load every .class file given or found below the given folders and every\n"
                 "             class entry of the given archives (jar, zip, war, ear, jmod), write it\n"
                 "             back to memory and report the classes that fail to load or change\n"
                 "  dump       print every constant pool row, the class header, each field and method\n"
                 "             with its declaration and the lines of every attribute (UTF-8), for the\n"
                 "             same classes as roundtrip\n"
                 "  refs       print \"References (N)\" and one line for each place of the class that\n"
                 "             uses the constant pool entry INDEX (decimal), as the references list\n"
                 "             shows them (UTF-8)\n"
                 "  verify     check every method of the same classes as the JVM's verifier does before it\n"
                 "             links a class, against the classes given, the class path PATHS (jars, zips,\n"
                 "             folders and dir/* for every jar of dir, separated by ':') and the JDK's own\n"
                 "             classes (JAVA_HOME, else the javac or java on PATH); print one line per\n"
                 "             method the JVM would refuse (\"com/x/Y.run()V offset 9: reason\") or whose\n"
                 "             check needs a class none of them has (\"...: unknown: reason\"), then\n"
                 "             \"N passed, N failed, N unknown\", counting classes: a class fails when it\n"
                 "             cannot be loaded or a method is refused, is unknown when a method is, and\n"
                 "             passes otherwise; exit code 1 when one failed\n"
                 "  A PATH may name one class of an archive as app.jar!com/x/Y.class.\n");
}

}  // namespace

// Picks the command by exact, case-sensitive name and returns its result as the exit code. For
// "classtool refs A.class 7" the command is "refs" and it receives {"A.class", "7"}. Exit code 2
// stands for wrong usage, here as in the commands themselves.
int main(int argc, char** argv) {
    // This check has to come before argv is used: with argc 1, argv[1] is the null terminator,
    // from which no string can be built, and argv + 2 would lie beyond argv + argc.
    if (argc < 2) {
        PrintUsage();
        return 2;
    }
    std::string command = argv[1];
    std::vector<std::string> args(argv + 2, argv + argc);
    if (command == "roundtrip") return vel::classtool::RunRoundTrip(args);
    if (command == "dump") return vel::classtool::RunDump(args);
    if (command == "refs") return vel::classtool::RunRefs(args);
    if (command == "verify") return vel::classtool::RunVerify(args);
    // An unknown name ends here, and so does a request such as "--help".
    PrintUsage();
    return 2;
}
