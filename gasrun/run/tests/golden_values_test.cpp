// Pinned results: hashes of the event log and of the interval file's bytes
// for fixed seeds, on every engine. Both engines share the collision
// response and the event times (collision_response.h, event_times.h), so a
// change of rounding there changes both alike and passes their comparison;
// it changes these hashes. The constants change only on purpose, with the
// reason in the commit that changes them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "gasrun/run/interval_lines.h"
#include "gasrun/run/run_inputs.h"
#include "gasrun/run/simulation.h"
#include "platform/interval_file.h"

namespace gasrun {
namespace {

// FNV-1a, 64 bits: a small, fully specified hash.
class Fnv1a64 {
 public:
  void add(std::string_view bytes) {
    for (const char c : bytes) {
      hash_ ^= static_cast<unsigned char>(c);
      hash_ *= 0x100000001b3u;
    }
  }
  std::uint64_t value() const { return hash_; }

 private:
  std::uint64_t hash_ = 0xcbf29ce484222325u;
};

std::uint64_t fnv1a64(std::string_view bytes) {
  Fnv1a64 hash;
  hash.add(bytes);
  return hash.value();
}

// The published test vectors of FNV-1a 64.
TEST(Fnv1a64, GivesThePublishedValues) {
  EXPECT_EQ(fnv1a64(""), 0xcbf29ce484222325u);
  EXPECT_EQ(fnv1a64("a"), 0xaf63dc4c8601ec8cu);
  EXPECT_EQ(fnv1a64("foobar"), 0x85944171f73967e8u);
}

// Slots 1..N, each as the 10 bytes of its extended time step (x87 layout,
// little-endian) followed by its kind.
std::uint64_t eventLogHash(const tZeitintervallstore& log, std::int32_t eventCount) {
  Fnv1a64 hash;
  for (std::int32_t n = 1; n <= eventCount; ++n) {
    const tEventEntry& entry = log[static_cast<std::size_t>(n)];
    const long double dt = entry.timeStep();
    char bytes[11];
    std::memcpy(bytes, &dt, 10);
    bytes[10] = static_cast<char>(entry.kind());
    hash.add(std::string_view(bytes, sizeof bytes));
  }
  return hash.value();
}

struct Golden {
  const char* temperature;  // as typed into the field
  std::uint64_t seed;
  std::int32_t collisions;
  std::uint64_t eventLog;
  std::uint64_t intervalFile;
};

// 20 000 events each: room temperature, and a gas so cold that its speeds
// are some 1e-26 of those at room temperature (and its intervals 1e26 times
// as long), still simulated by the fast engine's own arithmetic.
constexpr Golden kGolden[] = {
    {"300", 1, 14597, 0x28d5e39835b58123u, 0x5050c33af55a0b77u},
    {"1e-50", 2, 14556, 0x940894bc1f194275u, 0x0947744e40f49dd2u},
};

class GoldenValues : public ::testing::TestWithParam<EngineKind> {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("golden_values_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::filesystem::path dir_;
};

TEST_P(GoldenValues, EventLogAndIntervalFileOfFixedSeeds) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  if (GetParam() == EngineKind::reference)
    GTEST_SKIP() << "the reference engine is too slow under the sanitizers (the ci preset runs it)";
#endif
  for (const Golden& g : kGolden) {
    SCOPED_TRACE(std::string(g.temperature) + " K, seed " + std::to_string(g.seed));
    GasrunState state;
    edit1Change(state, g.temperature);
    edit2Change(state, "20000");
    readInputs(state, ".");
    platform::UniformGenerator random;
    SimulationSettings settings;
    settings.seed = g.seed;
    settings.engine = GetParam();
    simulate(state, random, settings);
    EXPECT_EQ(collisionCount(state), g.collisions);
    EXPECT_EQ(eventLogHash(state.eventLog, state.eventCount), g.eventLog);

    const std::filesystem::path path = dir_ / "out.txt";
    {
      platform::IntervalFile file(path.string());
      IntervalLinesAhead(state.intervals, collisionCount(state), true).appendTo(file);
    }
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    EXPECT_EQ(fnv1a64(bytes.str()), g.intervalFile);
  }
}

INSTANTIATE_TEST_SUITE_P(Engines, GoldenValues,
                         ::testing::Values(EngineKind::reference, EngineKind::fast,
                                           EngineKind::fastOneThread),
                         [](const auto& info) {
                           switch (info.param) {
                             case EngineKind::reference:
                               return "reference";
                             case EngineKind::fast:
                               return "fast";
                             case EngineKind::fastOneThread:
                               return "fastOneThread";
                           }
                           return "unknown";
                         });

}  // namespace
}  // namespace gasrun
