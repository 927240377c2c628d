/*
 * Keeps a desktop entry file in step with the command that starts an executable. Register writes
 * the text made by EntryText, StoredCommand reads its Exec value back through ExecOf, and Check
 * compares that value with `command_line_`. The comparison works on unescaped text, so
 * UnescapeValue has to undo exactly what EscapeValue does, or the program would take its own verb
 * for another's. Nothing read is cached: each Check goes to the file again.
 */
#include "app/shell_verb.h"

#include <system_error>

#include "app/desktop_paths.h"
#include "base/file_io.h"
#include "base/paths.h"
#include "base/plain_text.h"
#include "base/text_convert.h"

namespace vel {

namespace {

constexpr char16_t kCaption[] = u"Vellmora";
constexpr char kEntryFileName[] = "vellmora-edit.desktop";
// EntryText writes this line and ExecOf looks for it, so both must use the same text.
constexpr char kGroup[] = "[Desktop Entry]";

// The executable as one quoted argument of an Exec key: inside double quotes the characters
// '"', '`', '$' and '\' take a backslash, and a literal '%' is written "%%" so that it is not
// taken for a field code.
std::string CommandLineFor(const std::filesystem::path& executable) {
    std::string quoted = "\"";
    for (char c : executable.string()) {
        // The path /opt/a$b/50% becomes "/opt/a\$b/50%%" %f, with the quotes as part of the text.
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        quoted += c == '%' ? std::string("%%") : std::string(1, c);
    }
    return quoted + "\" %f";
}

// The escapes of a desktop entry's string values.
std::string EscapeValue(std::string_view text) {
    // This comes on top of the quoting by CommandLineFor: its \$ stands in the file as \\$. A line
    // break in the path must be escaped too, or it would end the Exec line early.
    std::string escaped;
    for (char c : text) {
        switch (c) {
            case '\\': escaped += "\\\\"; break;
            case '\n': escaped += "\\n"; break;
            case '\r': escaped += "\\r"; break;
            case '\t': escaped += "\\t"; break;
            default: escaped += c;
        }
    }
    return escaped;
}

std::string UnescapeValue(std::string_view text) {
    std::string plain;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A backslash at the very end has nothing to escape and is kept.
        if (text[i] != '\\' || i + 1 == text.size()) {
            plain += text[i];
            continue;
        }
        // The increment consumes the escaped character as well. Without it the second backslash of
        // \\n would start an escape of its own and give a line break, not a backslash and an n.
        switch (char next = text[++i]) {
            // EscapeValue leaves blanks as they are, but an entry written by another program may
            // use this form.
            case 's': plain += ' '; break;
            case 'n': plain += '\n'; break;
            case 'r': plain += '\r'; break;
            case 't': plain += '\t'; break;
            case '\\': plain += '\\'; break;
            // An unknown escape keeps its backslash, so \$ stays \$.
            default: plain += '\\', plain += next;
        }
    }
    return plain;
}

// The Exec value of the [Desktop Entry] group, unescaped; none when there is none.
std::optional<std::string> ExecOf(std::string_view entry) {
    // Keys before the first group header or in another group are passed over, so an Exec there is
    // not taken for the verb's command.
    bool in_group = false;
    for (std::string_view line : SplitLines(entry)) {
        if (line.starts_with('[')) {
            in_group = line == kGroup;
            continue;
        }
        auto equals = line.find('=');
        if (in_group && equals != std::string_view::npos && TrimBlanks(line.substr(0, equals)) == "Exec") {
            // Blanks are trimmed before unescaping, so one written as \s at either end survives.
            // The first Exec of the group wins.
            return UnescapeValue(TrimBlanks(line.substr(equals + 1)));
        }
    }
    return std::nullopt;
}

// The command is the one part that varies, and the one ExecOf reads back.
std::string EntryText(const std::string& command_line) {
    return std::string(kGroup) +
           "\n"
           "Type=Application\n"
           "Name=Edit with Vellmora\n"
           "MimeType=application/x-java;\n"
           "Exec=" + EscapeValue(command_line) + "\n"
           "Icon=vellmora\n"
           "NoDisplay=true\n"
           "Terminal=false\n";
}

std::u16string WidePath(const std::filesystem::path& path) { return Utf8ToUtf16(path.string()); }

}  // namespace

