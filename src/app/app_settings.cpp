#include "app/app_settings.h"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <optional>

#include "app/desktop_paths.h"
#include "app/ini_file.h"
#include "base/file_io.h"
#include "base/paths.h"
#include "base/plain_text.h"
#include "base/text_convert.h"

namespace vel {

namespace {

constexpr char kSection[] = "Settings";

// Whether vellmora.ini can be read and replaced in `directory`: the file is replaced through a
// new file in the same folder, so the folder itself must be writable.
bool CanKeepSettingsIn(const std::filesystem::path& directory) {
    if (access(directory.c_str(), W_OK | X_OK) != 0) return false;
    auto file = directory / std::filesystem::path(AppSettings::kIniFileName);
    return access(file.c_str(), F_OK) != 0 || access(file.c_str(), R_OK | W_OK) == 0;
}

// The settings file's path: next to the executable when possible, else in the user's
// configuration folder (made when missing).
std::optional<std::filesystem::path> LocateSettingsFile(const std::u16string& program_directory) {
    auto native = NativePath(program_directory);
    std::filesystem::path file_name(AppSettings::kIniFileName);
    if (native && !native->empty() && CanKeepSettingsIn(*native)) return std::filesystem::path(*native) / file_name;
    auto config = XdgConfigHome();
    if (!config) return std::nullopt;
    auto directory = *config / "vellmora";
    std::error_code error;
    std::filesystem::create_directories(directory, error);
    if (error || !CanKeepSettingsIn(directory)) return std::nullopt;
    return directory / file_name;
}

// A stored integer as the private profile functions read it: blanks, an optional sign and the
// leading decimal digits; a value without digits reads as 0. None when the key is missing or empty.
class SettingsReader {
public:
    explicit SettingsReader(const IniFile& ini) : ini_(ini) {}

    std::optional<int> Integer(std::string_view key) const {
        auto text = ini_.Value(kSection, key);
        if (!text || text->empty()) return std::nullopt;
        long long value = LeadingInteger(*text).value_or(0);
        return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
    }

    // Missing or nonzero reads as true.
    bool TrueUnlessZero(std::string_view key) const { return Integer(key).value_or(1) != 0; }
    // Present and nonzero reads as true.
    bool TrueIfSet(std::string_view key) const { return Integer(key).value_or(0) != 0; }

