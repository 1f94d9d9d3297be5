// The event log of a run and the collision-interval series derived from it.
#pragma once

#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "platform/types.h"

namespace gasrun {

static_assert(std::numeric_limits<long double>::digits == 64,
              "the event log stores the 80-bit x87 extended real");

// One event: the time since the previous event (any sign) and its kind,
// 1 = reflection at the wall, 2 = collision of two disks. Held compactly in
// 11 bytes: the 10 significant bytes of the extended real and the kind.
class tEventEntry {
 public:
  tEventEntry() = default;
  tEventEntry(long double timeStep, std::uint8_t kind) : kind_(kind) {
    std::memcpy(timeStep_, &timeStep, sizeof timeStep_);
  }
  long double timeStep() const {
    long double value = 0.0L;
    std::memcpy(&value, timeStep_, sizeof timeStep_);
    return value;
  }
  std::uint8_t kind() const { return kind_; }

 private:
  unsigned char timeStep_[10] = {};
  std::uint8_t kind_ = 0;
};

// Slots 1..N hold the events of the run in order; slot 0 is not used.
using tZeitintervallstore = std::vector<tEventEntry>;

// The number of entries in slots 1..eventCount of the given kind.
std::int32_t countKind(const tZeitintervallstore& eventLog, std::int32_t eventCount,
                       std::uint8_t kind);

// series[1..countKind(kind)] := the time from each event of the kind to the
// previous one of that kind (for the first, from the start): the running sum
// of the time steps since, each step added to the sum as it comes. What
// follows the last event of the kind belongs to no interval.
void buildIntervals(const tZeitintervallstore& eventLog, std::int32_t eventCount, std::uint8_t kind,
                    extendedvektor& series);

}  // namespace gasrun
