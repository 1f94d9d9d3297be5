// The lines of the interval file, made ahead on a thread of their own.
#pragma once

#include <atomic>
#include <cstdint>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "platform/interval_file.h"
#include "platform/run_observer.h"
#include "platform/types.h"

namespace gasrun {

// The lines of a series for the interval file, made on a thread of their
// own from construction on, while the statistics run, so that appending
// them afterwards costs the writing only (formatting is the larger part of
// the work). The lines are made in blocks; the blocks left
// when the file is appended to are shared between that thread and the
// caller. Without a second thread, or when the memory for the text cannot
// be spared, the lines are made when appended. The series must stay as it
// is while the object lives.
class IntervalLinesAhead {
 public:
  IntervalLinesAhead(const extendedvektor& series, std::int32_t count, bool ownThread);
  // Stops the formatting of a series that will not be appended.
  ~IntervalLinesAhead() = default;
  IntervalLinesAhead(const IntervalLinesAhead&) = delete;
  IntervalLinesAhead& operator=(const IntervalLinesAhead&) = delete;

  // Whether the lines are being made on a thread of their own.
  bool madeAhead() const { return thread_.joinable(); }
  // Appends series[1..count] to the file as IntervalFile::append does, once
  // (telling the observer when it waits for a reader of the file).
  void appendTo(platform::IntervalFile& file,
                platform::RunObserver& observer = platform::silentObserver());

  // Values a block: some 6.5 MB of text, a few huge pages (platform/
  // large_pages.h).
  static constexpr std::int32_t kBlock = 1 << 18;

 private:
  // Makes blocks not yet claimed until there are none left or stop says so.
  void format(const std::stop_token& stop);

  const extendedvektor& series_;
  std::int32_t count_;
  std::vector<std::string> blocks_;   // the lines of values kBlock b + 1 .. kBlock (b + 1)
  std::atomic<std::size_t> next_{0};  // the next block to claim
  std::atomic<bool> failed_{false};   // a block could not be made (no memory)
  std::jthread thread_;               // last: stopped and joined before the blocks go
};

}  // namespace gasrun
