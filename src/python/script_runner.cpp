#include "python/script_runner.h"

#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>

#include "base/file_io.h"
#include "base/paths.h"
#include "base/text_convert.h"

namespace vel {

namespace {

constexpr char kPythonPathVariable[] = "PYTHONPATH";

bool HasPathEntry(std::string_view search_path, std::string_view entry) {
    while (true) {
        std::size_t colon = search_path.find(':');
        if (search_path.substr(0, colon) == entry) return true;
        if (colon == std::string_view::npos) return false;
        search_path.remove_prefix(colon + 1);
    }
}

// The report of a failed run, as the text window shows it:
//   ------------------
//   <bridge's message>
//   ------------------
//
//   <Python traceback>
std::string FailureReport(std::string_view message, std::string_view python_error) {
    std::string hyphens(message.size(), '-');
    std::string report;
    report.reserve(2 * hyphens.size() + message.size() + python_error.size() + 4);
    report.append(hyphens).append("\n").append(message).append("\n").append(hyphens).append("\n\n");
    report.append(python_error);
    return report;
}

// Shows why the bridge refused the script: the bridge's message with the Python error below it,
// or the message alone when the Python error cannot be had.
void ReportScriptFailure(const BridgeEntryPoints& bridge, UserInteraction& interaction, OwnerWindow owner,
                         const char16_t* message) {
    char* python_error = nullptr;
    if (!bridge.get_error(&python_error)) {
        interaction.ShowMessage(owner, u"Error", message, MessageIcon::kError, MessageButtons::kOk);
        return;
    }
    if (auto narrow_message = Utf16ToUtf8(message)) {
        interaction.ShowTextReport(owner, u"", Utf8ToUtf16(FailureReport(*narrow_message, python_error)));
    }
    bridge.free_buffer(python_error);
}

void ReportResultTooLong(UserInteraction& interaction, OwnerWindow owner, std::size_t length) {
    std::u16string text = u"The script returned " + AsciiToUtf16(std::to_string(length)) +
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
    if (HasPathEntry(current, *path)) return true;
    std::string value = std::string(current) + ':' + *path;
    return setenv(kPythonPathVariable, value.c_str(), 1) == 0;
}

std::optional<std::string> LoadScriptFile(UserInteraction& interaction, CLogger* logger, OwnerWindow owner) {
    FileDialogOptions options;
    options.filters = {{u"Python .py files", u"*.py"}, {u"All files", u"*.*"}};
    options.must_exist = true;
    auto path = interaction.ChooseOpenFile(owner, options);
    if (!path) return std::nullopt;
    auto bytes = ReadWholeFile(*path, logger);
    if (!bytes) return std::nullopt;
    return std::string(bytes->begin(), bytes->end());
}

std::unique_ptr<CONSTANT_Utf8_info> DecryptUtf8Entry(const PythonBridge& bridge, UserInteraction& interaction,
                                                     CLogger* logger, OwnerWindow owner,
                                                     const CONSTANT_Utf8_info& entry, std::string& script) {
    // CR LF line ends become LF; a lone CR anywhere goes too.
    std::erase(script, '\r');
    const auto& entry_points = bridge.entry_points();
    if (!entry_points) return nullptr;

    const std::vector<std::uint8_t>& input = entry.Bytes();  // the string and its terminating zero
    std::int32_t output_length = 0;
    const char16_t* message = nullptr;
    std::uint8_t* output =
        entry_points->decrypt_buffer(script.c_str(), kScriptFunctionName, input.data(),
                                     static_cast<std::uint32_t>(input.size()), &output_length, &message);
    if (message || !output) {
        ReportScriptFailure(*entry_points, interaction, owner, message ? message : u"");
        return nullptr;
    }
    // The output goes back to the bridge's heap on every way out.
    auto give_back = [free_buffer = entry_points->free_buffer](std::uint8_t* buffer) { free_buffer(buffer); };
    std::unique_ptr<std::uint8_t, decltype(give_back)> owned_output(output, give_back);
    std::span<const std::uint8_t> result(output, output_length > 0 ? static_cast<std::size_t>(output_length) : 0);
    // A longer string could not be written back into a class file.
    if (result.size() > kMaxUtf8Bytes) {
        ReportResultTooLong(interaction, owner, result.size());
        return nullptr;
    }
    return std::make_unique<CONSTANT_Utf8_info>(logger, result);
}

}  // namespace vel
