// The interval file "out.txt": created empty when the program starts, each
// run appends its series, one 23-character line and CR LF per value.
#pragma once

#include <cstdint>
#include <string>

#include "platform/types.h"

namespace platform {

class IntervalFile {
 public:
  // Creates the file empty (truncating an existing one). Throws UserError
  // with the input/output message when it cannot be created.
  explicit IntervalFile(const std::string& path);
  ~IntervalFile();
  IntervalFile(const IntervalFile&) = delete;
  IntervalFile& operator=(const IntervalFile&) = delete;

  // Appends series[1..count] and forces the lines to the disk, so that the
  // lines of a completed run survive whatever happens to the program later.
  // A failed write throws UserError "E/A-Fehler %d" and removes what this
  // call had written: the file keeps exactly the series of earlier calls.
  void append(const extendedvektor& series, std::int32_t count);

  // Bytes in the file: always a whole number of lines.
  std::uint64_t size() const { return size_; }

  static constexpr int kLineBytes = 25;

 private:
  void writeAll(const char* data, std::size_t length, std::uint64_t runStart);
  void discardFrom(std::uint64_t runStart);

  int fd_ = -1;
  std::uint64_t size_ = 0;
};

}  // namespace platform
