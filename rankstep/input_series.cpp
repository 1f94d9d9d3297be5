#include "rankstep/input_series.h"

#include <filesystem>
#include <system_error>

#include "platform/data_file.h"

namespace rankstep {

void readInputSeries(RankstepState& state, const std::string& path,
                     platform::RunObserver& observer) {
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  observer.phase("Datei lesen", error ? 0 : static_cast<std::int64_t>(size));
  platform::DataSeries series =
      platform::readDataFile(path, [&observer](std::uint64_t done, std::uint64_t) {
        observer.progress(static_cast<std::int64_t>(done));
        platform::stopIfCancelled(observer);
      });
  state.inputSeries = std::move(series.values);
  state.valueCount = series.valueCount;
}

}  // namespace rankstep
