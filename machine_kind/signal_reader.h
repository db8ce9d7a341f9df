// What the machine-kind signals read, through the platform's services: on
// Linux the files of the machine (below the stand-in's root), CPUID and the
// registry on both builds. A read that could not be made is kept as the
// reader's failure, never taken as a missing signal: the decision then
// ends, and the export reports it.
#pragma once

#include <optional>
#include <string>

#include "platform/machine_platform.h"
#include "platform/registry/registry_read.h"

class CSignalReader {
public:
    // KELVO_OK, or the KELVO_ result of the first read that failed.
    int Result() const { return m_nResult; }
    bool HasFailed() const { return m_nResult != 0; }

    // The leaf, or nothing where the processor has no CPUID or no such leaf.
    std::optional<CpuidRegisters> Cpuid(uint32_t leaf);

    // Whether root's subkey exists.
    bool RegistryKeyExists(HKEY root, const WCHAR* subkey, REGSAM view);

#if !defined(_WIN32)
    // What a file says, where that depends on who reads it: Refused counts
    // as absent for a file the kernel keeps to its owner (another
    // process's environment), as a failure everywhere else.
    // A proof read (LeavesUnproven) takes any answer but a file that was
    // found, memory running out aside, as nothing: what cannot be read
    // proves nothing, and fails no decision.
    enum class Refused { IsFailure, IsAbsent, LeavesUnproven };

    // Whether something is there (links followed).
    bool Exists(const char* path);
    // The first maxBytes bytes of a regular file; nothing where there is
    // none (or a folder or fifo stands in its place). *truncated, when
    // given, tells that the file goes on.
    std::optional<std::string> Read(const std::string& path, std::size_t maxBytes,
                                    Refused refused = Refused::IsFailure, bool* truncated = nullptr);
    // A file read for a proof (Refused::LeavesUnproven), with the identity
    // of the very file that was read.
    struct IdentifiedText {
        std::string bytes;
        bool truncated = false;
        kelvo_com::MachineFileIdentity identity;
    };
    std::optional<IdentifiedText> ReadIdentified(const char* path, std::size_t maxBytes);
    // The first line of a file, without its line end: what a one-line
    // file of the kernel or of a container manager says. Nothing for an
    // empty file, which says nothing; a file of a line end alone gives an
    // empty line.
    std::optional<std::string> ReadLine(const std::string& path, std::size_t maxBytes,
                                        Refused refused = Refused::IsFailure);
    // The target of a symbolic link.
    std::optional<std::string> ReadLink(const char* path);
    // The names in a folder, each ended by a zero byte.
    std::optional<std::string> List(const char* path, std::size_t maxBytes);
    // What the kernel tells of the file the path leads to, for a proof:
    // nothing where it cannot tell (any failure but memory, which fails).
    std::optional<kelvo_com::MachineFileIdentity> Identity(const char* path);
#endif

private:
    void Fail(int nResult);
#if !defined(_WIN32)
    // The look at path; its answer when something was found, nothing
    // (with a failure kept where it is one) otherwise.
    std::optional<kelvo_com::MachineFileAnswer> Look(kelvo_com::MachineFileLook look, const std::string& path,
                                                     std::size_t maxBytes, Refused refused, bool identify = false);
#endif

    int m_nResult = 0;
};
