#pragma once
// How messages name a class that lives inside an archive or a folder, the same way everywhere.

#include <string>
#include <string_view>

namespace vel {

// "app.jar!com/x/Y.class" for the entry of an archive; "classes/com/x/Y.class" for a file of a
// folder (a real path). `container` is the archive or folder as the user named it.
inline std::string EntryDisplayName(std::string_view container, std::string_view entry, bool in_folder = false) {
    std::string name(container);
    if (!in_folder) name += '!';
    else if (!name.empty() && name.back() != '/') name += '/';
    return name.append(entry);
}

}  // namespace vel
