// The simulation half of a calculation run: the inputs, a new gas, N
// events, the collision-interval series; and appending the series to the
// interval file.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "gasrun/engine/gas_constants.h"
#include "gasrun/engine/particle.h"
#include "gasrun/run/gasrun_state.h"
#include "platform/interval_file.h"
#include "platform/run_observer.h"
#include "platform/uniform_generator.h"

namespace gasrun {

// The straightforward engine, and the fast one with its exact replay on a
// second thread (when the machine has a second core) or on the event loop's.
enum class EngineKind { reference, fast, fastOneThread };

std::unique_ptr<GasEngine> makeEngine(EngineKind kind);

// The inputs of a run from the stored texts: 300 K and 1000 events for a
// field never edited or emptied; otherwise the texts converted (the
// temperature with the locale's decimal separator). Throws UserError for a
// text that does not convert and for an event count below 1.
void readInputs(GasrunState& state, const std::string& separator);

struct SimulationSettings {
  std::optional<std::uint64_t> seed;  // none: a seed from the clock
  EngineKind engine = EngineKind::fast;
  platform::RunObserver* observer = nullptr;
};

// The simulation of a run: reseeds the generator, sets up a new gas, processes
// state.eventCount events into state.eventLog, releases the gas and builds
// state.intervals. Returns the seed used. Throws UserError (floating-point
// failures, too little memory) and RunCancelled.
std::uint64_t simulate(GasrunState& state, platform::UniformGenerator& random,
                       const SimulationSettings& settings);

// The number of collisions K of the last run.
inline std::int32_t collisionCount(const GasrunState& state) {
  return countKind(state.eventLog, state.eventCount, collisionKind);
}

// The lines of a series for the interval file, made on a thread of their
// own from construction on, while the statistics run, so that appending
// them afterwards costs the writing only (formatting 16 million values takes
// about a second of a core). The lines are made in blocks; the blocks left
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
