// Reading the settings file: a batch on a file of many names, the largest the store reads
// (just under 1 MiB), parsed alone and through FileSettingsStore. Both grow linearly with
// the number of names.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/settings_store.h"

namespace {

// About `bytes` of distinct DWORD values, one a line.
std::string manyNames(std::size_t bytes) {
  std::string text = "[Software\\Kartivo]\n";
  char line[64];
  for (long i = 0; text.size() < bytes - 40; ++i) {
    std::snprintf(line, sizeof line, "\"V%ld\"=dword:1\n", i);
    text += line;
  }
  return text;
}

void BM_ParseSettingsFile(benchmark::State& state) {
  const std::string text = manyNames(static_cast<std::size_t>(state.range(0)));
  std::size_t names = 0;
  for (auto _ : state) {
    bool damaged = false;
    const platform::SettingValues values = platform::parseSettingsFile(text, &damaged);
    names = values.size();
    benchmark::DoNotOptimize(names);
  }
  state.counters["names"] = static_cast<double>(names);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_ParseSettingsFile)->Arg(64 << 10)->Arg(256 << 10)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_OpenSettingsBatch(benchmark::State& state) {
  std::string folder = (std::filesystem::temp_directory_path() / "kartivo-bench-XXXXXX").string();
  if (!::mkdtemp(folder.data())) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::string text = manyNames(1000000);
  if (std::FILE* f = std::fopen((folder + "/settings.txt").c_str(), "wb")) {
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  }
  platform::FileSettingsStore store(folder);
  for (auto _ : state) {
    store.open();
    benchmark::DoNotOptimize(store.readDword("Port"));
    store.close();
  }
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_OpenSettingsBatch)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
