#pragma once
// The JVM as the judge of class files: one `java -Xverify:all` process defines each class in a
// fresh loader and links it without running its static initializer (java/VerifyJudge.java).

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vel::test {

struct JvmVerdict {
    bool accepted = false;
    std::string error;    // the Throwable's class: java.lang.VerifyError, java.lang.ClassFormatError, ...
    std::string message;  // the first line of its message
    std::optional<std::size_t> offset;  // the code offset the message names

    bool RefusedByVerifier() const {
        return error == "java.lang.VerifyError" || error == "java.lang.ClassFormatError";
    }
};

// A class to judge: its internal name ("p/Item") and its file.
using JudgedClass = std::pair<std::string, std::filesystem::path>;

// The verdicts in the order of `classes`; `class_path` (':'-separated) gives the classes they need.
// Empty, with the reason in `error`, when the JVM could not be run.
std::vector<JvmVerdict> JudgeWithJvm(const std::string& class_path, const std::vector<JudgedClass>& classes,
                                     std::string* error);

// The text of a Java source kept beside the tests (tests/verify/java/NAME).
std::string TestJavaSource(const std::string& name);

}  // namespace vel::test
