// Times the coder's whole encoding (the buffer's blocks, the text and the
// held copy) and OpenSSL's EVP_EncodeBlock, which writes plain Base64 into a
// buffer given to it, on the same bytes; then prints coder time / OpenSSL
// time for each size.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "bench/common/median_time_reporter.h"
#include "encoding/base64_coder.h"

namespace {

const int kSizes[] = {16, 64, 256, 4096};
const char kCoderName[] = "CBase64Coder::Encode";
const char kOpenSslName[] = "EVP_EncodeBlock";

std::vector<unsigned char> InputOf(int nSize) {
    std::mt19937 generator(static_cast<unsigned>(nSize));
    std::vector<unsigned char> bytes(static_cast<std::size_t>(nSize));
    for (unsigned char& byte : bytes) byte = static_cast<unsigned char>(generator() & 0xFFu);
    return bytes;
}

void TimeCoder(benchmark::State& state, int nSize) {
    const std::vector<unsigned char> input = InputOf(nSize);
    const char* pData = reinterpret_cast<const char*>(input.data());
    CBase64Coder coder;
    for (auto _ : state) {
        const char* pszText = coder.Encode(pData, nSize);
        benchmark::DoNotOptimize(pszText);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * nSize);
}

void TimeOpenSsl(benchmark::State& state, int nSize) {
    const std::vector<unsigned char> input = InputOf(nSize);
    std::vector<unsigned char> out(4 * ((input.size() + 2) / 3) + 1);
    for (auto _ : state) {
        int nWritten = EVP_EncodeBlock(out.data(), input.data(), nSize);
        benchmark::DoNotOptimize(nWritten);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * nSize);
}

// A timing means nothing if the two disagree: the coder's text without its
// line feeds must be OpenSSL's.
bool SameCharacters(int nSize) {
    const std::vector<unsigned char> input = InputOf(nSize);
    std::vector<unsigned char> out(4 * ((input.size() + 2) / 3) + 1);
    const int nWritten = EVP_EncodeBlock(out.data(), input.data(), nSize);
    const std::string expected(reinterpret_cast<const char*>(out.data()), static_cast<std::size_t>(nWritten));

    CBase64Coder coder;
    const char* pszText = coder.Encode(reinterpret_cast<const char*>(input.data()), nSize);
    if (pszText == nullptr) return false;
    std::string characters;
    for (const char* p = pszText; *p != '\0'; ++p) {
        if (*p != '\n') characters += *p;
    }
    return characters == expected;
}

// Shows the usual console report and keeps each run's time per iteration
// (the median when repetitions are asked for) for the table of ratios.
void PrintRatios(const MedianTimeReporter& reporter) {
    std::printf("\n%8s  %14s  %14s  %s\n", "bytes", "coder ns", "EVP ns", "coder / EVP");
    for (int nSize : kSizes) {
        const std::string args = std::to_string(nSize);
        const double nCoder = reporter.Time(kCoderName, args);
        const double nOpenSsl = reporter.Time(kOpenSslName, args);
        if (nCoder == 0.0 || nOpenSsl == 0.0) continue;
        std::printf("%8d  %14.1f  %14.1f  %.2fx\n", nSize, nCoder, nOpenSsl, nCoder / nOpenSsl);
    }
}

}  // namespace

int main(int argc, char** argv) {
    for (int nSize : kSizes) {
        if (!SameCharacters(nSize)) {
            std::fprintf(stderr, "the coder and EVP_EncodeBlock disagree at %d bytes\n", nSize);
            return 1;
        }
    }
    for (int nSize : kSizes) {
        benchmark::RegisterBenchmark(kCoderName, TimeCoder, nSize)->Arg(nSize)->Unit(benchmark::kNanosecond);
        benchmark::RegisterBenchmark(kOpenSslName, TimeOpenSsl, nSize)->Arg(nSize)->Unit(benchmark::kNanosecond);
    }
    return RunBenchmarksAndPrintRatios(argc, argv, PrintRatios);
}
