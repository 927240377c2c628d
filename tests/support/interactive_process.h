#pragma once
// A program (a debugger, for example) driven through its standard input by a test that waits for
// text in its output.

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

namespace vel::test {

class Interactive {
public:
    explicit Interactive(const std::vector<std::string>& argv);
    ~Interactive();
    Interactive(const Interactive&) = delete;
    Interactive& operator=(const Interactive&) = delete;

    void Send(const std::string& line);
    // Reads until the output since `from` matches the regular expression `pattern` (ECMAScript);
    // false after 60 seconds.
    bool WaitFor(const std::string& pattern, std::size_t from = 0);
    const std::string& output() const { return output_; }

private:
    pid_t pid_ = -1;
    int to_ = -1, from_ = -1;
    std::string output_;
};

}  // namespace vel::test
