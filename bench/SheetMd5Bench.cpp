// The MD5 check of a sprite sheet, which every start runs over each local sheet pair before
// deciding what to fetch: the game's check of the file against the content file's digest, and
// libcrypto's one-shot digest of the same bytes already in memory as the reference.
#include <benchmark/benchmark.h>

#include <openssl/evp.h>

#include <fstream>
#include <sstream>
#include <string>

#include "BuildTree.h"
#include "ReferenceTiming.h"
#include "app/AssetsDownload.h"
#include "ui/Common.h"

namespace {

std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void BM_SheetMd5(benchmark::State& state) {
    const std::string sheet = BuildTree::assetTree() + "/play.pvr.ccz";
    const std::string bytes = fileBytes(sheet);
    if (bytes.empty()) {
        state.SkipWithError("no generated sheet (build zumblo_assets)");
        return;
    }
    const std::string digest = Common::md5(bytes);
    double start = ReferenceTiming::now();
    for (auto _ : state) {
        if (!AssetsDownload::isCorrectMD5(sheet, digest)) {
            state.SkipWithError("the sheet's digest does not match");
            return;
        }
    }
    double loop = ReferenceTiming::now() - start;
    double reference = ReferenceTiming::secondsPerCall([&] {
        unsigned char out[EVP_MAX_MD_SIZE];
        unsigned length = 0;
        EVP_Digest(bytes.data(), bytes.size(), out, &length, EVP_md5(), nullptr);
        benchmark::DoNotOptimize(out);
    });
    ReferenceTiming::report(state, "libcrypto", reference, loop, benchmark::kMillisecond);
    state.counters["sheet_MiB"] = static_cast<double>(bytes.size()) / (1024 * 1024);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_SheetMd5)->Unit(benchmark::kMillisecond);

} // namespace
