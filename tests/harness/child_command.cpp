/*
 * Starts child processes with posix_spawnp, either run to their end with the output collected
 * through a pipe, or left running in a process group that is killed later. The remaining functions
 * prepare command lines: they put the emulator's words before a program, or quote words for a
 * shell.
 */
#include "tests/harness/child_command.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>

extern char** environ;

namespace kelvo_test {

CommandResult RunCommand(const std::vector<std::string>& argv) {
    CommandResult result;
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    // Both streams go into the one pipe, so the output holds them in the order the child wrote
    // them.
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    // The pipe is read to its end before the wait, since a child that fills the pipe would block
    // in its write and never exit. The read reports the end only once no write end is open, which
    // is why the parent has closed its own.
    if (spawned == 0) {
        char buffer[4096];
        ssize_t got;
        while ((got = ::read(pipeFds[0], buffer, sizeof buffer)) > 0) result.output.append(buffer, got);
        int status = 0;
        // Only a normal exit sets the status: exit 3 gives 3, while a child ended by a signal
        // leaves -1, with what it printed still in the output.
        if (::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) result.status = WEXITSTATUS(status);
    }
    ::close(pipeFds[0]);
    return result;
}

BackgroundCommand::BackgroundCommand(const std::vector<std::string>& argv) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    // Group 0 makes the child the leader of a new group whose id is its own pid, which lets Stop
    // address the group as -m_pid.
    posix_spawnattr_setpgroup(&attributes, 0);
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, args[0], &actions, &attributes, args.data(), environ) == 0) m_pid = pid;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
}

void BackgroundCommand::Stop() {
    // Without a started child, or after an earlier Stop, there is nothing to do, so the destructor
    // may follow an explicit call.
    if (m_pid <= 0) return;
    ::kill(-m_pid, SIGKILL);
    int status = 0;
    ::waitpid(m_pid, &status, 0);
    m_pid = -1;
}

bool ProgramRuns(const char* program) {
    return RunCommand({"sh", "-c", std::string("command -v ") + program + " >/dev/null"}).status == 0;
}

namespace {

// KELVO_TEST_EMULATOR: the toolchain's emulator, its words separated by
// blanks; empty in a native build.
const std::vector<std::string>& EmulatorWords() {
    // The split happens at the first call and is kept for the rest of the process.
    static const std::vector<std::string> words = [] {
        std::vector<std::string> split;
        std::istringstream text(KELVO_TEST_EMULATOR);
        for (std::string word; text >> word;) split.push_back(word);
        return split;
    }();
    return words;
}

}  // namespace

std::vector<std::string> BuiltProgram(const std::string& program, const std::vector<std::string>& args) {
    std::vector<std::string> command = EmulatorWords();
    command.push_back(program);
    command.insert(command.end(), args.begin(), args.end());
    return command;
}

bool UnderEmulator() { return !EmulatorWords().empty(); }

std::string ShellLine(const std::vector<std::string>& words) {
    std::string line;
    for (const std::string& word : words) {
        if (!line.empty()) line += ' ';
        line += '\'';
        // Nothing can be escaped inside single quotes, so a quote closes the string, adds an
        // escaped quote and opens it again: it's becomes 'it'\''s'. An empty word still gives ''
        // and stays an argument.
        for (const char c : word) line += c == '\'' ? std::string("'\\''") : std::string(1, c);
        line += '\'';
    }
    return line;
}

}  // namespace kelvo_test
