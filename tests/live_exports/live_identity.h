// One call of each of the four exports on the machine the suite runs on (the
// live provider), with what each handed back, so that tests can repeat the
// calls and compare every answer with the first.
#pragma once

#include <string>

namespace kelvo_test {

struct LiveIdentity {
    // The result of each export, and its texts in output order.
    int results[4] = {-1, -1, -1, -1};
    std::string hardwareId[3];    // GetHardwareID, into empty strings
    std::string hardwareIdA[3];   // GetHardwareIDA
    std::string hardwareIdAEx[3]; // GetHardwareIDAEx
    std::string macList;          // GetMacID

    bool operator==(const LiveIdentity& other) const;
    bool operator!=(const LiveIdentity& other) const { return !(*this == other); }
};

// Calls GetHardwareID, GetHardwareIDA, GetHardwareIDAEx and GetMacID once
// each, in that order, on the calling thread.
LiveIdentity CallEveryExport();

// The identity as lines, for a failure message.
std::string Describe(const LiveIdentity& identity);

}  // namespace kelvo_test
