#include "base/logger.h"

#include <sys/ioctl.h>
#include <unistd.h>

namespace vel {

void CLogger::Log(int level, const char* format, ...) {
    if (level > level_) return;  // not shown: not even formatted
    std::va_list values;
    va_start(values, format);
    LogV(level, format, values);
    va_end(values);
}

void CLogger::Error(const char* format, ...) {
    if (kLogFailure > level_) return;
    std::va_list values;
    va_start(values, format);
    ErrorV(format, values);
    va_end(values);
}

std::string FormatLogMessage(const char* format, std::va_list values) {
    // Measured first, then formatted into a string of that length: no message loses its end.
    std::va_list measure;
    va_copy(measure, values);
    int n = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (n < 0) return {};
    std::string text(static_cast<std::size_t>(n), '\0');
    std::va_list write;
    va_copy(write, values);
    std::vsnprintf(text.data(), text.size() + 1, format, write);
    va_end(write);
    return text;
}

namespace {

std::optional<int> TerminalWidth(std::FILE* out) {
    int fd = out ? fileno(out) : -1;
    winsize size{};
    if (fd >= 0 && isatty(fd) && ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 1) return size.ws_col;
    return std::nullopt;
}

}  // namespace

CLogConsole::CLogConsole(std::FILE* out, std::FILE* errors) : CLogConsole(out, TerminalWidth(out), errors) {}

CLogConsole::CLogConsole(std::FILE* out, std::optional<int> width, std::FILE* errors)
    : CLogger(100), out_(out), errors_(errors), width_(width) {
    if (width_ && *width_ < 2) width_ = 2;
}

void CLogConsole::LogV(int level, const char* format, std::va_list values) {
    if (!out_ || level > this->level()) return;
    Emit(FormatLogMessage(format, values));
}

void CLogConsole::ErrorV(const char* format, std::va_list values) {
    if (!errors_) return;
    // A progress line left open would carry the error on its end when both streams share a screen.
    if (out_ && column_ != 0) {
        std::fputc('\n', out_);
        std::fflush(out_);
        column_ = 0;
    }
    std::string text = FormatLogMessage(format, values);
    std::fwrite(text.data(), 1, text.size(), errors_);
    std::fflush(errors_);
}

void CLogConsole::Emit(const std::string& full) {
    if (!width_) {
        std::fwrite(full.data(), 1, full.size(), out_);
        std::fflush(out_);
        if (!full.empty()) column_ = full.back() == '\n' ? 0 : 1;
        return;
    }
    const int width = *width_;
    std::string text = full;
    const std::size_t longest = static_cast<std::size_t>(width - 1);
    if (text.size() > longest) {
        // Keep the last character, so that a final newline or carriage return survives the cut.
        text.resize(longest);
        text.back() = full.back();
    }
    std::fwrite(text.data(), 1, text.size(), out_);
    for (char c : text) column_ = (c == '\n' || c == '\r') ? 0 : column_ + 1;
    if (!text.empty() && text.front() == '\r' && column_ < width) {
        // Erase what remains of a longer line that this progress line replaced.
        std::string blank(static_cast<std::size_t>(width - column_ - 1), ' ');
        std::fwrite(blank.data(), 1, blank.size(), out_);
        column_ += static_cast<int>(blank.size());
    }
    std::fflush(out_);
}

void CLogMemory::LogV(int level, const char* format, std::va_list values) {
    if (level > this->level()) return;
    std::string message = FormatLogMessage(format, values);
    raw_ += message;
    if (!message.empty() && message.front() == '\r') {
        // Replace the last line: drop everything after the last line break.
        auto cut = text_.find_last_of('\n');
        text_.erase(cut == std::string::npos ? 0 : cut + 1);
        message.erase(0, 1);
    }
    text_ += message;
}

}  // namespace vel
