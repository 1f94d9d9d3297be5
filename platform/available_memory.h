// How much more memory the program can take before the system refuses it or
// ends the program: the smallest of
// - the memory the system has available (MemAvailable of /proc/meminfo),
// - what the address-space limit (ulimit -v, RLIMIT_AS) leaves beside the
//   address space the program already holds, and
// - what the memory limit of the program's control group leaves beside what
//   the group already uses (cgroup v2 memory.max, or cgroup v1
//   memory.limit_in_bytes; every enclosing group's limit counts too). Page
//   cache the group can drop (its inactive file pages) counts as free.
// A large allocation beyond the first two fails at once; beyond the third
// the kernel ends the program when the pages are touched, without a message.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The smallest of the three that are known; none when none is (a system
// without /proc).
std::optional<std::uint64_t> availableMemory();

// The parts, for tests and for the probe above.

// MemAvailable of a /proc/meminfo text, in bytes.
std::optional<std::uint64_t> memAvailableOf(std::string_view meminfo);

// Room under the memory limits of the control group that a /proc/self/cgroup
// text names, with the mounts of a /proc/self/mountinfo text; the group's
// files are read from the file system under the mount points found there.
// None when no memory limit applies or none can be read.
std::optional<std::uint64_t> cgroupRoom(std::string_view cgroups, std::string_view mountinfo);

// What an address-space limit leaves: limit - used, or 0 beyond it.
inline std::uint64_t addressSpaceRoom(std::uint64_t limit, std::uint64_t used) {
  return limit > used ? limit - used : 0;
}

}  // namespace platform
