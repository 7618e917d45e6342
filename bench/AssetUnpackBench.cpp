// A first start's unpacking of the content archive (assets.zip: the content file and every
// sheet) with the game's unzip, which writes each entry beside its place, checks its CRC and
// moves it in whole; the reference is Debian's `unzip` unpacking the same archive (one process
// each time, as a player's device would not have it).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "BuildTree.h"
#include "ChildProcess.h"
#include "ReferenceTiming.h"
#include "app/AssetsDownload.h"
#include "support/TempDirectory.h"

namespace {

void BM_AssetUnpack(benchmark::State& state) {
    const std::string archive = BuildTree::assetTree() + "/assets.zip";
    if (!std::filesystem::exists(archive)) {
        state.SkipWithError("no assets.zip (build zumblo_assets)");
        return;
    }
    double start = ReferenceTiming::now();
    for (auto _ : state) {
        TempDirectory dir;
        AssetsDownload download(nullptr, "");
        if (!download.uncompress(archive, dir.path())) {
            state.SkipWithError("the game's unzip refused the archive");
            return;
        }
    }
    double loop = ReferenceTiming::now() - start;
    bool unzipped = true;
    double reference = ReferenceTiming::secondsPerCall(
        [&] {
            TempDirectory dir;
            unzipped = unzipped && ChildProcess::run({"/usr/bin/unzip", "-q", "-o", archive, "-d", dir.path()}).exitCode == 0;
        },
        0.3);
    if (unzipped) ReferenceTiming::report(state, "unzip", reference, loop, benchmark::kMillisecond);
    else state.SetLabel("unzip is missing or failed (scripts/setup installs it)");
    state.counters["archive_MiB"] = static_cast<double>(std::filesystem::file_size(archive)) / (1024 * 1024);
}
BENCHMARK(BM_AssetUnpack)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
