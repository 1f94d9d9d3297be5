#include "gasrun/run/simulation.h"

#include <memory>
#include <new>
#include <optional>
#include <string>

#include "platform/available_memory.h"
#include "platform/floating_point.h"
#include "platform/large_pages.h"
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

}  // namespace gasrun
