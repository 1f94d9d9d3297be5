#include "platform/available_memory.h"

#include <sys/resource.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

namespace platform {

namespace {

// cgroup v1 writes "no limit" as the largest page count in bytes (about
// 2^63); no machine has a quarter of that.
constexpr std::uint64_t kNoLimitAbove = std::uint64_t{1} << 62;

std::optional<std::string> fileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::optional<std::uint64_t> numberOf(std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.remove_suffix(1);
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (;;) {
    const std::size_t at = text.find(separator);
    parts.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return parts;
    text.remove_prefix(at + 1);
  }
}

// The value of "key value" in a text of such lines (/proc/meminfo,
// memory.stat).
std::optional<std::uint64_t> keyedNumber(std::string_view text, std::string_view key) {
  for (std::string_view line : split(text, '\n')) {
    if (line.substr(0, key.size()) != key || line.size() == key.size() ||
        (line[key.size()] != ' ' && line[key.size()] != '\t'))
      continue;
    line.remove_prefix(key.size());
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    return numberOf(line.substr(0, line.find(' ')));
  }
  return std::nullopt;
}

// Mount points in /proc/self/mountinfo write blanks, tabs, line breaks and
// backslashes as octal escapes ("\040").
std::string unescaped(std::string_view field) {
  std::string text;
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size()) {
      int value = 0;
      bool octal = true;
      for (std::size_t j = 1; j <= 3; ++j) {
        const char c = field[i + j];
        octal = octal && c >= '0' && c <= '7';
        value = value * 8 + (c - '0');
      }
      if (octal) {
        text += static_cast<char>(value);
        i += 3;
        continue;
      }
    }
    text += field[i];
  }
  return text;
}

// One control-group hierarchy with a memory controller, as mounted.
struct Hierarchy {
  bool unified = false;  // cgroup v2
  std::string root;      // the group that the mount shows at its mount point
  std::string mountPoint;
};

std::vector<Hierarchy> memoryHierarchies(std::string_view mountinfo) {
  std::vector<Hierarchy> found;
  for (const std::string_view line : split(mountinfo, '\n')) {
    const std::vector<std::string_view> fields = split(line, ' ');
    const auto dash = std::find(fields.begin(), fields.end(), "-");
    if (fields.size() < 7 || dash == fields.end() || fields.end() - dash < 4) continue;
    const std::string_view type = dash[1];
    const std::vector<std::string_view> options = split(dash[3], ',');
    const bool unified = type == "cgroup2";
    const bool memory =
        type == "cgroup" && std::find(options.begin(), options.end(), "memory") != options.end();
    if (unified || memory) found.push_back({unified, unescaped(fields[3]), unescaped(fields[4])});
  }
  return found;
}

// The room under one group's own limit; none without a limit.
std::optional<std::uint64_t> roomOfGroup(const std::string& folder, bool unified) {
  const std::optional<std::string> limitText =
      fileText(folder + (unified ? "/memory.max" : "/memory.limit_in_bytes"));
  if (!limitText) return std::nullopt;
  const std::optional<std::uint64_t> limit = numberOf(*limitText);  // v2 "max": none
  if (!limit || *limit >= kNoLimitAbove) return std::nullopt;
  const std::optional<std::string> usageText =
      fileText(folder + (unified ? "/memory.current" : "/memory.usage_in_bytes"));
  const std::optional<std::uint64_t> usage = usageText ? numberOf(*usageText) : std::nullopt;
  if (!usage) return std::nullopt;
  std::uint64_t dropable = 0;
  if (const std::optional<std::string> stat = fileText(folder + "/memory.stat")) {
    // v1 counts the whole subtree under "total_".
    std::optional<std::uint64_t> inactive =
        unified ? std::nullopt : keyedNumber(*stat, "total_inactive_file");
    if (!inactive) inactive = keyedNumber(*stat, "inactive_file");
    dropable = inactive.value_or(0);
  }
  const std::uint64_t used = *usage > dropable ? *usage - dropable : 0;
  return addressSpaceRoom(*limit, used);
}

