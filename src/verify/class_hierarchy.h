#pragma once
// What the verifier needs to know of a class it does not check: its superclass, its interfaces and
// whether it is an interface. Sources of these facts (the class itself, the other classes of a
// workspace, a class path, the JDK's own classes) implement ClassHierarchy; the verifier never
// guesses a class that no source provides.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vel {

// Class names are in internal form ("java/lang/String"), as the bytes of their Utf8 constants
// (modified UTF-8), so that names read from different pools compare exactly.
struct ClassSummary {
    std::string name;
    std::optional<std::string> super_name;  // none for java/lang/Object and module-info
    std::vector<std::string> interfaces;
    bool is_interface = false;

    bool operator==(const ClassSummary&) const = default;
};

class ClassHierarchy {
public:
    virtual ~ClassHierarchy() = default;
    // The class named `name`; none when this source does not have it. May be called from several
    // threads at once.
    virtual std::optional<ClassSummary> Find(std::string_view name) const = 0;
};

}  // namespace vel
