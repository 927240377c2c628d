/*
 * Turns bracketed text records into HelpText values in one pass over the trimmed lines. A line may
 * open a record, set one of its one-line fields or extend its description, and the record is
 * stored only when the next header or the end of the input closes it. The first error stops the
 * pass, and no records are returned then.
 */
#include "jvmspec-pack/help_source.h"

#include <set>

#include "base/plain_text.h"

namespace vel {

namespace {

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

class SourceParser {
public:
    std::optional<std::vector<HelpText>> Parse(std::string_view source, std::string& error) {
        for (std::string_view line : SplitLines(source)) {
            if (!error_.empty()) break;
            ++line_;
            Line(TrimBlanks(line));
        }
        // No header follows the last record, so it has to be closed here or it would be lost.
        if (error_.empty()) FinishRecord();
        if (error_.empty() && records_.empty()) error_ = "no records";
        if (!error_.empty()) {
            error = error_;
            return std::nullopt;
        }
        return std::move(records_);
    }

private:
    void Line(std::string_view line) {
        // Returns before pending_break_ is touched, so a comment inside a paragraph does not split
        // it.
        if (StartsWith(line, "#")) return;
        if (StartsWith(line, "[") && line.size() > 2 && line.back() == ']') return StartRecord(line.substr(1, line.size() - 2));
        if (!open_) {
            if (!line.empty()) Fail("text outside a record");
            return;
        }
        if (StartsWith(line, "Short:")) return SetOnce(current_.short_description, line.substr(6), "Short:");
        if (StartsWith(line, "Stack:")) return SetOnce(current_.operand_stack, line.substr(6), "Stack:");
        BodyLine(line);
    }

    void StartRecord(std::string_view name) {
        FinishRecord();
        if (!error_.empty()) return;
        current_ = HelpText{};
        current_.name = std::string(TrimBlanks(name));
        if (current_.name.empty()) return Fail("empty record name");
        if (!names_.insert(current_.name).second) return Fail("second record named " + current_.name);
        open_ = true;
        start_line_ = line_;
        pending_break_.clear();
    }

    void SetOnce(std::string& field, std::string_view text, const char* label) {
        // An empty value leaves the field empty, so a later line with the same label is still
        // accepted.
        if (!field.empty()) return Fail(std::string("second ") + label + " line");
        field = std::string(TrimBlanks(text));
    }

    // Collects the full description: the separator before the next text depends on what came
    // between (a blank line, a list item, or just a line break inside a paragraph).
    void BodyLine(std::string_view line) {
        std::string& full = current_.full_description;
        if (line.empty()) {
            // Blank lines before the first text add nothing, and several in a row count as one.
            if (!full.empty()) pending_break_ = "\n\n";
            return;
        }
        if (!full.empty()) {
            // A break left by a blank line wins, even before a list item. The lines "a", "- b",
            // "c" give "a", a line break, then "- b c".
            if (pending_break_.empty()) pending_break_ = StartsWith(line, "- ") ? "\n" : " ";
            full += pending_break_;
        }
        full += line;
        pending_break_.clear();
    }

    void FinishRecord() {
        if (!open_) return;
        open_ = false;
        const char* missing = current_.short_description.empty() ? "Short:"
                              : current_.operand_stack.empty()    ? "Stack:"
                              : current_.full_description.empty() ? "full description"
                                                                  : nullptr;
        if (missing) {
            // By now line_ is at the next header or the last line, so the message is pointed back
            // at the record's own header.
            line_ = start_line_;
            return Fail("record " + current_.name + " has no " + missing);
        }
        records_.push_back(std::move(current_));
    }

    void Fail(const std::string& message) {
        if (error_.empty()) error_ = "line " + std::to_string(line_) + ": " + message;
    }

    std::vector<HelpText> records_;
    std::set<std::string> names_;
    HelpText current_;
    bool open_ = false;
    std::size_t line_ = 0;
    std::size_t start_line_ = 0;
    std::string pending_break_;
    std::string error_;
};

}  // namespace

std::optional<std::vector<HelpText>> ParseHelpSource(std::string_view source, std::string& error) {
    return SourceParser().Parse(source, error);
}

}  // namespace vel
