// Hashes of the format table's "every part" row (fingerprint_format_test.cpp),
// for texts written by hand: the key check of its key and of the row of
// another key; kLocalLow sorts before kLocalHigh.
#pragma once

#include <string>

namespace fingerprint_test {

inline constexpr char kKeyCheck[] = "fnMfCzLSzeaim1XgNf2Qdw";
inline constexpr char kOtherKeyCheck[] = "qJSQHJuKPErnYulJsTwRZA";
inline constexpr char kUniversal[] = "qnL56vhzPQyHp3Qa4BGecQ";
inline constexpr char kLocalLow[] = "N9RzWZvWIgSnb76Rhd7pkw";
inline constexpr char kLocalHigh[] = "fXGH2l6GKcSMtPv8oaHcVA";
inline constexpr char kProcessor[] = "9Gbie-upsx8iLATQUGiu9Q";
inline constexpr char kDisk[] = "zv2iBP_IuS22BMAbtl84fw";
inline constexpr char kSystem[] = "oP5A9yhpnuWuY-9CHbCGrA";
inline constexpr char kOs[] = "EqDxxHDt6wZpHCfM0GbqqQ";

// The row's whole text.
inline const std::string kEveryPartText = std::string("kelvo2;k=") + kKeyCheck + ";m=" + kUniversal + ";l=" +
                                          kLocalLow + "," + kLocalHigh + ";p=" + kProcessor + ";d=" + kDisk +
                                          ";s=" + kSystem + ";o=" + kOs;

}  // namespace fingerprint_test
