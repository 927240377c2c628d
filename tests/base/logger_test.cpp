#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>

#include "base/logger.h"

namespace vel {
namespace {

// Captures what a CLogConsole writes.
class ConsoleCapture {
public:
    ConsoleCapture() : file_(std::tmpfile()) {}
    ~ConsoleCapture() { std::fclose(file_); }
    std::FILE* file() { return file_; }
    std::string text() {
        std::fflush(file_);
        std::rewind(file_);
        std::string out;
        for (int c; (c = std::fgetc(file_)) != EOF;) out += static_cast<char>(c);
        return out;
    }

private:
    std::FILE* file_;
};

TEST(CLogConsole, CutsLongLinesKeepingTheFinalNewline) {
    ConsoleCapture capture;
    CLogConsole console(capture.file(), 80);
    std::string message(99, 'x');
    console.Log(1, "%s\n", message.c_str());
    EXPECT_EQ(capture.text(), std::string(78, 'x') + "\n");
}

TEST(CLogConsole, ProgressLineErasesTheRestOfALongerLine) {
    ConsoleCapture capture;
    CLogConsole console(capture.file(), 20);
    console.Log(1, "\rlong progress text");
    console.Log(1, "\rshort");
    // Each progress line is padded to W - 1 columns, so no trace of the longer one remains on a
    // console.
    EXPECT_EQ(capture.text(), "\rlong progress text" + std::string(1, ' ') + "\rshort" + std::string(14, ' '));
}

TEST(CLogConsole, ShowsBothLevelsAndFormatsLongMessagesWhole) {
    ConsoleCapture capture;
    CLogConsole console(capture.file(), 20000);
    EXPECT_EQ(console.level(), 100);
    console.Log(5, "trace %d\n", 5);
    // Past any fixed buffer: the end and the line feed stay.
    for (std::size_t length : {511u, 512u, 600u, 10000u}) {
        std::string huge(length, 'y');
        console.Log(1, "%s|%d\n", huge.c_str(), 7);
    }
    EXPECT_EQ(capture.text(), "trace 5\n" + std::string(511, 'y') + "|7\n" + std::string(512, 'y') + "|7\n" +
                                  std::string(600, 'y') + "|7\n" + std::string(10000, 'y') + "|7\n");
}

// Failures go to the error stream, whole even on a terminal; an open progress line is ended first
// so that the error does not stand at its end.
TEST(CLogConsole, ErrorsGoToTheErrorStreamWhole) {
    for (std::optional<int> width : {std::optional<int>(), std::optional<int>(20)}) {
        ConsoleCapture out, errors;
        CLogConsole console(out.file(), width, errors.file());
        std::string path = "/" + std::string(300, 'p') + "/A.class";
        console.Log(1, "Restoring\n");
        console.Log(1, "\rstep");
        console.Error("Can't save output class file %s: %s.\n", path.c_str(), "Permission denied");
        console.Log(1, "done\n");
        EXPECT_EQ(errors.text(), "Can't save output class file " + path + ": Permission denied.\n");
        std::string step = width ? "\rstep" + std::string(15, ' ') : "\rstep";
        EXPECT_EQ(out.text(), "Restoring\n" + step + "\ndone\n");
    }
}

TEST(CLogConsole, APipeOrAFileGetsWholeMessages) {
    ConsoleCapture capture;
    CLogConsole console(capture.file());  // a file, not a terminal
    EXPECT_EQ(console.width(), std::nullopt);
    std::string path = "/" + std::string(300, 'p') + "/A.class";
    console.Log(1, "Can't load requested file: %s\n", path.c_str());
    console.Log(1, "\r  Analysing (1/2): m...");
    console.Log(1, "\r  Analysing (2/2): n...");
    // The carriage returns are kept; nothing pads the progress lines.
    EXPECT_EQ(capture.text(),
              "Can't load requested file: " + path + "\n\r  Analysing (1/2): m...\r  Analysing (2/2): n...");
}

TEST(CLogMemory, LevelFilterAndCarriageReturnReplacement) {
    CLogMemory low(1);
    low.Log(5, "dropped\n");
    low.Log(1, "kept\n");
    EXPECT_EQ(low.text(), "kept\n");

    CLogMemory log;
    log.Error("error %d\n", 1);
    log.Log(1, "first\n");
    log.Log(1, "step 1");
    log.Log(1, "\rstep 2");
    EXPECT_EQ(log.text(), "error 1\nfirst\nstep 2");
}

}  // namespace
}  // namespace vel
