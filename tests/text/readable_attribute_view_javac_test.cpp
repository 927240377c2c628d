// The readable views of StackMapTable, MethodParameters, Record and Module against what `javap -v`
// prints for classes that javac 17 builds with parameter names: every frame with its type, offset
// delta and verification types; every parameter's name and flags; every record component's name,
// descriptor and signature; every name, flag and version of the module descriptor.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <regex>
#include <sstream>

#include "java_build.h"
#include "model/attribute_types.h"
#include "model/class_file.h"
#include "text/attribute_text.h"

namespace vel {
namespace {

namespace fs = std::filesystem;

// The sources are picked for what they make javac write: the loops and the conditionals in Task
// need stack map frames, the constructors of Mode and Inner get parameters that the source does
// not declare, and Point has one generic component, which needs a Signature. The final counts in
// the test depend on Point and on module-info.java, so change them together.
std::map<std::string, std::string> Sources() {
    return {
        {"module-info.java", R"java(module demo.views {
    requires transitive java.logging;
    requires static java.sql;
    exports demo.v;
    opens demo.v to java.logging, java.sql;
    uses java.lang.Runnable;
    provides java.lang.Runnable with demo.v.Task, demo.v.Other;
}
)java"},
        {"demo/v/Other.java", "package demo.v;\npublic class Other implements Runnable { public void run() {} }\n"},
        {"demo/v/Point.java", "package demo.v;\npublic record Point(int x, java.util.List<String> names, double[] d) {}\n"},
        {"demo/v/Task.java", R"java(package demo.v;
public class Task implements Runnable {
    public void run() {}
    enum Mode { ON, OFF }
    class Inner { final int base; Inner(int base) { this.base = base; } }
    static int loop(String s, final long k, double d) {
        int n = 0;
        for (Object o = s; n < k; n++) { if (o instanceof String) o = null; }
        Object x = n > 2 ? new StringBuilder() : "a";
        long[] big = new long[n];
        float f = n;
        for (int i = 0; i < 3; i++) { long w = i; f += w; }
        return n + x.hashCode() + big.length + (int) f;
    }
    static Object full(int a) {
        Object o = a > 0 ? new Task() : new int[0];
        try { a += 1; } catch (RuntimeException e) { return e; }
        return new java.util.ArrayList<String>(a > 3 ? 1 : 2);
    }
}
)java"},
    };
}

struct Compiled {
    test::JavaBuild build;
    std::map<std::string, std::string> javap;  // `javap -v -p` of each class, by its path
};

const Compiled& Corpus() {
    // Built at the first call and then kept for the whole run, as compiling and running javap are
    // slow.
    static const Compiled corpus = [] {
        Compiled c;
        c.build = test::CompileJavaShared(Sources(), {"--release", "17", "-parameters"});
        // On a failed build the map stays empty, and SetUp reports the build error.
        if (!c.build.ok) return c;
        std::vector<std::string> arguments = {"-v", "-p"};
        for (const auto& file : c.build.classes) arguments.push_back(file.string());
        std::istringstream lines(test::RunJdkToolCached("javap", arguments).output);
        std::string line, current;
        while (std::getline(lines, line)) {
            // One javap run covers all classes, and each class starts with a "Classfile " line; 10
            // is the length of that prefix. The rest of the line becomes the key, which must equal
            // the path string the test later looks up with at().
            if (line.rfind("Classfile ", 0) == 0) current = line.substr(10);
            else if (!current.empty()) c.javap[current] += line + "\n";
        }
        return c;
    }();
    return corpus;
}

// Turns each UTF-16 unit into one char, so only ASCII comes through unchanged.
std::string Narrow(std::u16string_view text) { return std::string(text.begin(), text.end()); }

std::string Trim(const std::string& text) {
    std::size_t first = text.find_first_not_of(' ');
    std::size_t last = text.find_last_not_of(' ');
    // Text that is empty or all spaces has no first position, and substr would throw on npos.
    return first == std::string::npos ? "" : text.substr(first, last - first + 1);
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Our lines of every attribute named `name` of the class, its members and their Code attributes,
// in the order javap prints them (members in order, a Code's attributes where the Code is).
std::vector<std::string> OurLines(const CClassFile& klass, std::u16string_view name) {
    std::vector<std::string> lines;
    // The lambda gets itself as `self`, since it cannot name `add` inside its own initializer.
    auto add = [&](const auto& attributes, auto& self) -> void {
        for (const auto& attribute : attributes) {
            // Goes into a Code attribute before looking at its own name. This is how the
            // StackMapTable of a method is found, which hangs on the Code and not on the method.
            if (const auto* code = attribute->template BodyAs<CAttrCode>()) self(code->Attributes(), self);
            const auto* utf8 = Utf8At(klass.Pool(), attribute->NameIndex());
            if (!utf8 || utf8->Text() != name) continue;
            for (const auto& line : AttributeLines(*attribute, klass.Pool())) lines.push_back(Narrow(line));
        }
    };
    // Methods come before the class's own attributes, since the lists are compared in order.
    // Fields are not visited.
    for (const auto& method : klass.Methods()) add(method->Attributes(), add);
    add(klass.Attributes(), add);
    return lines;
}

// A frame as both sides can say it: "type delta locals=[...] stack=[...]".
struct Frame {
    int type = 0;
    int delta = 0;
    std::vector<std::string> locals, stack;
    // Both sides are compared through this text. Frame type 70 with delta 6, no locals and an int
    // on the stack gives "70 6 locals=[] stack=[int;]".
    std::string Text() const {
        std::string text = std::to_string(type) + " " + std::to_string(delta) + " locals=[";
        for (const auto& l : locals) text += l + ";";
        text += "] stack=[";
        for (const auto& s : stack) text += s + ";";
        return text + "]";
    }
};

// Reads the frames by indentation: a frame_type line at eight spaces opens a frame, lines at ten
// spaces fill it, and anything indented less closes it.
std::vector<std::string> JavapFrames(const std::string& javap) {
    std::vector<std::string> frames;
    std::optional<Frame> frame;
    // Does nothing when no frame is open, so it can be called at every possible end of a frame.
    auto flush = [&] {
        if (frame) frames.push_back(frame->Text());
        frame.reset();
    };
    auto types = [](const std::string& list) {
        std::vector<std::string> out;
        std::istringstream in(list);
        for (std::string t; std::getline(in, t, ',');) {
            t = Trim(t);
            t.erase(std::remove(t.begin(), t.end(), '"'), t.end());  // array classes are quoted
            if (!t.empty()) out.push_back(t);
        }
        return out;
    };
    std::smatch m;
    for (const auto& line : Lines(javap)) {
        if (std::regex_search(line, m, std::regex(R"(^ {8}frame_type = (\d+))"))) {
            flush();
            // Types below 128 hold the delta in the type itself: 0 to 63 is the delta, 64 to 127
            // is the delta plus 64, so 70 gives 6. Higher types start at -1 until their
            // offset_delta line is read. A -1 that stays makes the comparison fail, as our side
            // only reads digits.
            frame = Frame{std::stoi(m[1]), std::stoi(m[1]) < 128 ? std::stoi(m[1]) % 64 : -1, {}, {}};
        } else if (frame && std::regex_search(line, m, std::regex(R"(^ {10}offset_delta = (\d+))"))) {
            frame->delta = std::stoi(m[1]);
        } else if (frame && std::regex_search(line, m, std::regex(R"(^ {10}(locals|stack) = \[(.*)\])"))) {
            (m[1] == "locals" ? frame->locals : frame->stack) = types(m[2]);
        } else if (line.rfind("          ", 0) != 0) {
            flush();
        }
    }
    flush();
    return frames;
}

// Each header line closes the frame before it, and the last one is closed after the loop. Here the
// delta is read from the text for every frame type, so it also checks the delta that JavapFrames
// works out.
std::vector<std::string> OurFrames(const std::vector<std::string>& lines) {
    std::vector<std::string> frames;
    std::optional<Frame> frame;
    std::smatch m;
    for (const auto& line : lines) {
        if (std::regex_match(line, m, std::regex(R"(entries\[\d+\] : \w+ (\d+), offset_delta (\d+).*)"))) {
            if (frame) frames.push_back(frame->Text());
            frame = Frame{std::stoi(m[1]), std::stoi(m[2]), {}, {}};
        } else if (frame && std::regex_match(line, m, std::regex(R"(entries\[\d+\]\.(locals|stack)\[\d+\] : (.*))"))) {
            // An offset in our text is read as hexadecimal, so 1F becomes 31. The prefix tested
            // below ends in a space, which leaves "uninitializedThis" as it is.
            std::string type = m[2];
            // javap writes the offset of an uninitialized type in decimal.
            if (type.rfind("uninitialized ", 0) == 0) type = "uninitialized " + std::to_string(std::stoul(type.substr(14), nullptr, 16));
            (m[1] == "locals" ? frame->locals : frame->stack).push_back(type);
        }
    }
    if (frame) frames.push_back(frame->Text());
    return frames;
}

// "name words" for every parameter javap lists.
std::vector<std::string> JavapParameters(const std::string& javap) {
    std::vector<std::string> parameters;
    bool inside = false;
    for (const auto& line : Lines(javap)) {
        if (line == "    MethodParameters:") {
            inside = true;
            continue;
        }
        if (!inside) continue;
        if (line.rfind("      ", 0) != 0) {
            // Only leaves the block and does not stop the loop, because every method can have its
            // own MethodParameters.
            inside = false;
            continue;
        }
        if (Trim(line).rfind("Name ", 0) == 0) continue;
        std::istringstream words(line);
        // Joining the words again removes the column padding of javap, so a padded row becomes "k
        // final".
        std::string word, text;
        while (words >> word) text += (text.empty() ? "" : " ") + word;
        parameters.push_back(text);
    }
    return parameters;
}

std::vector<std::string> OurParameters(const std::vector<std::string>& lines) {
    std::vector<std::string> parameters;
    std::smatch m;
    for (const auto& line : lines) {
        if (!std::regex_match(line, m, std::regex(R"(parameters\[\d+\] : (.*), flags 0x[0-9A-F]{4}(.*))"))) continue;
        // The flag words keep their leading space from the match and can be appended directly: "k"
        // and " final" give "k final". Without flag words only the name is left.
        parameters.push_back(std::string(m[1] == "NULL" ? "<no name>" : std::string(m[1])) + std::string(m[2]));
    }
    return parameters;
}

// "name descriptor signature" for every record component javap lists.
std::vector<std::string> JavapComponents(const std::string& javap) {
    std::vector<std::string> components;
    bool inside = false;
    std::smatch m;
    for (const auto& line : Lines(javap)) {
        if (line == "Record:") {
            inside = true;
            continue;
        }
        if (!inside) continue;
        // A class has at most one Record attribute, so the first unindented line ends the search.
        if (!line.empty() && line[0] != ' ') break;
        // The depth of indentation tells the lines apart: two spaces for a component, four for its
        // descriptor and signature. The latter two are added to the last component, so they rely
        // on its line coming first.
        if (std::regex_match(line, m, std::regex(R"(  \S.* (\w+);)"))) components.push_back(m[1]);
        else if (std::regex_match(line, m, std::regex(R"(    descriptor: (\S+))"))) components.back() += " " + std::string(m[1]);
        else if (std::regex_match(line, m, std::regex(R"(    Signature: #\d+ +// (\S+))"))) components.back() += " " + std::string(m[1]);
    }
    return components;
}

std::vector<std::string> OurComponents(const std::vector<std::string>& lines) {
    std::vector<std::string> components;
    std::smatch m;
    for (const auto& line : lines) {
        if (std::regex_match(line, m, std::regex(R"(components\[\d+\] : (\w+), descriptor (\S+), attributes \d+)"))) {
            components.push_back(std::string(m[1]) + " " + std::string(m[2]));
        } else if (std::regex_match(line, m, std::regex(R"(components\[\d+\]\.attributes\[\d+\] : Signature : (\S+))"))) {
            components.back() += " " + std::string(m[1]);
        }
    }
    return components;
}

// The names of the module descriptor in javap's order, each with its flags where javap gives them
// ("java.sql/64"): javap prints "#N,F // "name" ..." or "#N // name", and "... to X" or
// "... with X" for the entries of a list.
std::vector<std::string> JavapModuleNames(const std::string& javap) {
    std::vector<std::string> names;
    bool inside = false;
    std::smatch m;
    for (const auto& line : Lines(javap)) {
        if (line == "Module:") {
            inside = true;
            continue;
        }
        if (!inside) continue;
        if (!line.empty() && line[0] != ' ') break;
        // Only lines with both a "#N" and a "//" text count. Count lines such as the one before
        // the requires entries have no "#", and an absent entry has no text after it.
        if (!std::regex_match(line, m, std::regex(R"re( +#\d+(,([0-9a-f]+))? +// (\.\.\. (to|with) )?"?([^" ]+)"?.*)re"))) continue;
        std::string name = m[5];
        // javap gives flags in hex. Both sides turn them into decimal, so 20 becomes "/32" and the
        // number of digits does not matter.
        if (m[2].matched) name += "/" + std::to_string(std::stoul(m[2], nullptr, 16));
        names.push_back(name);
    }
    return names;
}

std::vector<std::string> OurModuleNames(const std::vector<std::string>& lines) {
    std::vector<std::string> names;
    for (const auto& line : lines) {
        std::size_t colon = line.find(" : ");
        // Drops everything up to the first " : " and splits the rest at commas, so one line can
        // give several names.
        std::istringstream parts(line.substr(colon + 3));
        for (std::string part; std::getline(parts, part, ',');) {
            part = Trim(part);
            std::smatch m;
            if (std::regex_match(part, m, std::regex(R"(flags 0x([0-9A-F]{4}).*)"))) {
                // Flags belong to the name pushed just before, so a name must come ahead of its
                // flags in the line. Flag words after the number are ignored.
                names.back() += "/" + std::to_string(std::stoul(m[1], nullptr, 16));
                continue;
            }
            for (const char* word : {"version ", "to ", "with "}) {
                if (part.rfind(word, 0) == 0) part = part.substr(std::strlen(word));
            }
            // NULL stands for an absent entry, for which the javap side adds no name either.
            if (part != "NULL") names.push_back(part);
        }
    }
    return names;
}

// One item per line lets gtest show a line by line difference when the lists are not equal.
std::string Joined(const std::vector<std::string>& texts) {
    std::string joined;
    for (const auto& t : texts) joined += t + "\n";
    return joined;
}

class ReadableViewsOfJavac : public testing::Test {
protected:
    void SetUp() override {
        // Must come before the first Corpus() call, which already runs javac and javap.
        VEL_REQUIRE_JDK();
        ASSERT_TRUE(Corpus().build.ok) << Corpus().build.error;
        // Every class needs its javap text, or at() in the test would throw.
        ASSERT_EQ(Corpus().javap.size(), Corpus().build.classes.size());
    }
};

TEST_F(ReadableViewsOfJavac, EveryViewSaysWhatJavapSays) {
    // Summed over all classes, because no single class has every attribute.
    std::map<std::string, std::size_t> seen;
    for (const auto& path : Corpus().build.classes) {
        SCOPED_TRACE(path.string());
        auto klass = std::make_unique<CClassFile>(nullptr);
        auto bytes = test::ReadBytes(path);
        ASSERT_TRUE(klass->LoadFromBytes(bytes, u"test.class"));
        const std::string& javap = Corpus().javap.at(path.string());

        // A class without the attribute gives an empty text on both sides and passes. The counts
        // after the loop make sure that the comparisons were not all empty.
        auto frames = OurFrames(OurLines(*klass, u"StackMapTable"));
        EXPECT_EQ(Joined(frames), Joined(JavapFrames(javap)));
        auto parameters = OurParameters(OurLines(*klass, u"MethodParameters"));
        EXPECT_EQ(Joined(parameters), Joined(JavapParameters(javap)));
        auto components = OurComponents(OurLines(*klass, u"Record"));
        EXPECT_EQ(Joined(components), Joined(JavapComponents(javap)));
        auto module = OurModuleNames(OurLines(*klass, u"Module"));
        EXPECT_EQ(Joined(module), Joined(JavapModuleNames(javap)));

        seen["frames"] += frames.size();
        seen["parameters"] += parameters.size();
        seen["components"] += components.size();
        seen["module names"] += module.size();
        for (const auto& f : frames) {
            // Adds one for each frame that contains the text, however often it occurs there.
            for (const char* kind : {"uninitialized ", "class [", "long", "float", "int"}) seen[kind] += f.find(kind) != std::string::npos;
        }
        for (const auto& p : parameters) {
            for (const char* flag : {" final", " mandated", " synthetic"}) seen[flag] += p.find(flag) != std::string::npos;
        }
    }
    // The corpus holds every kind of thing the views show.
    for (const char* kind : {"frames", "parameters", "components", "module names", "uninitialized ", "class [", "long",
                             "float", "int", " final", " mandated", " synthetic"}) {
        // A kind that never came up reads as 0 through operator[] and fails here.
        EXPECT_GT(seen[kind], 0u) << kind;
    }
    EXPECT_EQ(seen["components"], 3u);
    // The module itself gives 1, three requires with their versions 6 (java.base is implied),
    // exports 1, opens with two targets 3, uses 1, and provides with two classes 3.
    EXPECT_EQ(seen["module names"], 15u);
}

}  // namespace
}  // namespace vel
