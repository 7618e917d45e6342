// The public data string ("AD|" and the ten fields): written for every upload of the profile,
// read for the player and every friend in each record and friends answer.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/core/Dictionary.h"
#include "profile/PublicDataString.h"

namespace {

// A dressed player with a Korean status message.
const std::string kText = "AD|1|2|12|7|3|21|5|4|오늘도 한 판 더!|";

void BM_PublicDataParse(benchmark::State& state) {
    const std::string& text = kText;
    for (auto _ : state) benchmark::DoNotOptimize(PublicDataString::parse(text, 3).get());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_PublicDataParse);

void BM_PublicDataWrite(benchmark::State& state) {
    RefPtr<Dictionary> dic = PublicDataString::parse(kText, 3);
    for (auto _ : state) benchmark::DoNotOptimize(PublicDataString::format(dic.get()));
}
BENCHMARK(BM_PublicDataWrite);

} // namespace