    // None for a missing or empty value.
    std::optional<std::u16string> Text(std::string_view key) const {
        auto text = ini_.Value(kSection, key);
        if (!text || text->empty()) return std::nullopt;
        return Utf8ToUtf16(*text);
    }

private:
    const IniFile& ini_;
};

std::string RecentFileKey(int slot) { return "file" + std::to_string(slot); }

std::u16string WidePath(const std::filesystem::path& path) { return Utf8ToUtf16(path.string()); }

// The text of a value, or none when it cannot stand on one line of the file.
std::optional<std::string> StorableText(const std::u16string& text) {
    auto utf8 = Utf16ToUtf8(text);
    if (!utf8 || utf8->find_first_of("\r\n") != std::string::npos) return std::nullopt;
    return utf8;
}

std::string Bit(bool value) { return value ? "1" : "0"; }

}  // namespace

FontSpec SystemFixedFont() { return FontSpec{u"Monospace", -13, 400, 0, false}; }

AppSettings::AppSettings() : AppSettings(ProgramDirectory().value_or(std::u16string())) {}

AppSettings::AppSettings(std::u16string program_directory)
    : program_directory_(std::move(program_directory)), python_(program_directory_) {}

void AppSettings::Create(ShellVerb& shell_verb) {
    auto file = LocateSettingsFile(program_directory_);
    if (!file) {
        initialization_failed_ = true;
        return;
    }
    ini_path_ = WidePath(*file);
    if (Load()) return;
    ApplyDefaults(shell_verb);
    if (!Save()) initialization_failed_ = true;
}

bool AppSettings::Load() {
    auto bytes = ReadWholeFile(ini_path_, nullptr);
    if (!bytes) return false;
    IniFile ini = IniFile::Parse(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    SettingsReader read(ini);

    int wanted_python = read.Integer("PythonVersion").value_or(0);
    flags.startup_update_check = read.TrueUnlessZero("StartupUpdateCheck");
    flags.copy_address = read.TrueUnlessZero("CopyAddr");
    flags.copy_hex = read.TrueUnlessZero("CopyHex");
    flags.copy_disassembly = read.TrueUnlessZero("CopyDisasm");
    flags.shell_extension = read.TrueIfSet("ShellExtension");
    flags.cp_hex_indexes = read.TrueIfSet("CPHexIdx");
    flags.cp_case_sensitive = read.TrueIfSet("CPCaseSensitive");
    flags.list_case_sensitive = read.TrueIfSet("LBCaseSensitive");
    for (int slot = 0; slot < kRecentFileCount; ++slot) {
        recent_files_[slot] = read.Text(RecentFileKey(slot)).value_or(std::u16string());
    }
    update_host_ = read.Text("UpdateHost").value_or(std::u16string());

    // The font is all or nothing: one missing key makes the whole file count as unusable.
    auto face = read.Text("FontFace");
    auto height = read.Integer("FontHeight");
    auto weight = read.Integer("FontWeight");
    auto charset = read.Integer("FontCharset");
    auto italic = read.Integer("FontItalic");
    if (!face || !height || !weight || !charset || !italic) return false;
    font_ = FontSpec{*face, *height, *weight, *charset, *italic != 0};

    ChoosePythonVersion(wanted_python);
    return true;
}

void AppSettings::ApplyDefaults(ShellVerb& shell_verb) {
    flags = Flags{};
    flags.shell_extension = shell_verb.Check(nullptr, true) == ShellVerbState::kThisProgram;
    defaults_written_ = true;
    font_ = SystemFixedFont();
    python_.LoadNewestPython();
}

bool AppSettings::Save() const {
    if (ini_path_.empty()) return false;
    // The file is read again so that whatever else it holds now is kept.
    IniFile ini;
    std::error_code error;
    if (std::filesystem::exists(*NativePath(ini_path_), error)) {
        auto bytes = ReadWholeFile(ini_path_, nullptr);
        if (!bytes) return false;
        ini = IniFile::Parse(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    } else if (error) {
        return false;
    }

    auto face = StorableText(font_.face);
    auto host = StorableText(update_host_);
    if (!face || !host) return false;
    std::vector<IniFile::Entry> entries = {
        {"PythonVersion", std::to_string(python_.version())},
        {"FontFace", *face},
        {"FontHeight", std::to_string(font_.height)},
        {"FontWeight", std::to_string(font_.weight)},
        {"FontCharset", std::to_string(font_.charset)},
        {"FontItalic", Bit(font_.italic)},
        {"StartupUpdateCheck", Bit(flags.startup_update_check)},
        {"ShellExtension", Bit(flags.shell_extension)},
        {"CPHexIdx", Bit(flags.cp_hex_indexes)},
        {"CPCaseSensitive", Bit(flags.cp_case_sensitive)},
        {"CopyAddr", Bit(flags.copy_address)},
        {"CopyHex", Bit(flags.copy_hex)},
        {"CopyDisasm", Bit(flags.copy_disassembly)},
        {"LBCaseSensitive", Bit(flags.list_case_sensitive)},
        {"UpdateHost", *host},
    };
    // An empty slot, or a path that cannot be stored, deletes its key.
    for (int slot = 0; slot < kRecentFileCount; ++slot) {
        auto path = recent_files_[slot].empty() ? std::nullopt : StorableText(recent_files_[slot]);
        entries.emplace_back(RecentFileKey(slot), path);
    }
    if (!ini.RewriteSection(kSection, entries)) return false;
    std::string text = ini.Serialize();
    return ReplaceFileContents(ini_path_, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}, nullptr);
}

void AppSettings::Release() {
    python_.Unload();
    for (auto& slot : recent_files_) slot.clear();
    ini_path_.clear();
}

void AppSettings::AddRecentFile(const std::u16string& path) {
    auto found = std::find(recent_files_.begin(), recent_files_.end(), path);
    // A listed path moves to the front; a new one pushes the oldest (the last slot) out.
    auto end = found == recent_files_.end() ? recent_files_.end() - 1 : found;
    std::u16string moved = path;
    std::move_backward(recent_files_.begin(), end, end + 1);
    recent_files_.front() = std::move(moved);
}

void AppSettings::RemoveRecentFile(const std::u16string& path) {
    auto found = std::find(recent_files_.begin(), recent_files_.end(), path);
    if (found == recent_files_.end()) return;
    std::move(found + 1, recent_files_.end(), found);
    recent_files_.back().clear();
}

bool AppSettings::ChoosePythonVersion(int version) {
    if (python_.LoadPythonVersion(version)) return true;
    python_.LoadNewestPython();
    return false;
}

}  // namespace vel
