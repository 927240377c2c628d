// `vellmora /rdi` on real classes compiled without debug information: the JDK's own tools must
// then see one line table and one variable table per method, run the program unchanged, and step
// through the generated listing in the debugger.

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>

#include "java_build.h"

namespace vel {
namespace {

namespace fs = std::filesystem;

const std::string kVellmora = std::string(VELLMORA_PROGRAM_DIR) + "/vellmora";

std::string WideSlotsMethod() {
    // 140 long locals: the later ones live in slots above 255 and need wide loads and stores.
    std::ostringstream java;
    java << "    static long wideSlots(long seed) {\n";
    for (int i = 0; i < 140; ++i) java << "        long v" << i << " = seed + " << i << ";\n";
    java << "        v139 += v0; v138 *= 2;\n        return v139 + v138 + v1;\n    }\n";
    return java.str();
}

std::map<std::string, std::string> Program() {
    return {
        {"app/Main.java", R"(package app;
public class Main {
    interface Op { long apply(long x); }
    static class Twice implements Op { public long apply(long x) { return x * 2; } }
    class Counter { int n; void hit() { n++; } }
    static int reuse(int n) {
        { int a = n * 2; n += a; }
        { String s = "x" + n; n += s.length(); }
        { int b = n + 1; n += b; }
        return n;
    }
    static double mean(double[] values) {
        double sum = 0;
        for (double v : values) sum += v;
        return values.length == 0 ? 0 : sum / values.length;
    }
    static int compute(int limit) {
        int total = 0;
        for (int i = 0; i < limit; i++) {
            try {
                if (i % 3 == 0) throw new IllegalStateException("three " + i);
                total += i;
            } catch (IllegalStateException e) {
                total -= e.getMessage().length();
            } finally {
                total++;
            }
        }
        return total;
    }
)" + WideSlotsMethod() + R"(
    public static void main(String[] args) {
        Main m = new Main();
        Counter c = m.new Counter();
        for (int i = 0; i < 5; i++) c.hit();
        Op op = new Twice();
        System.out.println("compute " + compute(10));
        System.out.println("reuse " + reuse(7));
        System.out.println("mean " + mean(new double[] {1.5, 2.5, 4.0}));
        System.out.println("wide " + wideSlots(3));
        System.out.println("op " + op.apply(21) + " counter " + c.n + " " + util.Text.shout("done"));
    }
})"},
        {"util/Text.java", R"(package util;
public final class Text {
    private Text() {}
    public static String shout(String s) {
        StringBuilder b = new StringBuilder();
        for (char ch : s.toCharArray()) b.append(Character.toUpperCase(ch));
        return b.append('!').toString();
    }
})"},
    };
}

std::vector<std::string> ReadLines(const fs::path& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// A program driven through its standard input, waiting for text in its output.
class Interactive {
public:
    explicit Interactive(const std::vector<std::string>& argv) {
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            dup2(out[1], 2);
            close(in[1]);
            close(out[0]);
            std::vector<char*> args;
            for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            execvp(args[0], args.data());
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        to_ = in[1];
        from_ = out[0];
    }
    ~Interactive() {
        if (to_ >= 0) close(to_);
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (from_ >= 0) close(from_);
    }
    void Send(const std::string& line) {
        std::string text = line + "\n";
        [[maybe_unused]] auto n = write(to_, text.data(), text.size());
    }
    // Reads until the output since `from` matches `pattern`; false after 60 seconds.
    bool WaitFor(const std::regex& pattern, std::size_t from = 0) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!std::regex_search(output_.substr(std::min(from, output_.size())), pattern)) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            pollfd p{from_, POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
            char buffer[4096];
            ssize_t n = read(from_, buffer, sizeof buffer);
            if (n <= 0) return false;
            output_.append(buffer, static_cast<std::size_t>(n));
        }
        return true;
    }
    const std::string& output() const { return output_; }

private:
    pid_t pid_ = -1;
    int to_ = -1, from_ = -1;
    std::string output_;
};

class RestoreCommand : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!test::JdkTool("javac")) return;
        dir_ = new test::TempDir;
        auto build = test::CompileJava(dir_->path(), Program(), {"--release", "8", "-g:none"});
        ASSERT_TRUE(build.ok) << build.error;
        classes_ = new std::vector<fs::path>(build.classes);
        auto java = test::RunCommand({*test::JdkTool("java"), "-cp", Classes().string(), "app.Main"});
        before_ = new std::string(java.output);
        for (const auto& c : *classes_) {
            auto run = test::RunCommand({kVellmora, "/rdi", c.string()});
            results_.push_back(run);
        }
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    void SetUp() override {
        VEL_REQUIRE_JDK();
        ASSERT_TRUE(classes_ && classes_->size() >= 5);
    }
    static fs::path Classes() { return dir_->path() / "classes"; }

    static inline test::TempDir* dir_ = nullptr;
    static inline std::vector<fs::path>* classes_ = nullptr;
    static inline std::string* before_ = nullptr;
    static inline std::vector<test::CommandResult> results_;
};

TEST_F(RestoreCommand, ReportsSuccessForEveryClass) {
    for (std::size_t i = 0; i < classes_->size(); ++i) {
        const auto& run = results_[i];
        EXPECT_EQ(run.exit_code, 0) << run.output;
        // Console lines are cut to the console's width (80 when the output is a pipe).
        EXPECT_EQ(run.output.rfind("Restoring Debug Info for: /", 0), 0u) << run.output;
        EXPECT_TRUE(run.output.ends_with("Debug Info restored successfully.\n")) << run.output;
        fs::path vel = (*classes_)[i];
        EXPECT_TRUE(fs::exists(vel.replace_extension(".vel")));
    }
}

