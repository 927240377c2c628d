#include "base/paths.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <system_error>
#include <vector>

#include "base/text_convert.h"

namespace vel {

std::optional<std::string> NativePath(const std::u16string& path) { return Utf16ToUtf8(path); }

std::optional<std::filesystem::path> ExecutablePath() {
    std::error_code error;
    auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || !path.is_absolute()) return std::nullopt;
    return path;
}

std::optional<std::u16string> ProgramDirectory() {
    auto executable = ExecutablePath();
    if (!executable) return std::nullopt;
    std::string directory = executable->parent_path().string();
    if (!directory.ends_with('/')) directory += '/';  // the root ends with it already
    return Utf8ToUtf16(directory);
}

std::optional<std::u16string> CurrentDirectory() {
    std::vector<char> buffer(PATH_MAX);
    while (!getcwd(buffer.data(), buffer.size())) {
        if (errno != ERANGE || buffer.size() > (1u << 20)) return std::nullopt;
        buffer.resize(buffer.size() * 2);
    }
    return Utf8ToUtf16(buffer.data());
}

std::optional<std::u16string> AbsolutePath(const std::u16string& path) {
    if (!path.empty() && path.front() == u'/') return path;
    auto current = CurrentDirectory();
    if (!current) return std::nullopt;
    // The root already ends with the separator; another would make a leading "//", which is kept.
    std::u16string joined = *current;
    if (joined.empty() || joined.back() != u'/') joined += u'/';
    joined += path;
    NormalizePath(joined);
    return joined;
}

namespace {

std::size_t RootLength(const std::u16string& path) {
    if (path.starts_with(u"//")) return 2;
    return path.starts_with(u"/") ? 1 : 0;
}

}  // namespace

bool NormalizePath(std::u16string& path) {
    std::vector<std::size_t> separators;  // positions of the separators walked past
    std::size_t component = 0;            // characters read since the last separator
    std::size_t i = 0;
    auto at = [&](std::size_t k) { return k < path.size() ? path[k] : u'\0'; };
    while (i < path.size()) {
        if (path[i] == u'/' && at(i + 1) == u'/') {
            if (i == 0) {
                // A leading pair is kept: step past the first of them only.
                i = 1;
            } else {
                path.erase(i, 1);
            }
            continue;
        }
        if (path[i] == u'/') {
            separators.push_back(i);
            component = 0;
            ++i;
            continue;
        }
        if (component == 0 && path[i] == u'.' && at(i + 1) == u'/') {
            path.erase(i, 2);
            continue;
        }
        if (component == 0 && path[i] == u'.' && at(i + 1) == u'.' && at(i + 2) == u'/') {
            // The root ("/" or a leading "//") is not a component: "/../x" stays as it is rather
            // than turning into the relative "x".
            if (separators.empty() || separators.back() < RootLength(path)) return false;
            separators.pop_back();
            std::size_t target = separators.empty() ? 0 : separators.back() + 1;
            path.erase(target, i + 3 - target);
            i = target;
            continue;
        }
        ++component;
        ++i;
    }
    return true;
}

}  // namespace vel
