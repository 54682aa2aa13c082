#pragma once

namespace vireo {

// A command of the command line (status, pairing, quit, help…), run with no
// window: handed to the agent when one is running for this user, otherwise
// carried out here. Prints its answer; returns the exit code.
int runCommandLine(int argc, char** argv);

}  // namespace vireo
