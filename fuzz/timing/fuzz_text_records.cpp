// Any file content read as a results, track or log file: lines, fields, numbers, lap times
// and the track line give defined results.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/text_records.h"
#include "timing/lap_time.h"
#include "track/track_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // The one-pass reading gives the reader's lines, line for line.
  std::vector<std::pair<std::string_view, bool>> onePass;
  kartivo::forEachTextLine(bytes, [&](std::string_view l, bool cut) { onePass.emplace_back(l, cut); });
  kartivo::TextLineReader reader(bytes);
  std::string line;
  std::size_t index = 0;
  std::size_t total = 0;
  bool first = true;
  for (int guard = 0; guard <= static_cast<int>(size) + 1; ++guard) {
    const bool ended = reader.readLine(line);
    total += line.size();
    if (index >= onePass.size() || onePass[index].first != line || onePass[index].second != reader.truncated())
      std::abort();
    ++index;
    if (line.size() > kartivo::TextLineReader::MaxLineLength || total > size) std::abort();
    if (first) {
      (void)parseTrackFileLine(line);
      first = false;
    }
    kartivo::TextFields fields(line);
    for (std::size_t i = 0; i <= fields.size(); ++i) {
      (void)fields.number(i);
      (void)fields.integer(i);
      if (auto h = kartivo::lapTimeHundredths(fields[i])) (void)kartivo::formatLapTime(kartivo::hundredthsToTenths(*h));
    }
    if (!ended) {
      if (index != onePass.size()) std::abort();
      return 0;
    }
  }
  std::abort();  // more lines than bytes: the reader went round in circles
}
