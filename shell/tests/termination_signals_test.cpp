// Signals that end the program: the temporary files go with it, a signal
// the program was started with ignored stays ignored, and a run's lines
// being appended are made whole first. Each case runs in a child process,
// which the signal ends.
#include "shell/termination_signals.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "platform/interval_file.h"

namespace shell {
namespace {

namespace fs = std::filesystem;

// Runs `child` in a child process; its wait status.
int inChild(const std::function<void()>& child) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    child();
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return status;
}

bool endedBy(int status, int signal) {
  return WIFSIGNALED(status) && WTERMSIG(status) == signal;
}

class TerminationSignals : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("termination_signals_test_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string at(const std::string& name) const { return (dir_ / name).string(); }
  fs::path dir_;
};

TEST_F(TerminationSignals, TheRegisteredTemporaryFilesGoWithTheProgram) {
  for (const int signal : {SIGTERM, SIGHUP, SIGINT, SIGUSR1}) {
    std::ofstream(at("temporary")) << "part";
    std::ofstream(at("renamed")) << "whole";
    const int status = inChild([&] {
      endCleanlyOnSignals();
      const RemovedOnSignal temporary(at("temporary"));
      RemovedOnSignal renamed(at("renamed"));
      renamed.release();  // in place under its final name
      ::raise(signal);
    });
    EXPECT_TRUE(endedBy(status, signal)) << signal << ": ended by its default action";
    EXPECT_FALSE(fs::exists(at("temporary"))) << signal;
    EXPECT_TRUE(fs::exists(at("renamed"))) << signal;
  }
}

TEST_F(TerminationSignals, ASignalIgnoredAtStartStaysIgnored) {
  // As nohup starts a program: SIGHUP ignored.
  std::ofstream(at("temporary")) << "part";
  const int status = inChild([&] {
    ::signal(SIGHUP, SIG_IGN);
    endCleanlyOnSignals();
    const RemovedOnSignal temporary(at("temporary"));
    ::raise(SIGHUP);
  });
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(fs::exists(at("temporary")));
}

TEST_F(TerminationSignals, ARunBeingAppendedIsMadeWholeBeforeTheProgramEnds) {
  // Some 50 MB of lines, written in pieces: the signal comes after the
  // first piece is in the file.
  constexpr std::int32_t kCount = 2'000'000;
  const std::string path = at("out.txt");
  const int status = inChild([&] {
    endCleanlyOnSignals();
    platform::IntervalFile file(path);
    const extendedvektor series(static_cast<std::size_t>(kCount) + 1, 1.5e-9L);
    std::thread sender([&path] {
      struct stat status {};
      while (::stat(path.c_str(), &status) != 0 || status.st_size == 0) std::this_thread::yield();
      ::kill(::getpid(), SIGTERM);
    });
    sender.detach();
    file.append(series, kCount);
    ::_exit(0);  // not reached: the signal ends the program after the append
  });
  EXPECT_TRUE(endedBy(status, SIGTERM));
  EXPECT_EQ(fs::file_size(path), std::uintmax_t{kCount} * platform::IntervalFile::kLineBytes)
      << "the run's lines, all of them";
}

}  // namespace
}  // namespace shell
