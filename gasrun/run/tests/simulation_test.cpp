/*
 * Checks the path from typed texts through readInputs and simulate to the interval lines in a
 * file. GasrunState carries the data: the edit calls put texts into it, readInputs turns them into
 * numbers, and simulate leaves the intervals that IntervalLinesAhead formats. Refusals are
 * compared by their UserError text. File contents are compared byte for byte between runs with
 * equal seeds and between formatting with and without a thread of its own.
 */
#include "gasrun/run/simulation.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cfenv>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "gasrun/run/interval_lines.h"
#include "gasrun/run/run_inputs.h"
#include "platform/user_error.h"

namespace gasrun {
namespace {

// An empty result means that f ended without a UserError; another type of exception passes through
// and fails the test.
std::string messageOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const platform::UserError& e) {
    return e.what();
  }
  return "";
}

TEST(ReadInputs, DefaultsConversionsAndRefusals) {
  struct Case {
    const char* temperatureText;
    const char* eventCountText;
    // A 0 here or in eventCount means that the stored value is not compared, as after "abc". The
    // -3 row does compare, so a refused count must still have been stored.
    long double temperature;
    std::int32_t eventCount;
    const char* message;
  };
  const Case cases[] = {
      {"", "", 300.0L, 1000, ""},
      {"3,9e2", " 5 ", 390.0L, 5, ""},
      {"1e-5", "1", 1e-5L, 1, ""},
      {"abc", "", 0, 0, "'abc' ist kein gültiger Gleitkommawert"},
      {"300.5", "", 0, 0, "'300.5' ist kein gültiger Gleitkommawert"},  // "," is the separator here
      {"250", "1,5", 250.0L, 0, "'1,5' ist kein gültiger Integerwert"},  // temperature stays set
      {"", "0", 300.0L, 0, "Die Anzahl der Ereignisse muss eine natürliche Zahl sein"},
      {"", "-3", 300.0L, -3, "Die Anzahl der Ereignisse muss eine natürliche Zahl sein"},
  };
  for (const auto& c : cases) {
    GasrunState state;
    edit1Change(state, c.temperatureText);
    edit2Change(state, c.eventCountText);
    EXPECT_EQ(messageOf([&] { readInputs(state, ","); }), c.message)
        << c.temperatureText << " / " << c.eventCountText;
    if (c.temperature != 0) {
      EXPECT_EQ(state.temperature, c.temperature);
    }
    if (c.eventCount != 0) {
      EXPECT_EQ(state.eventCount, c.eventCount);
    }
  }
}

TEST(Simulate, TemperaturesThatCannotBeSimulated) {
  for (const char* text : {"-1", "0"}) {
    GasrunState state;
    edit1Change(state, text);
    // Stands outside messageOf: both temperatures must pass the reading and be refused by simulate
    // alone.
    readInputs(state, ".");
    platform::UniformGenerator random;
    SimulationSettings settings;
    settings.seed = 1;
    EXPECT_EQ(messageOf([&] { simulate(state, random, settings); }),
              "Ungültige Gleitkommaoperation")
        << text;
  }
}

class IntervalFileRuns : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running at the same time out of each other's directory.
    dir_ =
        std::filesystem::temp_directory_path() / ("simulation_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Runs `runs` presses with 1000 events from the seed onwards; returns the
  // file's contents and the collision counts.
  std::string runAndRead(const std::string& name, std::uint64_t seed, int runs,
                         std::vector<std::int32_t>& counts) {
    const auto path = dir_ / name;
    platform::IntervalFile file(path.string());
    // State and generator are shared by all runs of a call, so a later run starts from what the
    // earlier one left; only the seed moves on, 99 then 100 for two runs.
    GasrunState state;
    platform::UniformGenerator random;
    for (int r = 0; r < runs; ++r) {
      readInputs(state, ".");
      SimulationSettings settings;
      settings.seed = seed + static_cast<std::uint64_t>(r);
      settings.engine = EngineKind::reference;
      simulate(state, random, settings);
      counts.push_back(collisionCount(state));
      IntervalLinesAhead(state.intervals, collisionCount(state), false).appendTo(file);
    }
    // The IntervalFile is still open here, so appendTo must already have made its lines visible to
    // other readers.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  std::filesystem::path dir_;
};

TEST_F(IntervalFileRuns, RunsAppendTheirLinesAndSeedsRepeat) {
  std::vector<std::int32_t> counts;
  const std::string two = runAndRead("a.txt", 99, 2, counts);
  ASSERT_EQ(counts.size(), 2u);
  EXPECT_GT(counts[0], 600);  // about 73 % of 1000 events are collisions
  // A line takes 25 bytes: 23 characters, then CR and LF.
  EXPECT_EQ(two.size(), static_cast<std::size_t>(counts[0] + counts[1]) * 25);
  for (std::size_t at = 0; at < two.size(); at += 25) {
    ASSERT_EQ(two.substr(at + 23, 2), "\r\n");
    ASSERT_EQ(two[at], ' ');  // every interval of a normal run is positive
  }
  std::vector<std::int32_t> again;
  EXPECT_EQ(runAndRead("b.txt", 99, 2, again), two);  // byte-identical for the same seeds
  std::vector<std::int32_t> first;
  const std::string one = runAndRead("c.txt", 99, 1, first);
  EXPECT_EQ(two.substr(0, one.size()), one);  // the first run's lines come first
}

// A series long enough for several of the formatting thread's blocks, in
// the rounding modes a caller may have set: its lines made ahead are those
// made when appended; a series that is not appended leaves the file alone.
TEST_F(IntervalFileRuns, LinesMadeAheadAreTheLinesMadeWhenAppended) {
  // Index 0 is unused, which leaves two full blocks and 1000 further values to format.
  extendedvektor series(2 * IntervalLinesAhead::kBlock + 1'001, 0.0L);
  std::mt19937_64 bits(7);
  // The top 53 random bits times 2^-53 give a value in [0, 1), so the intervals run from 1e-13 to
  // just under 3.701e-10, all positive.
  for (std::size_t i = 1; i < series.size(); ++i)
    series[i] = static_cast<long double>(bits() >> 11) * 0x1p-53L * 3.7e-10L + 1e-13L;
  const auto count = static_cast<std::int32_t>(series.size() - 1);
  for (const int mode : {FE_TONEAREST, FE_UPWARD}) {
    ASSERT_EQ(std::fesetround(mode), 0);
    std::string texts[2];
    for (const bool ownThread : {false, true}) {
      // Gives lines0.txt and lines1.txt in both rounding modes, so the size check below also needs
      // the second pass to start the files afresh.
      const auto path = dir_ / ("lines" + std::to_string(ownThread) + ".txt");
      platform::IntervalFile file(path.string());
      {
        // Destroyed at once without appendTo, possibly with its formatting still under way.
        IntervalLinesAhead dropped(series, count, ownThread);  // a run that fails
      }
      IntervalLinesAhead lines(series, count, ownThread);
      if (ownThread && std::thread::hardware_concurrency() > 1) {
        EXPECT_TRUE(lines.madeAhead());
      }
      lines.appendTo(file);
      std::ifstream in(path, std::ios::binary);
      std::ostringstream text;
      text << in.rdbuf();
      texts[ownThread ? 1 : 0] = text.str();
    }
    // Restored before the checks so that the changed rounding does not reach later tests.
    std::fesetround(FE_TONEAREST);
    EXPECT_EQ(texts[0].size(), series.size() * 25 - 25);
    // Compared as a bool so that a failure does not print both long texts.
    EXPECT_TRUE(texts[0] == texts[1]) << mode;
  }
}

}  // namespace
}  // namespace gasrun
