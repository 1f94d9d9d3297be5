// Large arrays on large pages. A run of millions of events fills arrays of
// hundreds of megabytes; mapping them 4 kB at a time costs a page fault
// each, while Linux maps 2 MB at once in memory marked for transparent
// huge pages. The mark is a hint: the contents and the results are the
// same with or without it.
#pragma once

#include <cstddef>
#include <vector>

namespace platform {

// Marks the pages wholly inside [data, data + bytes) for huge pages where
// the system offers them on request; does nothing elsewhere, and for less
// than a huge page.
void preferLargePages(const void* data, std::size_t bytes);

// values := n copies of value, in memory marked before it is first written.
// Memory already held (capacity of at least n) is reused as it is; else it
// is given back before the new memory is taken, so that the old and the new
// array never take memory at the same time.
template <class T>
void assignOnLargePages(std::vector<T>& values, std::size_t n, const T& value) {
  if (values.capacity() < n) {
    std::vector<T>().swap(values);
    values.reserve(n);
    preferLargePages(values.data(), n * sizeof(T));
  }
  values.assign(n, value);
}

}  // namespace platform
