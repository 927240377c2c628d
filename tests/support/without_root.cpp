/*
 * Forks a child that gives up root, runs the body there and hands the result back as its exit
 * status.
 */
#include "without_root.h"

#include <sys/wait.h>
#include <unistd.h>

namespace vel::test {

bool RunWithoutRootRights(const std::function<bool()>& body) {
    if (geteuid() != 0) return body();
    pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) {
        constexpr uid_t kNobody = 65534;
        // The group goes first: once setuid has dropped root, setgid would be refused.
        if (setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(2);
        _exit(body() ? 0 : 1);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace vel::test
