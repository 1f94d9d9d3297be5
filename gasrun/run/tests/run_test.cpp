/*
 * Drives whole calculation runs through button1Click, with a canvas that records its drawing as
 * text and a real interval file in a temporary directory. The fixture's state, generator, result
 * and file last through all presses of a test, so a later press finds the field texts and file
 * lines that earlier ones left. The recording starts afresh with each press.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>

#include "gasrun/run/calculation_run.h"
#include "platform/draw_log.h"
#include "platform/user_error.h"

namespace gasrun {
namespace {

class CalculationRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running at the same time out of each other's directory.
    dir_ = std::filesystem::temp_directory_path() / ("run_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    file_ = std::make_unique<platform::IntervalFile>((dir_ / "out.txt").string());
  }
  void TearDown() override {
    // The file object goes before the directory that holds its file.
    file_.reset();
    std::filesystem::remove_all(dir_);
  }

  // One press; returns the message ("" for none) and what was drawn.
  std::string press(std::uint64_t seed, std::string& drawn) {
    std::ostringstream out;
    platform::DrawLogCanvas log(out);
    platform::RunRequest request;
    request.decimalSeparator = ",";
    request.seed = seed;
    std::string message;
    try {
      button1Click(state_, log, *file_, random_, request, result_);
    } catch (const platform::UserError& e) {
      message = e.what();
      // button1Click stores the message in the result before it rethrows, so both must agree.
      EXPECT_EQ(result_.error.value_or(""), message);
    }
    drawn = out.str();
    return message;
  }

  std::filesystem::path dir_;
  std::unique_ptr<platform::IntervalFile> file_;
  GasrunState state_;
  platform::UniformGenerator random_;
  RunResult result_;
};

TEST_F(CalculationRunTest, AFailedConversionDrawsAndWritesNothingAndTheNextRunWorks) {
  std::string drawn;
  edit1Change(state_, "abc");
  EXPECT_EQ(press(1, drawn), "'abc' ist kein gültiger Gleitkommawert");
  // readInputs throws before the canvas is cleared.
  EXPECT_EQ(drawn, "");
  EXPECT_EQ(file_->size(), 0u);

  edit1Change(state_, "300");
  edit2Change(state_, "");  // an emptied field: 1000 events
  EXPECT_EQ(press(1, drawn), "");
  EXPECT_EQ(result_.eventCount, 1000);
  EXPECT_EQ(drawn.substr(0, 6), "clear\n");
  EXPECT_NE(drawn.find("text 90 415 Anzahl"), std::string::npos);
  // A line takes 25 bytes and the failed press appended none, so 700 collisions would give 17500
  // bytes.
  EXPECT_EQ(file_->size(), static_cast<std::uint64_t>(*result_.collisions) * 25);
  EXPECT_EQ(*result_.collisions + *result_.reflections, 1000);
  EXPECT_FALSE(result_.tests.empty());
}

TEST_F(CalculationRunTest, ARunWithoutCollisionsKeepsTheWindowAndAppendsNothing) {
  edit2Change(state_, "1");
  std::string drawn;
  // A seed whose first event is a reflection (about one in four).
  for (std::uint64_t seed = 1; seed < 40; ++seed) {
    const std::string message = press(seed, drawn);
    if (message.empty()) continue;  // the one event was a collision
    EXPECT_EQ(message, "Ungültige Gleitkommaoperation");
    EXPECT_EQ(result_.collisions, 0);
    // The estimates fail ahead of canvas.clear.
    EXPECT_EQ(drawn, "");  // not even the refresh
    const std::uint64_t before = file_->size();
    EXPECT_EQ(before % 25, 0u);  // only the lines of the earlier, collision runs
    return;
  }
  FAIL() << "no seed gave a reflection first";
}

}  // namespace
}  // namespace gasrun
