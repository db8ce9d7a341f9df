// What Wine's (or Windows') WMI itself reports for the classes the library
// reads, read by the test straight through COM, and the texts the library's
// rules make of it:
// - a property counts only when IWbemClassObject::Get returns S_OK and the
//   value is not null; a missing one reads FALSE, empty or 0;
// - texts are trimmed of white space and converted to the ANSI code page;
// - an adapter qualifies when Installed is TRUE, MACAddress is not empty,
//   the configuration at the same position has IPEnabled TRUE, and the
//   lowest byte of AdapterTypeID is 0.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace windows_test {

struct ReferenceAdapter {
    bool bInstalled = false;
    std::string strMacAddress;
    int nAdapterTypeByte = 0;
    bool bHasInstalledProperty = false;  // for the report of what WMI lacks
};

struct ReferenceIdentity {
    std::vector<ReferenceAdapter> adapters;
    std::vector<bool> configurationIpEnabled;
    std::vector<std::string> processorIds;  // every processor, in WMI's order
    std::vector<std::string> diskPnpIds;  // every drive, in WMI's order
    // The firmware classes' strings as "Class.Property" and the last
    // object's trimmed text (Win32_ComputerSystem, ...ComputerSystemProduct,
    // Win32_BaseBoard, Win32_BIOS), for the record of what this WMI gives.
    std::vector<std::pair<std::string, std::string>> firmwareStrings;

    // The addresses of the qualifying adapters, in WMI's order.
    std::vector<std::string> QualifyingMacs() const;
    // The first of them, or empty.
    std::string FirstMac() const;
    // All of them joined by ";;;".
    std::string MacList() const;
    // The Base64 of the last processor's and the last drive's identifier
    // (empty when there is none).
    std::string ProcessorBase64() const;
    std::string DiskBase64() const;
};

// Reads the classes on a thread of its own (COM there as a
// single-threaded apartment). Throws std::runtime_error when WMI cannot be
// reached.
ReferenceIdentity ReadReferenceIdentity();

// The same on the calling thread, which must have no COM yet: COM is
// initialised as a single-threaded apartment for the reading and
// uninitialised after it, as the library's own call does.
ReferenceIdentity ReadReferenceIdentityOnThisThread();

}  // namespace windows_test
