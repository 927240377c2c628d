#pragma once
// The user's preferences, recent files, disassembler font and Python bridge, kept in the section
// [Settings] of vellmora.ini. The file lives next to the executable when that folder is writable
// (a build tree, a portable install), else in $XDG_CONFIG_HOME/vellmora/.

#include <array>
#include <string>

#include "app/shell_verb.h"
#include "base/font_spec.h"
#include "python/python_bridge.h"

namespace vel {

// The system's fixed-pitch font (fontconfig's "Monospace").
FontSpec SystemFixedFont();

class AppSettings {
public:
    static constexpr int kRecentFileCount = 10;
    static constexpr char16_t kIniFileName[] = u"vellmora.ini";

    // The eight switches of the program, with their defaults.
    struct Flags {
        bool copy_address = true;          // CopyAddr
        bool copy_hex = true;              // CopyHex
        bool copy_disassembly = true;      // CopyDisasm
        bool cp_hex_indexes = false;       // CPHexIdx
        bool cp_case_sensitive = false;    // CPCaseSensitive
        bool startup_update_check = true;  // StartupUpdateCheck
        bool shell_extension = false;      // ShellExtension
        bool list_case_sensitive = false;  // LBCaseSensitive
    };

    // Settings of the running program.
    AppSettings();
    // Settings of a program in `program_directory` (ending with "/"): the folder tried first for
    // vellmora.ini and the folder of the Python bridges.
    explicit AppSettings(std::u16string program_directory);

    // Finds the settings file and loads it; when there is none or it lacks one of the font keys,
    // applies the defaults (asking `shell_verb` whether the verb is this program's) and writes
    // them at once. Sets initialization_failed() when no settings file can be written.
    void Create(ShellVerb& shell_verb);

    // Writes every key in its fixed order, keeping the file's other keys and sections. False when
    // a preference cannot be written (a recent file that cannot is left out instead).
    bool Save() const;

    // Unloads the Python bridge and forgets the recent files and the file's place.
    void Release();

    // Puts `path` in slot 0; a path already listed moves there, otherwise the oldest one drops out.
    // Paths compare exactly, letter case included.
    void AddRecentFile(const std::u16string& path);
    // Takes the first slot holding `path` out; the later ones move up.
    void RemoveRecentFile(const std::u16string& path);

    // Loads the bridge of `version` (0 for none). When it cannot be loaded, loads the newest
    // loadable version instead and returns false.
    bool ChoosePythonVersion(int version);

    Flags flags;
    const FontSpec& font() const { return font_; }
    void set_font(FontSpec font) { font_ = std::move(font); }
    // The UpdateHost key: host[:port] of the update server, empty for none.
    const std::u16string& update_host() const { return update_host_; }
    void set_update_host(std::u16string host) { update_host_ = std::move(host); }
    const std::array<std::u16string, kRecentFileCount>& recent_files() const { return recent_files_; }
    int python_version() const { return python_.version(); }
    PythonBridge& python() { return python_; }
    const PythonBridge& python() const { return python_; }

    bool initialization_failed() const { return initialization_failed_; }
    bool defaults_written() const { return defaults_written_; }
    const std::u16string& ini_path() const { return ini_path_; }

private:
    bool Load();
    void ApplyDefaults(ShellVerb& shell_verb);

    std::u16string program_directory_;
    FontSpec font_ = SystemFixedFont();
    std::u16string update_host_;
    std::array<std::u16string, kRecentFileCount> recent_files_;
    std::u16string ini_path_;
    bool initialization_failed_ = false;
    bool defaults_written_ = false;
    PythonBridge python_;
};

}  // namespace vel
