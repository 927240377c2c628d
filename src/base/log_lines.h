#pragma once
// How a log shown as a list turns messages into lines: every message is one line, and a message
// that begins with "\r" (a progress line) replaces the last line instead of adding one.

#include <string>
#include <string_view>

namespace vel {

struct LogListLine {
    bool replaces_last = false;
    // The message without its leading carriage return and trailing line feeds; a line break
    // inside it becomes a blank, so a list row never holds more than one line.
    std::string text;
};

LogListLine LogListLineOf(std::string_view message);

}  // namespace vel
