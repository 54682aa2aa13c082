#pragma once

namespace vireo {

struct CommandLine;

// The agent itself, with its window and its tray: one per user (a second
// start hands over to the first, or waits a while for a lock held by a
// command of the command line), the services, the window shown or started
// in the notification area. Returns the exit code.
int runDesktopAgent(int argc, char** argv, const CommandLine& command);

}  // namespace vireo
