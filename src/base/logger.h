#pragma once
// Loggers. Level 1 carries failures and the main progress of long operations, level 5 the detailed
// trace of reading. A logger shows a message only when the message's level is at most its own. A
// message that begins with "\r" replaces the last line shown instead of adding one. Error gives a
// failure the user must see: shown like a level-1 message, but a console writes it where errors go.

#include <cstdarg>
#include <cstdio>
#include <optional>
#include <string>

namespace vel {

inline constexpr int kLogFailure = 1;
inline constexpr int kLogTrace = 5;

class CLogger {
public:
    explicit CLogger(int level) : level_(level) {}
    virtual ~CLogger() = default;
    CLogger(const CLogger&) = delete;
    CLogger& operator=(const CLogger&) = delete;

    // printf-style; the format is narrow (8-bit) text.
    void Log(int level, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void LogList(int level, const char* format, std::va_list values) { LogV(level, format, values); }
    // A failure, at level 1.
    void Error(const char* format, ...) __attribute__((format(printf, 2, 3)));

    int level() const { return level_; }
    void set_level(int level) { level_ = level; }

protected:
    virtual void LogV(int level, const char* format, std::va_list values) = 0;
    // Where Error goes; every logger but the console shows errors with the other messages.
    virtual void ErrorV(const char* format, std::va_list values) { LogV(kLogFailure, format, values); }

private:
    int level_;
};

// Drops everything (its level 0 lets no message through).
class CLogDummy final : public CLogger {
public:
    CLogDummy() : CLogger(0) {}

protected:
    void LogV(int, const char*, std::va_list) override {}
};

// Writes to a text stream (standard output by default), errors to another (standard error by
// default). On a terminal each message is cut to the terminal's width, so that progress lines that
// begin with "\r" overwrite one screen line; a pipe or a log file gets every message whole, so
// that no path is lost. Errors are never cut.
class CLogConsole final : public CLogger {
public:
    // The width is the terminal's column count when `out` is a terminal, else none.
    explicit CLogConsole(std::FILE* out = stdout, std::FILE* errors = stderr);
    // `width`: the console width W; none: messages are not cut.
    CLogConsole(std::FILE* out, std::optional<int> width, std::FILE* errors = stderr);

    std::optional<int> width() const { return width_; }

protected:
    void LogV(int level, const char* format, std::va_list values) override;
    void ErrorV(const char* format, std::va_list values) override;

private:
    void Emit(const std::string& text);

    std::FILE* out_;
    std::FILE* errors_;
    std::optional<int> width_;
    int column_ = 0;  // cursor column after the last write, as a console would report it
};

// Collects the shown lines in memory, honouring the "\r" convention; for tests and for callers
// that show the log somewhere else.
class CLogMemory final : public CLogger {
public:
    explicit CLogMemory(int level = 100) : CLogger(level) {}
    const std::string& text() const { return text_; }
    // Every shown message as it was formatted, "\r" included.
    const std::string& raw() const { return raw_; }
    void clear() {
        text_.clear();
        raw_.clear();
    }

protected:
    void LogV(int level, const char* format, std::va_list values) override;

private:
    std::string text_;
    std::string raw_;
};

// Formats a message the way every logger does, whole whatever its length; `values` is left as it
// was given.
std::string FormatLogMessage(const char* format, std::va_list values);

}  // namespace vel
