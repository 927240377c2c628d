/*
 * Strips one leading carriage return, then all trailing breaks, then blanks the inner ones:
 * "\rA\nB\r\n" gives "A B" with replaces_last set.
 */
#include "base/log_lines.h"

namespace vel {

LogListLine LogListLineOf(std::string_view message) {
    LogListLine line;
    line.replaces_last = message.starts_with('\r');
    if (line.replaces_last) message.remove_prefix(1);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) message.remove_suffix(1);
    line.text.assign(message);
    for (char& c : line.text) {
        if (c == '\n' || c == '\r') c = ' ';
    }
    return line;
}

}  // namespace vel
