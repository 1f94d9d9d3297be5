#include "gasrun/run/simulation.h"

#include <unistd.h>

#include <algorithm>
#include <cfenv>
#include <new>
#include <string>
#include <system_error>

#include "gasrun/engine/fast_engine.h"
#include "gasrun/engine/gas_constants.h"
#include "gasrun/engine/reference_engine.h"
#include "platform/available_memory.h"
#include "platform/floating_point.h"
#include "platform/large_pages.h"
#include "platform/text_to_number.h"
#include "platform/user_error.h"

namespace gasrun {

namespace {

constexpr std::int64_t kProgressEvery = 1024;

[[noreturn]] void tooManyEvents(std::int32_t eventCount) {
  throw platform::UserError("Für " + std::to_string(eventCount) +
                            " Ereignisse reicht der Arbeitsspeicher nicht aus");
}

// The event log and the interval series need about 27 bytes an event, and
// the kernel density's copy of the series and its order 12 more a
// collision; a count whose arrays cannot fit is refused before anything is
// allocated or simulated, so that neither a failed allocation after hours
// of events nor the system's end of the program for want of memory comes
// instead.
void checkMemoryFor(std::int32_t eventCount) {
  const std::uint64_t needed =
      (static_cast<std::uint64_t>(eventCount) + 1) *
      (sizeof(tEventEntry) + sizeof(long double) + sizeof(double) + sizeof(std::int32_t));
  const std::optional<std::uint64_t> available = platform::availableMemory();
  if (available && needed > *available / 10 * 9) tooManyEvents(eventCount);
}

}  // namespace

std::unique_ptr<GasEngine> makeEngine(EngineKind kind) {
  switch (kind) {
    case EngineKind::reference:
      return std::make_unique<ReferenceEngine>();
    case EngineKind::fast:
      return std::make_unique<FastEngine>();
    case EngineKind::fastOneThread:
      return std::make_unique<FastEngine>(false);
  }
  return nullptr;
}

void readInputs(GasrunState& state, const std::string& separator) {
  state.temperature = state.temperatureText.empty()
                          ? 300.0L
                          : platform::textToReal(state.temperatureText, separator);
  state.eventCount =
      state.eventCountText.empty() ? 1000 : platform::textToInteger(state.eventCountText);
  if (state.eventCount < 1)
    throw platform::UserError("Die Anzahl der Ereignisse muss eine natürliche Zahl sein");
}

std::uint64_t simulate(GasrunState& state, platform::UniformGenerator& random,
                       const SimulationSettings& settings) {
  platform::RunObserver& observer =
      settings.observer ? *settings.observer : platform::silentObserver();
  checkMemoryFor(state.eventCount);

  // Every run draws a new gas.
  const std::uint64_t seed =
      settings.seed ? *settings.seed : platform::UniformGenerator::clockSeed();
  random.reseed(seed);

  observer.phase("Gas aufstellen", 0);
  std::unique_ptr<GasEngine> particles = makeEngine(settings.engine);
  particles->setUp(state.temperature, random);

  // The N events fill slots 1..N in order; a floating-point failure ends
  // the run at the event that raised it.
  try {
    platform::assignOnLargePages(state.eventLog, static_cast<std::size_t>(state.eventCount) + 1,
                                 tEventEntry{});
  } catch (const std::bad_alloc&) {
    tooManyEvents(state.eventCount);
  }
  observer.phase("Ereignisse", state.eventCount);
  platform::FloatingPointScope watch;
  state.logIndex = 0;
  do {
    state.logIndex = state.logIndex + 1;
    state.eventLog[static_cast<std::size_t>(state.logIndex)] = particles->eventStep();
    watch.check();
    platform::stopIfCancelled(observer);
    if (state.logIndex % kProgressEvery == 0) observer.progress(state.logIndex);
  } while (state.logIndex != state.eventCount);
  observer.progress(state.eventCount);

  particles->release();

  // The collision intervals; the scope checks their sums on the way out.
  const std::int32_t K = collisionCount(state);
  try {
    platform::assignOnLargePages(state.intervals, static_cast<std::size_t>(K) + 1, 0.0L);
  } catch (const std::bad_alloc&) {
    tooManyEvents(state.eventCount);
  }
  buildIntervals(state.eventLog, state.eventCount, collisionKind, state.intervals);
  return seed;
}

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
