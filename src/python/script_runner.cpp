/*
 * Carries a decryption script from the file the user picks to a new Utf8 constant, with the bridge
 * doing the Python work. RunDecryptScript shows nothing itself: it fills either the output or the
 * failure fields of a ScriptOutcome, copying what it needs out of the bridge's buffers before
 * freeing them. DecryptedEntry then turns that outcome into a constant or into a message for the
 * user. AddScriptsToPythonPath stands apart from this path, as it changes the environment of the
 * whole process.
 */
#include "python/script_runner.h"

#include <cstdint>
#include <cstdlib>

#include "base/file_io.h"
#include "base/paths.h"
#include "base/text_convert.h"

namespace vel {

namespace {

constexpr char kPythonPathVariable[] = "PYTHONPATH";

// Compares whole entries, so "/opt/a" is not found in "/opt/ab:/b". With no colon left, substr
// takes the entire rest, so the last entry is compared before the loop gives up.
bool HasPathEntry(std::string_view search_path, std::string_view entry) {
    while (true) {
        std::size_t colon = search_path.find(':');
        if (search_path.substr(0, colon) == entry) return true;
        if (colon == std::string_view::npos) return false;
        search_path.remove_prefix(colon + 1);
    }
}

void ReportResultTooLong(UserInteraction& interaction, OwnerWindow owner, std::u16string_view script_name,
                         std::size_t length) {
    std::u16string text = u"The script " + std::u16string(script_name) + u" returned " + AsciiToUtf16(std::to_string(length)) +
                          u" bytes, but a Utf8 constant can hold at most " +
                          AsciiToUtf16(std::to_string(kMaxUtf8Bytes)) + u" bytes. The result is discarded.";
    interaction.ShowMessage(owner, u"Error", text, MessageIcon::kError, MessageButtons::kOk);
}

}  // namespace

bool AddScriptsToPythonPath(const std::u16string& directory) {
    auto path = NativePath(directory);
    if (!path || path->empty() || path->find(':') != std::string::npos) return false;
    const char* current = std::getenv(kPythonPathVariable);
    // An empty entry would put the current directory on the search path, so an empty value is
    // treated as unset.
    if (!current || !*current) return setenv(kPythonPathVariable, path->c_str(), 1) == 0;
    // The match is by exact text: "/x/scripts" and "/x/scripts/" count as different entries.
    if (HasPathEntry(current, *path)) return true;
    // The new value is built in a string of its own because `current` points into the environment
    // that setenv is about to change.
    std::string value = std::string(current) + ':' + *path;
    return setenv(kPythonPathVariable, value.c_str(), 1) == 0;
}

std::optional<ScriptFile> LoadScriptFile(UserInteraction& interaction, CLogger* logger, OwnerWindow owner,
                                         const std::u16string& directory) {
    FileDialogOptions options;
    options.filters = {{u"Python .py files", u"*.py"}, {u"All files", u"*.*"}};
    options.must_exist = true;
    options.initial_directory = directory;
    auto path = interaction.ChooseOpenFile(owner, options);
    if (!path) return std::nullopt;
    auto bytes = ReadWholeFile(*path, logger);
    if (!bytes) return std::nullopt;
    return ScriptFile{*path, std::string(bytes->begin(), bytes->end())};
}

ScriptOutcome RunDecryptScript(const BridgeEntryPoints& bridge, std::string& script,
                               std::span<const std::uint8_t> input) {
    // CR LF line ends become LF; a lone CR anywhere goes too.
    std::erase(script, '\r');
    ScriptOutcome outcome;
    std::int32_t output_length = 0;
    const char16_t* message = nullptr;
    std::uint8_t* output = bridge.decrypt_buffer(script.c_str(), kScriptFunctionName, input.data(),
                                                 static_cast<std::uint32_t>(input.size()), &output_length, &message);
    // A message means failure even when a buffer came with it, and that buffer is still freed
    // below. An empty result succeeds only as a non-null buffer of length 0.
    if (message || !output) {
        outcome.message = message ? message : u"";
        char* python_error = nullptr;
        if (bridge.get_error(&python_error)) {
            // A report that was fetched but is null becomes an empty string, which
            // ReportScriptFailure treats differently from no report at all.
            outcome.python_error = python_error ? python_error : "";
            bridge.free_buffer(python_error);
        }
        bridge.free_buffer(output);
        return outcome;
    }
    // A negative length counts as 0; cast directly, -1 would become a huge size and the copy would
    // run past the buffer.
    const std::size_t length = output_length > 0 ? static_cast<std::size_t>(output_length) : 0;
    outcome.output.emplace(output, output + length);
    bridge.free_buffer(output);
    return outcome;
}

// For "Traceback:\nValueError: bad key\n" the final line break is cut first, otherwise the last
// line would be empty; the text after the remaining break is "ValueError: bad key".
std::string PythonExceptionText(std::string_view python_error) {
    while (!python_error.empty() && (python_error.back() == '\n' || python_error.back() == '\r')) {
        python_error.remove_suffix(1);
    }
    const std::size_t line_start = python_error.rfind('\n');
    return std::string(line_start == std::string_view::npos ? python_error : python_error.substr(line_start + 1));
}

void ReportScriptFailure(UserInteraction& interaction, OwnerWindow owner, std::u16string_view script_name,
                         const ScriptOutcome& outcome) {
    const std::string exception = outcome.python_error ? PythonExceptionText(*outcome.python_error) : "";
    std::u16string text = u"The script " + std::u16string(script_name) + u" failed:\n";
    text += exception.empty() ? outcome.message : Utf8ToUtf16(exception);
    if (!outcome.python_error) {
        interaction.ShowMessage(owner, u"Python error", text, MessageIcon::kError, MessageButtons::kOk);
        return;
    }
    if (!outcome.python_error->empty()) text += u"\n\n" + Utf8ToUtf16(*outcome.python_error);
    interaction.ShowTextReport(owner, u"Python error", text);
}

std::unique_ptr<CONSTANT_Utf8_info> DecryptedEntry(const ScriptOutcome& outcome, UserInteraction& interaction,
                                                   CLogger* logger, OwnerWindow owner,
                                                   std::u16string_view script_name) {
    // Tests whether there is an output, not whether it has bytes: an empty result goes on to
    // become an empty constant.
    if (!outcome.output) {
        ReportScriptFailure(interaction, owner, script_name, outcome);
        return nullptr;
    }
    // A longer string could not be written back into a class file.
    if (outcome.output->size() > kMaxUtf8Bytes) {
        ReportResultTooLong(interaction, owner, script_name, outcome.output->size());
        return nullptr;
    }
    return std::make_unique<CONSTANT_Utf8_info>(logger, std::span<const std::uint8_t>(*outcome.output));
}

}  // namespace vel
