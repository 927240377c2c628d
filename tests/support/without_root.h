#pragma once
// Running part of a test without root rights, for tests about permissions: CI runs as root, and
// root writes into read-only folders.

#include <functional>

namespace vel::test {

// Runs `body` as a user that folder permissions apply to. When the tests run as root the body runs
// in a child process under the "nobody" account (the folders it uses must be reachable for that
// account); otherwise it runs here. Returns the body's result.
bool RunWithoutRootRights(const std::function<bool()>& body);

}  // namespace vel::test
