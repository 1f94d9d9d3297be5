#include "platform/large_pages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

namespace platform {
namespace {

// The VmFlags of the mapping that holds `address`, from /proc/self/smaps,
// or "" when there is none.
std::string mappingFlags(const void* address) {
  const auto at = reinterpret_cast<std::uintptr_t>(address);
  std::ifstream smaps("/proc/self/smaps");
  std::string line;
  bool inside = false;
  while (std::getline(smaps, line)) {
    std::uintptr_t begin = 0, end = 0;
    char dash = 0;
    std::istringstream range(line);
    if (range >> std::hex >> begin >> dash >> end && dash == '-') {
      inside = begin <= at && at < end;
    } else if (inside && line.rfind("VmFlags:", 0) == 0) {
      return line;
    }
  }
  return "";
}

bool hugePagesOnRequest() {
  std::ifstream enabled("/sys/kernel/mm/transparent_hugepage/enabled");
  std::string modes;
  std::getline(enabled, modes);
  return modes.find("[madvise]") != std::string::npos ||
         modes.find("[always]") != std::string::npos;
}

TEST(LargePages, AssignGivesTheValuesAndKeepsMemoryAlreadyHeld) {
  std::vector<std::uint32_t> values = {1, 2, 3};
  assignOnLargePages(values, 3u << 20, 7u);
  ASSERT_EQ(values.size(), 3u << 20);
  EXPECT_EQ(values.front(), 7u);
  EXPECT_EQ(values.back(), 7u);
  const std::uint32_t* held = values.data();
  assignOnLargePages(values, 5, 9u);  // fits: the same memory
  EXPECT_EQ(values, std::vector<std::uint32_t>(5, 9u));
  EXPECT_EQ(values.data(), held);
  assignOnLargePages(values, 0, 0u);
  EXPECT_TRUE(values.empty());
}

// Where the system offers huge pages on request, a large array's mapping
// carries the request (flag hg); a small one is left alone.
TEST(LargePages, LargeArraysAreMarked) {
  if (!hugePagesOnRequest()) GTEST_SKIP() << "no transparent huge pages here";
  std::vector<double> large;
  assignOnLargePages(large, 4u << 20, 1.5);
  EXPECT_NE(mappingFlags(large.data() + large.size() / 2).find(" hg"), std::string::npos);
  std::vector<double> small;
  assignOnLargePages(small, 1000, 1.5);
  preferLargePages(nullptr, 1u << 30);  // nothing to mark
  EXPECT_EQ(small, std::vector<double>(1000, 1.5));
}

}  // namespace
}  // namespace platform
