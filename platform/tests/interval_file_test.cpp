/*
 * Checks that IntervalFile empties its file on opening, then appends runs of numbers as 25-byte
 * lines, and that a failed append leaves the earlier runs whole. The tests read the file while the
 * object is still open, so an append must have reached it on return. Refusals (file in use, FIFO)
 * arrive as IntervalFileRefused, system errors as UserError.
 */
#include "platform/interval_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "platform/user_error.h"

namespace platform {
namespace {

std::string contents(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  // For an empty file this sets failbit on text, as no character is inserted, but str() still
  // returns "".
  text << in.rdbuf();
  return text.str();
}

class IntervalFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("interval_file_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path dir_;
};

TEST_F(IntervalFileTest, CreatesEmptyAndAppendsRunAfterRun) {
  const auto path = dir_ / "out.txt";
  std::ofstream(path) << "left over from an earlier program run\n";
  IntervalFile file(path.string());
  EXPECT_EQ(contents(path), "");  // truncated at creation

  file.append({0.0L, 3e-9L, 5e-10L, 5e-10L}, 3);
  file.append({0.0L, -3e-9L, 99.0L}, 1);  // only entries 1..count are written
  EXPECT_EQ(contents(path),
            " 3.00000000000000E-0009\r\n"
            " 5.00000000000000E-0010\r\n"
            " 5.00000000000000E-0010\r\n"
            "-3.00000000000000E-0009\r\n");
  EXPECT_EQ(file.size(), 4u * 25u);
}

TEST_F(IntervalFileTest, CannotBeCreated) {
  try {
    IntervalFile file((dir_ / "no" / "such" / "out.txt").string());
    ADD_FAILURE();
  } catch (const UserError& e) {
    EXPECT_STREQ(e.what(), "Datei nicht gefunden");
  }
}

TEST_F(IntervalFileTest, FullDiskKeepsWholeLinesAndReportsTheError) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  // /dev/full opens normally and fails on writing for lack of space, so the error comes from
  // append() and not from the constructor.
  IntervalFile file("/dev/full");
  try {
    file.append({0.0L, 1.0L}, 1);
    ADD_FAILURE();
  } catch (const UserError& e) {
    EXPECT_STREQ(e.what(), "E/A-Fehler 101");
  }
}

TEST_F(IntervalFileTest, AFileEmptiedMeanwhileGetsTheNextRunAtItsStartWithoutAHole) {
  const auto path = dir_ / "out.txt";
  IntervalFile file(path.string());
  file.append({0.0L, 1.0L, 2.0L}, 2);
  std::filesystem::resize_file(path, 0);  // another program empties it
  // The 50 bytes written before are gone; writing on at offset 50 would leave a hole of zero bytes
  // in front of the new line.
  file.append({0.0L, 3.0L}, 1);
  EXPECT_EQ(contents(path), " 3.00000000000000E+0000\r\n");
}

TEST_F(IntervalFileTest, ASecondProgramOnTheSameFileIsRefusedBeforeItEmptiesIt) {
  const auto path = dir_ / "out.txt";
  IntervalFile first(path.string());
  first.append({0.0L, 1.0L}, 1);
  try {
    // The extra "." makes the path text differ, so a mere comparison of names would miss that this
    // is the same file.
    IntervalFile second((dir_ / "." / "out.txt").string());
    ADD_FAILURE();
  } catch (const IntervalFileRefused& e) {
    EXPECT_EQ(std::string(e.what()), "Die Datei \"" + (dir_ / "." / "out.txt").string() +
                                         "\" wird schon von einem anderen Programm benutzt");
  }
  EXPECT_EQ(contents(path), " 1.00000000000000E+0000\r\n");
}

TEST_F(IntervalFileTest, AFifoIsRefusedWithoutWaitingForAReader) {
  const auto path = dir_ / "out.txt";
  // Opening a FIFO for writing blocks until a reader appears unless the open is non-blocking, so a
  // plain open would hang this test.
  ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
  EXPECT_THROW(IntervalFile file(path.string()), IntervalFileRefused);
}

TEST_F(IntervalFileTest, TheFileSizeLimitFailsTheRunAndKeepsTheEarlierRuns) {
  const extendedvektor next{0.0L, 4.0L, 5.0L};
  // made[0] gets entry 1 and made[1] entry 2, so both ways write the same two lines.
  std::vector<std::string> made(2);
  appendIntervalLines(made[0], next, 1, 1);
  appendIntervalLines(made[1], next, 2, 2);
  // The series formatted here, and its lines made beforehand.
  const std::vector<std::function<void(IntervalFile&)>> appends{
      [&](IntervalFile& file) { file.append(next, 2); },
      [&](IntervalFile& file) { file.appendLines(made); }};
  for (std::size_t way = 0; way < appends.size(); ++way) {
    const auto path = dir_ / ("out" + std::to_string(way) + ".txt");
    IntervalFile file(path.string());
    file.append({0.0L, 1.0L, 2.0L, 3.0L}, 3);  // 75 bytes

    rlimit previous{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous), 0);
    // Exceeding the limit raises SIGXFSZ, which by default ends the process; ignored, it lets the
    // write fail with an error code instead.
    const auto previousHandler = ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = previous;
    limit.rlim_cur = 100;  // room for one more line, not two
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    // Checked after limit and handler are back, since the limit holds for every regular file the
    // process writes, a redirected test report included.
    std::string message;
    try {
      appends[way](file);
    } catch (const UserError& e) {
      message = e.what();
    }
    ::setrlimit(RLIMIT_FSIZE, &previous);
    ::signal(SIGXFSZ, previousHandler);

    // The line for 4 would fit into bytes 75 to 99, the one for 5 would not; neither may remain.
    EXPECT_EQ(message, "E/A-Fehler 101") << way;
    EXPECT_EQ(std::filesystem::file_size(path), 75u) << "no line of the failed run, no half line";
    EXPECT_EQ(file.size(), 75u) << way;
    appends[way](file);  // with room again
    EXPECT_EQ(contents(path).substr(75), " 4.00000000000000E+0000\r\n 5.00000000000000E+0000\r\n")
        << way;
  }
}

}  // namespace
}  // namespace platform
