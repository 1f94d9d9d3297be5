#include "platform/large_pages.h"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace platform {

void preferLargePages(const void* data, std::size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  constexpr std::uintptr_t kHugePage = std::uintptr_t{1} << 21;
  constexpr std::uintptr_t kPage = 4096;
  if (data == nullptr || bytes < kHugePage) return;
  // madvise takes whole pages; the pages at either end that the array
  // shares with other memory are left alone.
  const auto address = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t begin = (address + kPage - 1) & ~(kPage - 1);
  const std::uintptr_t end = (address + bytes) & ~(kPage - 1);
  if (end <= begin) return;
  // The first whole page, reached from the array's own pointer.
  void* first = const_cast<char*>(static_cast<const char*>(data)) + (begin - address);
  // A kernel without transparent huge pages refuses (EINVAL): the pages
  // stay as they are.
  (void)::madvise(first, end - begin, MADV_HUGEPAGE);
#else
  (void)data;
  (void)bytes;
#endif
}

}  // namespace platform
