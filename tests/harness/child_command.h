// Runs a program of the machine, as a test that drives the live kernel
// does (ip, unshare, systemd-detect-virt), and takes what it printed.
#pragma once

#include <string>
#include <vector>

namespace kelvo_test {

struct CommandResult {
    int status = -1;     // the exit status; -1 when the program could not run
    std::string output;  // stdout and stderr together
};

// argv[0] is found on the PATH.
CommandResult RunCommand(const std::vector<std::string>& argv);

// Whether the program is on the PATH.
bool ProgramRuns(const char* program);

}  // namespace kelvo_test
