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

// A program of this build as a command to start: the program itself, or in
// a cross build whose programs the build machine's processor cannot run
// (arm64 on x86), the toolchain's emulator before it ("qemu-aarch64 -L /").
// Children of the emulated suite start no Arm program themselves: without
// a binfmt handler the kernel refuses it (ENOEXEC).
std::vector<std::string> BuiltProgram(const std::string& program, const std::vector<std::string>& args = {});

// Whether the suite runs under that emulator: its programs then run on the
// build machine's kernel, on a processor that is not the build machine's
// (no CPUID), and what qemu-user does not pass on (a seccomp filter) they
// cannot have.
bool UnderEmulator();

// The words as one line for sh -c, each quoted.
std::string ShellLine(const std::vector<std::string>& words);

// A program that runs beside the test, its output thrown away, in a
// process group of its own: Stop (or the end of the object) ends the group,
// what the program started included, and waits for it.
class BackgroundCommand {
public:
    explicit BackgroundCommand(const std::vector<std::string>& argv);
    ~BackgroundCommand() { Stop(); }
    BackgroundCommand(const BackgroundCommand&) = delete;
    BackgroundCommand& operator=(const BackgroundCommand&) = delete;

    bool Started() const { return m_pid > 0; }
    void Stop();

private:
    int m_pid = -1;
};

}  // namespace kelvo_test
