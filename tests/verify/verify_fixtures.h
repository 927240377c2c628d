#pragma once
// What the verifier's tests share: a varied Java program (loops, switches, try/catch/finally,
// lambdas, generics, constructors calling this() and super(), long and double locals, arrays),
// compiled by javac, and the hierarchy of its classes and the JDK's.

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "archive_hierarchy.h"
#include "base/logger.h"
#include "java_build.h"
#include "model/class_file.h"

namespace vel::test {

extern const std::map<std::string, std::string> kVariedProgram;

// The JDK's java.base classes, extracted once per test process.
const std::vector<std::filesystem::path>& JdkBaseFolders();

// A class loaded from its file; null when it does not load.
std::unique_ptr<CClassFile> LoadClass(const std::filesystem::path& path, CLogger* logger);

}  // namespace vel::test
