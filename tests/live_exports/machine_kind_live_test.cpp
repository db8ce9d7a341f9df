// The machine kind on this machine: the same answer as systemd-detect-virt,
// here and in a private mount namespace where the files of another
// container manager are put in place; and the user namespace flag, set in
// a namespace an unprivileged user makes with network devices and a sysfs
// of their own, and not outside it. What the machine refuses (no
// systemd-detect-virt, namespaces not allowed) is said and skipped.
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "exports/kelvo.h"
#include "tests/harness/child_command.h"

namespace kelvo_test {
namespace {

struct Kind {
    std::string virtualMachine;
    std::string container;
    unsigned flags = 0;
    std::string macList;
};

Kind AskHere() {
    char virtualMachine[KELVO_KIND_SIZE], container[KELVO_KIND_SIZE];
    KELVO_SIZE cbVirtualMachine = sizeof virtualMachine, cbContainer = sizeof container;
    Kind kind;
    EXPECT_EQ(KelvoGetMachineKind(virtualMachine, &cbVirtualMachine, container, &cbContainer, &kind.flags), KELVO_OK);
    kind.virtualMachine = virtualMachine;
    kind.container = container;
    return kind;
}

// The probe's line: "<virtual machine> <container> <flags> <MAC list>".
bool ParseProbe(const std::string& line, Kind* kind) {
    std::istringstream fields(line);
    return static_cast<bool>(fields >> kind->virtualMachine >> kind->container >> kind->flags) &&
           (fields >> kind->macList, true);
}

std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

// systemd-detect-virt's identifier for the option; it exits 1 when it finds
// none, and still prints "none".
std::string DetectVirt(const char* option) { return FirstLine(RunCommand({"systemd-detect-virt", option}).output); }

TEST(LiveMachineKind, AgreesWithSystemdDetectVirt) {
    if (!ProgramRuns("systemd-detect-virt")) GTEST_SKIP() << "systemd-detect-virt is not installed";
    const std::string virtualMachine = DetectVirt("--vm");
    // Identifiers that kelvo.h does not list, for machines Kelvo does not
    // tell (User-mode Linux, z/VM, SRE's signature is listed as vm-other).
    if (virtualMachine == "uml" || virtualMachine == "zvm") {
        GTEST_SKIP() << "systemd-detect-virt finds " << virtualMachine << ", which Kelvo does not tell apart";
    }
    const Kind kind = AskHere();
    EXPECT_EQ(kind.container, DetectVirt("--container"));
    const bool privateUsers = RunCommand({"systemd-detect-virt", "--quiet", "--private-users"}).status == 0;
    EXPECT_EQ((kind.flags & KELVO_KIND_USER_NAMESPACE) != 0, privateUsers);
    if (UnderEmulator()) {
        // The container and the flag come from the kernel's files, which
        // the emulated build reads as the host's own does.
        GTEST_SKIP() << "the virtual machine needs the build machine's own processor: systemd-detect-virt here is "
                        "x86's and reads CPUID ("
                     << virtualMachine << "), which the Arm build under qemu-user has not (it says "
                     << kind.virtualMachine << ")";
    }
    EXPECT_EQ(kind.virtualMachine, virtualMachine == "sre" ? "vm-other" : virtualMachine);
}

// ---- A private mount namespace ----

struct MountRow {
    const char* name;
    const char* files;  // shell commands that put the files below the fresh /run
    const char* container;  // what both must say; empty where the machine decides (/.dockerenv or not)
};

TEST(LiveMachineKind, AnotherManagersFilesGiveItsAnswer) {
    if (!ProgramRuns("unshare")) GTEST_SKIP() << "util-linux's unshare is not installed";
    if (!ProgramRuns("systemd-detect-virt")) GTEST_SKIP() << "systemd-detect-virt is not installed";
    const CommandResult allowed = RunCommand({"unshare", "--mount", "true"});
    if (allowed.status != 0) GTEST_SKIP() << "this machine allows no mount namespace here: " << allowed.output;

    const MountRow rows[] = {
        {"systemd's file", "mkdir -p /run/systemd && echo lxc > /run/systemd/container", "lxc"},
        {"the host's file before systemd's",
         "mkdir -p /run/host /run/systemd && echo systemd-nspawn > /run/host/container-manager && "
         "echo lxc > /run/systemd/container",
         "systemd-nspawn"},
        {"podman's file", "touch /run/.containerenv", "podman"},
        {"a manager of no known kind", "mkdir -p /run/systemd && echo garden > /run/systemd/container",
         "container-other"},
        {"oci, which names the files", "mkdir -p /run/systemd && echo oci > /run/systemd/container", ""},
        {"an empty /run", "true", ""},
    };
    for (const MountRow& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string script = std::string("mount -t tmpfs kelvo-test /run && ") + row.files + " && " +
                                   ShellLine(BuiltProgram(KELVO_MACHINE_KIND_PROBE)) +
                                   " && systemd-detect-virt --container; true";
        const CommandResult run = RunCommand({"unshare", "--mount", "--propagation", "private", "sh", "-c", script});
        std::istringstream lines(run.output);
        std::string probeLine, detected;
        std::getline(lines, probeLine);
        std::getline(lines, detected);
        Kind kind;
        ASSERT_TRUE(ParseProbe(probeLine, &kind)) << run.output;
        EXPECT_EQ(kind.container, detected) << run.output;
        if (*row.container != '\0') {
            EXPECT_EQ(kind.container, row.container) << run.output;
        }
    }
    EXPECT_EQ(AskHere().container, DetectVirt("--container")) << "the namespace's files stayed in it";
}

// ---- A user namespace of an unprivileged user ----

// Tried as a new user would: without rights, a user namespace with a
// network namespace and a mount namespace, a veth pair whose address the
// user set, and a sysfs of that network namespace over /sys. The MAC list
// is then theirs, and the flag says so.
TEST(LiveMachineKind, AUsersOwnNamespaceSetsTheFlag) {
    for (const char* program : {"unshare", "ip"}) {
        if (!ProgramRuns(program)) GTEST_SKIP() << program << " is not installed";
    }
    std::vector<std::string> asUser;
    if (::geteuid() == 0) {
        if (!ProgramRuns("setpriv")) GTEST_SKIP() << "setpriv is not installed to drop root's rights";
        asUser = {"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "--inh-caps=-all"};
    }
    const std::string script =
        "ip link add kelvo0 address 02:00:00:4b:00:aa type veth peer name kelvo1 && ip link set kelvo0 up && "
        "mount -t sysfs sysfs /sys && " +
        ShellLine(BuiltProgram(KELVO_MACHINE_KIND_PROBE));
    std::vector<std::string> argv = asUser;
    for (const char* arg : {"unshare", "--user", "--map-root-user", "--net", "--mount", "sh", "-c"}) argv.push_back(arg);
    argv.push_back(script);
    const CommandResult run = RunCommand(argv);
    Kind inside;
    if (!ParseProbe(FirstLine(run.output), &inside)) {
        // The probe says which export failed; anything else came before it.
        const std::string line = FirstLine(run.output);
        ASSERT_NE(line.rfind("KelvoGetMachineKind result", 0), 0u) << run.output;
        ASSERT_NE(line.rfind("GetMacIDBuf result", 0), 0u) << run.output;
        GTEST_SKIP() << "this machine gives an unprivileged user no such namespace: " << run.output;
    }
    EXPECT_EQ(inside.flags, KELVO_KIND_USER_NAMESPACE);
    EXPECT_EQ(inside.macList, "02:00:00:4B:00:AA") << "the user chose the address, and the MAC list is theirs";

    const Kind outside = AskHere();
    if (RunCommand({"sh", "-c", "systemd-detect-virt --quiet --private-users"}).status == 0) {
        GTEST_SKIP() << "the test itself runs in a user namespace of its own";
    }
    EXPECT_EQ(outside.flags, 0u);
}

// ---- What proves the first user namespace ----

// The probe run in namespaces made as the rows say, each trying to make a
// process outside the first user namespace look as if it were in it, or
// (the first row) a real procfs of a new pid namespace in the first one.
// As root the fakes run as the unprivileged user nobody, who may make a
// user namespace of their own and mount there what they like.
struct ProofRow {
    const char* name;
    bool asUser;         // as nobody (when root), in a user namespace of their own
    const char* script;  // runs the probe as $PROBE, with exec to keep its pid
    unsigned flags;      // the flags that must be set; the others as outside
    bool byMountIds = false;  // told only by the mount a file is reached through
};

TEST(LiveMachineKind, TheFirstUserNamespaceCountsOnlyWhereProved) {
    for (const char* program : {"unshare", "setpriv", "mount"}) {
        if (!ProgramRuns(program)) GTEST_SKIP() << program << " is not installed";
    }
    const Kind outside = AskHere();
    if ((outside.flags & KELVO_KIND_USER_NAMESPACE) != 0) {
        GTEST_SKIP() << "the test itself runs where the first user namespace is not proved";
    }
    const ProofRow rows[] = {
        {"a real procfs of a new pid namespace", false, "exec unshare --pid --fork --mount-proc $PROBE", 0},
        {"a tmpfs over /proc with the first namespace's link and a status without a filter", true,
         "mount -t tmpfs kelvo-test /proc && mkdir -p /proc/self/ns && ln -s 'user:[4026531837]' /proc/self/ns/user && "
         "printf 'Name:\\tkelvo\\nSeccomp:\\t0\\n' > /proc/self/status && exec $PROBE",
         KELVO_KIND_USER_NAMESPACE | KELVO_KIND_SYSCALL_FILTER},
        // The namespace's file, opened before the namespace was made (fd 3),
        // bound in a folder over this process's /proc/<pid>/ns: procfs,
        // nsfs and the first namespace's inode, through a mount of its own.
        {"the first namespace's file bound over /proc/<pid>/ns", true,
         "d=$(mktemp -d) && touch $d/user && mount --bind /proc/self/fd/3 $d/user && mount --rbind $d /proc/$$/ns && "
         "exec $PROBE",
         KELVO_KIND_USER_NAMESPACE, true},
    };
    std::string skipped;
    for (const ProofRow& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.byMountIds && UnderEmulator()) {
            // qemu-user 7.2 sets STATX_MNT_ID in statx's mask but gives every
            // file the mount id 0: the Arm build under emulation cannot tell
            // one mount from another, as no arm64 kernel leaves it.
            skipped = std::string(row.name) + ": qemu-user gives statx's mount id as 0 for every file";
            continue;
        }
        // The probe's words (with the emulator's in a cross build), split by
        // the shell where $PROBE stands.
        std::string words;
        for (const std::string& word : BuiltProgram(KELVO_MACHINE_KIND_PROBE)) words += (words.empty() ? "" : " ") + word;
        const std::string probe = "PROBE='" + words + "'; ";
        std::vector<std::string> argv;
        if (row.asUser) {
            if (::geteuid() == 0) {
                argv = {"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "--inh-caps=-all"};
            }
            // The row's script goes to the inner shell as an argument, so
            // that no quoting stands between them.
            argv.insert(argv.end(), {"sh", "-c",
                                     "exec 3</proc/self/ns/user; exec unshare --user --map-root-user --mount sh -c \"$1\"",
                                     "sh", probe + row.script});
        } else {
            if (::geteuid() != 0) continue;  // a pid namespace of the first user namespace is root's
            argv = {"sh", "-c", probe + row.script};
        }
        const CommandResult run = RunCommand(argv);
        Kind inside;
        if (!ParseProbe(FirstLine(run.output), &inside)) {
            const std::string line = FirstLine(run.output);
            ASSERT_NE(line.rfind("KelvoGetMachineKind result", 0), 0u) << run.output;
            GTEST_SKIP() << "this machine does not let the row's namespace be made: " << run.output;
        }
        EXPECT_EQ(inside.flags, outside.flags | row.flags) << run.output;
    }
    if (!skipped.empty()) GTEST_SKIP() << skipped;
}

}  // namespace
}  // namespace kelvo_test