// An unknown executable must give an empty command and not a pair of quotes with %f, since Check
// and Register test for emptiness.
ShellVerb::ShellVerb(UserInteraction& ui, std::filesystem::path entry_file, const std::filesystem::path& executable)
    : ui_(ui), entry_file_(std::move(entry_file)), command_line_(executable.empty() ? "" : CommandLineFor(executable)) {}

ShellVerb ShellVerb::ForThisProgram(UserInteraction& ui) {
    auto data_home = XdgDataHome();
    // An empty path stands for an unknown folder; StoredCommand, Register and Unregister each test
    // for it.
    auto entry = data_home ? *data_home / "applications" / kEntryFileName : std::filesystem::path();
    return ShellVerb(ui, entry, ExecutablePath().value_or(std::filesystem::path()));
}

std::optional<std::string> ShellVerb::StoredCommand() const {
    if (entry_file_.empty()) return std::nullopt;
    auto bytes = ReadWholeFile(WidePath(entry_file_), nullptr);
    if (!bytes) return std::nullopt;
    return ExecOf(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
}

ShellVerbState ShellVerb::Check(OwnerWindow owner, bool ask) {
    auto stored = StoredCommand();
    if (!stored) return ShellVerbState::kNone;
    // Without the emptiness test, an entry with an empty Exec value would match an unknown
    // executable.
    if (!command_line_.empty() && *stored == command_line_) return ShellVerbState::kThisProgram;
    if (!ask) return ShellVerbState::kOtherProgram;
    std::u16string question = u"Vellmora shell extension is already registered for the different executable:\n" +
                              Utf8ToUtf16(*stored) + u"\n\nWould you like to update it to: ?\n" +
                              Utf8ToUtf16(command_line_);
    if (ui_.ShowMessage(owner, kCaption, question, MessageIcon::kQuestion, MessageButtons::kYesNo) !=
        MessageAnswer::kYes) {
        return ShellVerbState::kOtherProgram;
    }
    // Register shows its own message on failure. The old entry then still stands, hence
    // kOtherProgram.
    return Register(owner, false) ? ShellVerbState::kThisProgram : ShellVerbState::kOtherProgram;
}

bool ShellVerb::Register(OwnerWindow owner, bool quiet) {
    bool ok = !entry_file_.empty() && !command_line_.empty();
    if (ok) {
        std::error_code error;
        // A folder that already exists is no error; a real failure sets `error` and the write
        // below is skipped.
        std::filesystem::create_directories(entry_file_.parent_path(), error);
        std::string text = EntryText(command_line_);
        // The entry is replaced whole or not at all, so a failure leaves no half-written verb.
        ok = !error && ReplaceFileContents(WidePath(entry_file_),
                                           {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}, nullptr);
    }
    if (!ok) {
        ui_.ShowMessage(owner, u"Error", u"Cannot register shell extension.", MessageIcon::kError, MessageButtons::kOk);
    } else if (!quiet) {
        ui_.ShowMessage(owner, kCaption, u"Shell extension registered successfully.", MessageIcon::kInformation,
                        MessageButtons::kOk);
    }
    return ok;
}

// Deletes the entry whichever program it starts, so a caller that must spare another program's
// verb calls Check first.
bool ShellVerb::Unregister(OwnerWindow owner, bool quiet) {
    if (entry_file_.empty()) return false;  // no folder to look in: nothing to do
    std::error_code error;
    // remove returns false without an error when the file is missing, so that case is reported as
    // a failure too.
    bool ok = std::filesystem::remove(entry_file_, error) && !error;
    if (!ok) {
        ui_.ShowMessage(owner, u"Error", u"Cannot unregister shell extension.", MessageIcon::kError,
                        MessageButtons::kOk);
    } else if (!quiet) {
        ui_.ShowMessage(owner, kCaption, u"Shell extension successfully unregistered.", MessageIcon::kInformation,
                        MessageButtons::kOk);
    }
    return ok;
}

}  // namespace vel
