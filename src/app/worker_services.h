#pragma once
// The interaction seam and the desktop launcher for work that runs on a thread of its own while the
// window runs: its questions and the pages it opens reach the user on the window's thread. Once
// abandoned (the window has closed), every pending and later call gets the cautious answer at
// once, so the worker can be waited for without a deadlock.

#include "app/desktop_launcher.h"
#include "base/user_interaction.h"

namespace vel {

class WorkerServices : public UserInteraction, public DesktopLauncher {
public:
    virtual void Abandon() = 0;
};

}  // namespace vel
