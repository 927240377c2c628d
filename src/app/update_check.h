#pragma once
// The check for a newer version: a GET of update(x86).php?ver=<build> on the update host, over
// https, or over plain http when the host has no TLS server, given up after five seconds. It runs
// on the caller's thread and leaves nothing running when it returns; the window runs it off its
// own thread so that a slow server never freezes it. The reply, held in memory, has two lines: the
// newest build number and the address of its download page.

#include <chrono>
#include <string>
#include <string_view>

#include "app/desktop_launcher.h"
#include "base/user_interaction.h"

namespace vel {

enum class UpdateOutcome {
    kNotConfigured,  // no update host and a silent check: nothing was done
    kFailed,         // "Update check failed." was shown
    kLatestVersion,  // this build is the newest (the message is shown unless silent)
    kNewerDeclined,  // a newer build exists and the user did not want it
    kNewerOpened,    // a newer build exists and its download page was opened
};

inline constexpr std::chrono::milliseconds kUpdateWaitLimit{5000};

// `host` is the UpdateHost setting: a host name or address with an optional ":port". The silent
// flag only suppresses the "latest version" message (and the failure of an unconfigured host).
// `wait_limit` bounds the whole check, both attempts together.
UpdateOutcome CheckForUpdate(UserInteraction& ui, DesktopLauncher& launcher, OwnerWindow owner,
                             std::u16string_view host, bool silent,
                             std::chrono::milliseconds wait_limit = kUpdateWaitLimit);

enum class UpdateScheme { kHttps, kHttp };

// The address that is asked for, or an empty text when `host` is no plain host[:port].
std::string UpdateAddress(std::u16string_view host, UpdateScheme scheme = UpdateScheme::kHttps);

}  // namespace vel
