// Hashes of the format table (fingerprint_format_test.cpp), for texts
// written by hand. kMacLow sorts before kMacHigh.
#pragma once

namespace fingerprint_test {

inline constexpr char kMacLow[] = "RRfH5r-kRbvEzeh8V-AEaQ";
inline constexpr char kMacHigh[] = "aL-qcFVDGjQa_HSOWWQlCg";
inline constexpr char kProcessor[] = "9Gbie-upsx8iLATQUGiu9Q";
inline constexpr char kDisk[] = "ECaNx31sz7cE031RCIiK9w";
inline constexpr char kSystem[] = "oP5A9yhpnuWuY-9CHbCGrA";
inline constexpr char kOs[] = "EqDxxHDt6wZpHCfM0GbqqQ";

}  // namespace fingerprint_test
