#include "platform/available_memory.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>

namespace platform {
namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kMiB = 1024 * 1024;

TEST(AvailableMemory, MemAvailableInBytes) {
  EXPECT_EQ(memAvailableOf("MemTotal:       16000000 kB\nMemFree:  100 kB\n"
                           "MemAvailable:   2048 kB\nBuffers: 5 kB\n"),
            2048u * 1024);
  EXPECT_EQ(memAvailableOf("MemTotal: 16000000 kB\n"), std::nullopt) << "an old kernel";
}

// A control-group file system of our own making: the groups' folders with
// their files, under mount points that a mountinfo text names.
class CgroupTree : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("available_memory_test_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  void group(const std::string& folder, const std::map<std::string, std::string>& files) {
    fs::create_directories(dir_ / folder);
    for (const auto& [name, text] : files) std::ofstream(dir_ / folder / name) << text;
  }
  // One mountinfo line: a mount of `root` at `mountPoint` (under dir_).
  std::string mount(const std::string& root, const std::string& mountPoint, const std::string& type,
                    const std::string& options) const {
    return "30 25 0:26 " + root + " " + (dir_ / mountPoint).string() + " rw,nosuid shared:9 - " +
           type + " cgroup " + options + "\n";
  }
  fs::path dir_;
};

TEST_F(CgroupTree, VersionOneTakesTheTightestEnclosingLimitLessWhatIsUsed) {
  // The group's own limit is loose; its parent's is 1000 MiB with 900 MiB
  // used, of which 100 MiB are page cache that can be dropped: 200 MiB left.
  group("v1/outer", {{"memory.limit_in_bytes", std::to_string(1000 * kMiB) + "\n"},
                     {"memory.usage_in_bytes", std::to_string(900 * kMiB) + "\n"},
                     {"memory.stat", "cache 5\ntotal_inactive_file " + std::to_string(100 * kMiB) +
                                         "\ninactive_file 7\n"}});
  group("v1/outer/job", {{"memory.limit_in_bytes", std::to_string(4000 * kMiB) + "\n"},
                         {"memory.usage_in_bytes", std::to_string(50 * kMiB) + "\n"}});
  group("v1", {{"memory.limit_in_bytes", "9223372036854771712\n"},  // no limit
               {"memory.usage_in_bytes", "123\n"}});
  const std::string mountinfo = "22 1 8:1 / / rw - ext4 /dev/root rw\n" +
                                mount("/", "v1", "cgroup", "rw,memory") +
                                mount("/", "cpu", "cgroup", "rw,cpu");
  EXPECT_EQ(cgroupRoom("5:cpu:/outer/job\n4:memory:/outer/job\n0::/\n", mountinfo), 200 * kMiB);
  EXPECT_EQ(cgroupRoom("5:cpu:/outer/job\n", mountinfo), std::nullopt) << "no memory controller";
  EXPECT_EQ(cgroupRoom("4:memory:/\n", mountinfo), std::nullopt) << "the top without a limit";
}

TEST_F(CgroupTree, VersionTwoInsideAContainerWhoseMountShowsItsOwnGroup) {
  // The container sees its group /machine/box at the mount point; the
  // process sits in /machine/box/app, limited to 300 MiB with 120 MiB used.
  group("unified/app",
        {{"memory.max", std::to_string(300 * kMiB) + "\n"},
         {"memory.current", std::to_string(130 * kMiB) + "\n"},
         {"memory.stat", "anon 1\ninactive_file " + std::to_string(10 * kMiB) + "\n"}});
  group("unified", {{"memory.max", "max\n"}, {"memory.current", "1\n"}});
  const std::string mountinfo = mount("/machine/box", "unified", "cgroup2", "rw,nsdelegate");
  EXPECT_EQ(cgroupRoom("0::/machine/box/app\n", mountinfo), 180 * kMiB);
  EXPECT_EQ(cgroupRoom("0::/elsewhere\n", mountinfo), std::nullopt) << "not under the mount";

  // Over the limit already: no room at all.
  group("unified/full", {{"memory.max", "1000\n"}, {"memory.current", "5000\n"}});
  EXPECT_EQ(cgroupRoom("0::/machine/box/full\n", mountinfo), 0u);
}

TEST(AvailableMemory, TheAddressSpaceLimitCounts) {
  EXPECT_EQ(addressSpaceRoom(1000, 400), 600u);
  EXPECT_EQ(addressSpaceRoom(400, 1000), 0u);

  // In a child, so that the limit does not stay on the tests: with room for
  // 64 MiB more address space, the probe says at most that.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::ifstream status("/proc/self/status");
    std::string key;
    std::uint64_t held = 0;
    while (status >> key)
      if (key == "VmSize:" && status >> held) break;
    const rlimit limit{held * 1024 + 64 * kMiB, RLIM_INFINITY};
    if (held == 0 || ::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(2);
    const std::optional<std::uint64_t> available = availableMemory();
    ::_exit(available && *available <= 64 * kMiB ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace platform
