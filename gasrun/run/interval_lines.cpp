#include "gasrun/run/interval_lines.h"

#include <algorithm>
#include <cfenv>
#include <new>
#include <optional>
#include <system_error>

#include "platform/available_memory.h"
#include "platform/large_pages.h"

namespace gasrun {

IntervalLinesAhead::IntervalLinesAhead(const extendedvektor& series, std::int32_t count,
                                       bool ownThread)
    : series_(series), count_(count) {
  if (!ownThread || count < 1 || std::thread::hardware_concurrency() < 2) return;
  // The text, all of it in memory at once, only where it leaves most of the
  // free memory free: else the lines are made in blocks when appended.
  const std::uint64_t text = static_cast<std::uint64_t>(count) * platform::IntervalFile::kLineBytes;
  const std::optional<std::uint64_t> available = platform::availableMemory();
  if (!available || text > *available / 4) return;
  blocks_.resize((static_cast<std::size_t>(count) - 1) / kBlock + 1);
  // The numbers are rounded in the caller's rounding mode.
  std::fenv_t caller;
  std::fegetenv(&caller);
  try {
    thread_ = std::jthread([this, caller](const std::stop_token& stop) {
      std::fesetenv(&caller);
      format(stop);
    });
  } catch (const std::system_error&) {
    // No thread to be had: the lines are made when appended.
    blocks_.clear();
  }
}

void IntervalLinesAhead::format(const std::stop_token& stop) {
  try {
    for (;;) {
      const std::size_t b = next_.fetch_add(1, std::memory_order_relaxed);
      if (b >= blocks_.size() || stop.stop_requested() || failed_.load()) return;
      const std::int64_t first = static_cast<std::int64_t>(b) * kBlock + 1;
      const std::int64_t last = std::min<std::int64_t>(count_, first + kBlock - 1);
      std::string& lines = blocks_[b];
      const std::size_t bytes =
          static_cast<std::size_t>(last - first + 1) * platform::IntervalFile::kLineBytes;
      lines.reserve(bytes);
      platform::preferLargePages(lines.data(), bytes);
      platform::appendIntervalLines(lines, series_, static_cast<std::int32_t>(first),
                                    static_cast<std::int32_t>(last));
    }
  } catch (const std::bad_alloc&) {
    failed_ = true;
  }
}

void IntervalLinesAhead::appendTo(platform::IntervalFile& file, platform::RunObserver& observer) {
  if (thread_.joinable()) {
    // The blocks not yet claimed are made here too; joining waits for the
    // thread's last one.
    format(std::stop_token{});
    thread_.join();
  }
  if (!blocks_.empty() && !failed_) {
    file.appendLines(blocks_, observer);
  } else {
    std::vector<std::string>().swap(blocks_);
    file.append(series_, count_, observer);
  }
}

}  // namespace gasrun