void takeSmaller(std::optional<std::uint64_t>& smallest, std::optional<std::uint64_t> value) {
  if (value && (!smallest || *value < *smallest)) smallest = value;
}

// A line of /proc/self/cgroup that places the process in a group of the
// memory controller (or of the unified hierarchy).
struct MemoryGroup {
  bool unified = false;
  std::string_view path;
};

// "hierarchy:controllers:path"; v2 is "0::path". None for a line of
// another controller.
std::optional<MemoryGroup> memoryGroupOf(std::string_view line) {
  const std::size_t first = line.find(':');
  const std::size_t second = first == std::string_view::npos ? first : line.find(':', first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  const std::vector<std::string_view> controllers =
      split(line.substr(first + 1, second - first - 1), ',');
  const bool unified =
      line.substr(0, first) == "0" && controllers.size() == 1 && controllers[0].empty();
  const bool memory =
      std::find(controllers.begin(), controllers.end(), "memory") != controllers.end();
  if (!unified && !memory) return std::nullopt;
  return MemoryGroup{unified, line.substr(second + 1)};
}

// The group's folder under the mount: its path below the mount's root;
// none when the mount does not show the group.
std::optional<std::string> groupFolder(const Hierarchy& h, std::string_view path) {
  std::string_view below = path;
  if (h.root != "/") {
    if (below.substr(0, h.root.size()) != h.root) return std::nullopt;
    below.remove_prefix(h.root.size());
    if (!below.empty() && below.front() != '/') return std::nullopt;
  }
  std::string folder = h.mountPoint + std::string(below);
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

// The room of the group in `folder` and of every enclosing one up to the
// mount point, the smallest taken into `room`.
void takeRoomUpToMount(std::optional<std::uint64_t>& room, std::string folder,
                       const std::string& mountPoint, bool unified) {
  for (;;) {
    takeSmaller(room, roomOfGroup(folder, unified));
    if (folder.size() <= mountPoint.size()) break;
    folder.erase(folder.find_last_of('/'));
    if (folder.size() < mountPoint.size()) break;
  }
}

}  // namespace

std::optional<std::uint64_t> memAvailableOf(std::string_view meminfo) {
  const std::optional<std::uint64_t> kilobytes = keyedNumber(meminfo, "MemAvailable:");
  if (!kilobytes) return std::nullopt;
  return *kilobytes * 1024;
}

std::optional<std::uint64_t> cgroupRoom(std::string_view cgroups, std::string_view mountinfo) {
  const std::vector<Hierarchy> hierarchies = memoryHierarchies(mountinfo);
  std::optional<std::uint64_t> room;
  for (const std::string_view line : split(cgroups, '\n')) {
    const std::optional<MemoryGroup> group = memoryGroupOf(line);
    if (!group) continue;
    for (const Hierarchy& h : hierarchies) {
      if (h.unified != group->unified) continue;
      if (std::optional<std::string> folder = groupFolder(h, group->path))
        takeRoomUpToMount(room, std::move(*folder), h.mountPoint, group->unified);
    }
  }
  return room;
}

std::optional<std::uint64_t> availableMemory() {
  std::optional<std::uint64_t> smallest;
  if (const std::optional<std::string> meminfo = fileText("/proc/meminfo"))
    takeSmaller(smallest, memAvailableOf(*meminfo));

  struct rlimit limit {};
  if (::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
    // VmSize: the address space the program holds now, in kB.
    const std::optional<std::string> status = fileText("/proc/self/status");
    const std::optional<std::uint64_t> held =
        status ? keyedNumber(*status, "VmSize:") : std::nullopt;
    takeSmaller(smallest, addressSpaceRoom(static_cast<std::uint64_t>(limit.rlim_cur),
                                           held.value_or(0) * 1024));
  }

  const std::optional<std::string> cgroups = fileText("/proc/self/cgroup");
  const std::optional<std::string> mountinfo = fileText("/proc/self/mountinfo");
  if (cgroups && mountinfo) takeSmaller(smallest, cgroupRoom(*cgroups, *mountinfo));
  return smallest;
}

}  // namespace platform
