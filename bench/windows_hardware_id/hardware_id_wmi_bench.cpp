// Times GetHardwareIDA of Kelvo.dll against the same connect and four
// queries written directly (tests/windows/wmi_reference.cpp: CoInitialize,
// the locator, ConnectServer, CoSetProxyBlanket, the four WQL queries with
// the same properties, the texts trimmed, converted and encoded), in one run
// on one thread under Wine or Windows, and prints GetHardwareIDA time /
// direct time. Before timing, both must give the same three texts. The two
// are timed in turns, the one that goes first changing every round, and the
// ratio is of the medians. Build optimised (-DCMAKE_BUILD_TYPE=Release).
//   hardware_id_wmi_bench.exe [ROUNDS]   (default 200)
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "exports/kelvo.h"
#include "tests/windows/wmi_reference.h"

namespace {

// At most 1.05 times the direct reading.
constexpr double kBar = 1.05;

struct Texts {
    std::string mac, processorId, diskDriveId;
    bool operator==(const Texts& other) const {
        return mac == other.mac && processorId == other.processorId && diskDriveId == other.diskDriveId;
    }
};

// Big enough for any identifier of this machine with its line feeds.
constexpr size_t kBufferSize = 4096;

bool ExportTexts(Texts* pTexts) {
    static char mac[kBufferSize], processorId[kBufferSize], diskDriveId[kBufferSize];
    if (!GetHardwareIDA(mac, processorId, diskDriveId)) return false;
    *pTexts = {mac, processorId, diskDriveId};
    return true;
}

bool DirectTexts(Texts* pTexts) {
    try {
        const windows_test::ReferenceIdentity identity = windows_test::ReadReferenceIdentityOnThisThread();
        *pTexts = {identity.FirstMac(), identity.ProcessorBase64(), identity.DiskBase64()};
        return true;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "hardware_id_wmi_bench: %s\n", e.what());
        return false;
    }
}

double Seconds(LARGE_INTEGER start, LARGE_INTEGER end, LARGE_INTEGER frequency) {
    return static_cast<double>(end.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart);
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void Print(const char* pszName, const std::vector<double>& times) {
    std::printf("%-34s median %9.1f us   fastest %9.1f us\n", pszName, Median(times) * 1e6,
                *std::min_element(times.begin(), times.end()) * 1e6);
}

}  // namespace

int main(int argc, char** argv) {
    const long nRounds = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 200;
    if (nRounds < 1) {
        std::fprintf(stderr, "usage: hardware_id_wmi_bench [ROUNDS]\n");
        return 2;
    }

    Texts fromExport, fromDirect;
    if (!DirectTexts(&fromDirect)) return 1;
    if (!ExportTexts(&fromExport)) {
        std::fprintf(stderr, "hardware_id_wmi_bench: GetHardwareIDA gave 0\n");
        return 1;
    }
    if (!(fromExport == fromDirect)) {
        std::fprintf(stderr,
                     "hardware_id_wmi_bench: the texts differ:\n  GetHardwareIDA \"%s\" \"%s\" \"%s\"\n"
                     "  direct         \"%s\" \"%s\" \"%s\"\n",
                     fromExport.mac.c_str(), fromExport.processorId.c_str(), fromExport.diskDriveId.c_str(),
                     fromDirect.mac.c_str(), fromDirect.processorId.c_str(), fromDirect.diskDriveId.c_str());
        return 1;
    }

    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    std::vector<double> exportTimes, directTimes;
    for (long nRound = 0; nRound < nRounds; ++nRound) {
        for (int nTurn = 0; nTurn < 2; ++nTurn) {
            const bool bExport = (nRound + nTurn) % 2 == 0;
            Texts texts;
            LARGE_INTEGER start, end;
            QueryPerformanceCounter(&start);
            const bool bOk = bExport ? ExportTexts(&texts) : DirectTexts(&texts);
            QueryPerformanceCounter(&end);
            if (!bOk || !(texts == fromDirect)) {
                std::fprintf(stderr, "hardware_id_wmi_bench: round %ld gave other texts\n", nRound);
                return 1;
            }
            (bExport ? exportTimes : directTimes).push_back(Seconds(start, end, frequency));
        }
    }

    std::printf("%ld rounds, %d-bit process\n", nRounds, static_cast<int>(sizeof(void*) * 8));
    Print("GetHardwareIDA", exportTimes);
    Print("connect and four queries directly", directTimes);
    const double nRatio = Median(exportTimes) / Median(directTimes);
    std::printf("GetHardwareIDA / direct: %.3fx (target at most %.2fx)\n", nRatio, kBar);
    return 0;
}