TEST(RestoreCommandFailure, ALoadFailureGivesItsReasonOnTheNextLine) {
    test::TempDir temp;
    fs::path cut = temp.path() / "Cut.class";
    test::WriteBytes(cut, {0xCA, 0xFE, 0xBA, 0xBE, 0x00, 0x00, 0x00, 0x34, 0x00, 0x02, 0x01, 0x00, 0x09});
    const struct {
        fs::path path;
        const char* reason;
    } cases[] = {
        {cut, "The file ends too early: the item at offset 10 runs past its end."},
        {temp.path() / "Missing.class", "The file cannot be opened: No such file or directory."},
    };
    for (const auto& c : cases) {
        auto run = test::RunCommand({kVellmora, "/rdi", c.path.string()});
        EXPECT_TRUE(run.output.ends_with(std::string("\n") + c.reason + "\n")) << run.output;
        std::size_t cant_load = run.output.find("Can't load requested file: ");
        ASSERT_NE(cant_load, std::string::npos) << run.output;
        EXPECT_EQ(run.output.find('\n', cant_load) + 1, run.output.size() - std::strlen(c.reason) - 1) << run.output;
    }
}

TEST_F(RestoreCommand, JavapSeesOneTableOfEachKindAndLinesNameTheirInstructions) {
    std::size_t total_codes = 0;
    for (const auto& c : *classes_) {
        auto javap = test::RunCommand({*test::JdkTool("javap"), "-l", "-c", "-p", c.string()});
        ASSERT_EQ(javap.exit_code, 0) << javap.output;
        fs::path vel = c;
        vel.replace_extension(".vel");
        EXPECT_NE(javap.output.find("Compiled from \"" + vel.filename().string() + "\""), std::string::npos);
        auto lines = ReadLines(vel);
        // Split javap's text into methods at the "Code:" lines.
        std::size_t codes = 0, line_tables = 0, variable_tables = 0, checked = 0;
        std::istringstream text(javap.output);
        std::regex line_entry(R"(^\s*line (\d+): (\d+)$)");
        for (std::string line; std::getline(text, line);) {
            codes += line == "    Code:";
            line_tables += line == "    LineNumberTable:";
            variable_tables += line == "    LocalVariableTable:";
            std::smatch m;
            if (!std::regex_match(line, m, line_entry)) continue;
            std::size_t number = std::stoul(m[1]);
            ASSERT_LE(number, lines.size()) << c;
            char address[16];
            std::snprintf(address, sizeof address, "%08X: ", static_cast<unsigned>(std::stoul(m[2])));
            EXPECT_EQ(lines[number - 1].substr(0, 10), address) << c << " line " << number;
            ++checked;
        }
        EXPECT_EQ(line_tables, codes) << c;
        EXPECT_EQ(variable_tables, codes) << c;
        EXPECT_GE(checked, codes) << c;
        total_codes += codes;
    }
    EXPECT_EQ(total_codes, 12u);  // every method with code of the program
}

TEST_F(RestoreCommand, TheProgramRunsUnchangedWithTheVerifier) {
    auto java = test::RunCommand({*test::JdkTool("java"), "-Xverify:all", "-cp", Classes().string(), "app.Main"});
    EXPECT_EQ(java.exit_code, 0) << java.output;
    EXPECT_EQ(java.output, *before_);
    EXPECT_NE(before_->find("compute "), std::string::npos);
}

TEST_F(RestoreCommand, TheDebuggerStepsThroughTheListing) {
    auto jdb = test::JdkTool("jdb");
    if (!jdb) GTEST_SKIP() << "no jdb on this machine";
    Interactive session({*jdb, "-sourcepath", Classes().string(), "-classpath", Classes().string(), "app.Main"});
    ASSERT_TRUE(session.WaitFor(std::regex(R"(> )"))) << session.output();
    session.Send("stop in app.Main.compute");
    ASSERT_TRUE(session.WaitFor(std::regex("Deferring breakpoint|Set breakpoint"))) << session.output();
    std::size_t mark = session.output().size();
    session.Send("run");
    ASSERT_TRUE(session.WaitFor(std::regex(R"(Breakpoint hit: .*app\.Main\.compute\(\), line=\d+)"), mark))
        << session.output();
    mark = session.output().size();
    session.Send("next");
    ASSERT_TRUE(session.WaitFor(std::regex(R"(Step completed: .*line=(\d+))"), mark)) << session.output();
    std::smatch m;
    std::string after = session.output().substr(mark);
    ASSERT_TRUE(std::regex_search(after, m, std::regex(R"(line=(\d+))")));
    std::size_t line = std::stoul(m[1]);
    mark = session.output().size();
    session.Send("list");
    // The current line is marked "=>" and shows the listing's instruction line.
    ASSERT_TRUE(session.WaitFor(std::regex(std::to_string(line) + R"( => +0000000[0-9A-F]: )"), mark)) << session.output();
    auto lines = ReadLines(Classes() / "app" / "Main.vel");
    ASSERT_LE(line, lines.size());
    EXPECT_NE(session.output().find(lines[line - 1].substr(0, 10), mark), std::string::npos);
    // The parameter has its generated name.
    session.Send("print local_00");
    ASSERT_TRUE(session.WaitFor(std::regex(R"(local_00 = 10)"), mark)) << session.output();
    session.Send("cont");
    session.Send("quit");
}

}  // namespace
}  // namespace vel
