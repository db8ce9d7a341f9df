// Times a whole KelvoGetFingerprint call on the live provider (COM set-up,
// the WMI queries, the registry's MachineGuid, the machine kind, CNG's HMACs
// through the stand-in, the text) against the least reading of the same
// facts: the MAC list, the processor identifier and the disk's serial
// straight from sysfs and CPUID (as hardware_id_bench reads them), the
// machine kind's container and user namespace (as machine_kind_bench reads
// them), the DMI product_uuid and the machine-id file by plain file reads,
// and the HMACs with OpenSSL's one-shot HMAC. Before timing, the direct
// fingerprint must be the export's, or the comparison would mean nothing.
// Prints KelvoGetFingerprint time / direct time; the target is at most 1.3x.
// Measure in an optimised build (-DCMAKE_BUILD_TYPE=Release); under a
// changing load, --benchmark_repetitions=6
// --benchmark_enable_random_interleaving=true compares like with like.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "bench/common/median_time_reporter.h"
#include "bench/hardware_id/direct_identity.h"
#include "bench/machine_kind/direct_machine_kind.h"
#include "exports/kelvo.h"
#include "fingerprint/part_values.h"

namespace {

const char kExportName[] = "KelvoGetFingerprint";
const char kDirectName[] = "direct reads+HMAC";
const char kKey[] = "benchmark application key, 32 B";

constexpr std::size_t kBufferSize = 65536;

struct Buffers {
    DirectMacList macList;
    DirectIdentity identity;
    DirectMachineKind kind;
    char fingerprint[kBufferSize];
};

std::string ReadFile(const char* path) {
    std::string text;
    if (FILE* file = std::fopen(path, "rb")) {
        char chunk[256];
        std::size_t n;
        while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) text.append(chunk, n);
        std::fclose(file);
    }
    return text;
}

// 16 bytes of HMAC-SHA-256 over tag, 0, value in unpadded Base64url.
std::string DirectHash(char tag, const std::string& value) {
    std::string input(1, tag);
    input += '\0';
    input += value;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int nDigest = 0;
    HMAC(EVP_sha256(), kKey, sizeof kKey - 1, reinterpret_cast<const unsigned char*>(input.data()), input.size(),
         digest, &nDigest);
    unsigned char base64[32];
    EVP_EncodeBlock(base64, digest, 16);  // 24 characters, the last two "=="
    std::string hash(reinterpret_cast<const char*>(base64), 22);
    for (char& c : hash) c = c == '+' ? '-' : c == '/' ? '_' : c;
    return hash;
}

void AppendPart(std::string* text, char tag, const std::vector<std::string>& values) {
    std::vector<std::string> hashes;
    for (const std::string& value : values) hashes.push_back(DirectHash(tag, value));
    std::sort(hashes.begin(), hashes.end());
    hashes.erase(std::unique(hashes.begin(), hashes.end()), hashes.end());
    for (std::size_t i = 0; i < hashes.size(); ++i) {
        *text += i == 0 ? std::string(";") + tag + "=" : ",";
        *text += hashes[i];
    }
}

std::string DirectFingerprint(Buffers& buffers) {
    if (!ReadDirectMacList(FileAccess::OpenFolders, &buffers.macList)) return "(the interfaces could not be read)";
    ReadDirectIdentity(FileAccess::OpenFolders, &buffers.identity);
    ReadDirectMachineKind(&buffers.kind);
    MachineFacts facts;
    facts.macList = buffers.macList.text;
    facts.processorId = buffers.identity.processorId;
    facts.diskSerial = buffers.identity.diskSerial;
    facts.systemUuid = ReadFile("/sys/class/dmi/id/product_uuid");
    facts.machineId = ReadFile("/etc/machine-id");
    if (facts.machineId.empty()) facts.machineId = ReadFile("/var/lib/dbus/machine-id");
    facts.inContainer = buffers.kind.container != "none";
    facts.inUserNamespace = buffers.kind.userNamespace;
    const FingerprintValues values = PartValues(facts);
    std::string text = "kelvo2";
    for (int nPart = 0; nPart < kPartCount; ++nPart) {
        if (nPart == kPartFlags) {
            if (!values.flags.empty()) text += ";f=" + values.flags;
            continue;
        }
        AppendPart(&text, kFingerprintParts[nPart].tag, values.values[nPart]);
    }
    return text;
}

int ExportFingerprint(Buffers& buffers) {
    KELVO_SIZE size = kBufferSize;
    return KelvoGetFingerprint(kKey, sizeof kKey - 1, buffers.fingerprint, &size);
}

void TimeExport(benchmark::State& state) {
    static Buffers buffers;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ExportFingerprint(buffers));
        benchmark::ClobberMemory();
    }
}

void TimeDirect(benchmark::State& state) {
    static Buffers buffers;
    for (auto _ : state) {
        std::string text = DirectFingerprint(buffers);
        benchmark::DoNotOptimize(text);
        benchmark::ClobberMemory();
    }
}

bool SameFingerprint() {
    static Buffers buffers;
    if (ExportFingerprint(buffers) != KELVO_OK) {
        std::fprintf(stderr, "KelvoGetFingerprint failed\n");
        return false;
    }
    const std::string direct = DirectFingerprint(buffers);
    if (direct != buffers.fingerprint) {
        std::fprintf(stderr, "the fingerprints differ:\n  KelvoGetFingerprint %s\n  direct              %s\n",
                     buffers.fingerprint, direct.c_str());
        return false;
    }
    std::printf("Fingerprint  %s\n", buffers.fingerprint);
    return true;
}

void PrintRatio(MedianTimeReporter& reporter) {
    const double nExport = reporter.Time(kExportName);
    const double nDirect = reporter.Time(kDirectName);
    if (nExport == 0.0 || nDirect == 0.0) return;
    char line[200];
    std::snprintf(line, sizeof line, "%s %.1f us / %s %.1f us = %.2fx (target at most 1.3x)\n", kExportName, nExport,
                  kDirectName, nDirect, nExport / nDirect);
    reporter.GetOutputStream() << line << std::flush;
}

}  // namespace

int main(int argc, char** argv) {
    if (!SameFingerprint()) return 1;
    benchmark::RegisterBenchmark(kExportName, TimeExport)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(kDirectName, TimeDirect)->Unit(benchmark::kMicrosecond);
    return RunBenchmarksAndPrintRatios(argc, argv, PrintRatio);
}
