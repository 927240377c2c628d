/*
 * Runs a child process over two pipes, one feeding its standard input and one carrying its
 * standard output and errors together. WaitFor alone reads from the child, adding to output_,
 * which is never trimmed, so offsets taken from it stay valid.
 */
#include "interactive_process.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <regex>

namespace vel::test {

Interactive::Interactive(const std::vector<std::string>& argv) {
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
        // Reached only when execvp fails; _exit ends the child without running the exit handlers
        // copied from the test process.
        _exit(127);
    }
    close(in[0]);
    // While the parent held this write end, read could not report end of output after the child
    // exits.
    close(out[1]);
    to_ = in[1];
    from_ = out[0];
}

Interactive::~Interactive() {
    if (to_ >= 0) close(to_);
    if (pid_ > 0) {
        // The kill comes first because waitpid would otherwise block on a program that keeps
        // running.
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (from_ >= 0) close(from_);
}

void Interactive::Send(const std::string& line) {
    std::string text = line + "\n";
    [[maybe_unused]] auto n = write(to_, text.data(), text.size());
}

bool Interactive::WaitFor(const std::string& pattern, std::size_t from) {
    const std::regex expression(pattern);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // The search precedes reading, so text that has already arrived matches at once.
    while (!std::regex_search(output_.substr(std::min(from, output_.size())), expression)) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd p{from_, POLLIN, 0};
        // The deadline covers the whole call: after 20 seconds of reading, poll waits at most 40
        // more.
        if (poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
        char buffer[4096];
        ssize_t n = read(from_, buffer, sizeof buffer);
        if (n <= 0) return false;
        output_.append(buffer, static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace vel::test
