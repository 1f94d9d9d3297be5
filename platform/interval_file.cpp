#include "platform/interval_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/number_text.h"
#include "platform/user_error.h"

namespace platform {

namespace {
constexpr std::size_t kBufferLines = 4096;
}

IntervalFile::IntervalFile(const std::string& path) {
  fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd_ < 0) throw ioFailure(errno);
}

IntervalFile::~IntervalFile() {
  if (fd_ >= 0) ::close(fd_);
}

void IntervalFile::writeAll(const char* data, std::size_t length, std::uint64_t runStart) {
  while (length > 0) {
    const ssize_t written = ::pwrite(fd_, data, length, static_cast<off_t>(size_));
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      const int error = written < 0 ? errno : ENOSPC;
      // A run's series is appended whole or not at all: the lines of a
      // failed run are cut off again, so that the file holds only complete
      // series and a reader cannot take part of one for a whole run.
      discardFrom(runStart);
      throw ioFailure(error);
    }
    data += written;
    length -= static_cast<std::size_t>(written);
    size_ += static_cast<std::uint64_t>(written);
  }
}

void IntervalFile::append(const extendedvektor& series, std::int32_t count) {
  const std::uint64_t runStart = size_;
  std::string buffer;
  buffer.reserve(kBufferLines * kLineBytes);
  for (std::int32_t i = 1; i <= count; ++i) {
    buffer += intervalLine(series[static_cast<std::size_t>(i)]);
    buffer += "\r\n";
    if (buffer.size() >= kBufferLines * kLineBytes) {
      writeAll(buffer.data(), buffer.size(), runStart);
      buffer.clear();
    }
  }
  writeAll(buffer.data(), buffer.size(), runStart);
  // Files that cannot be synchronised (EINVAL: pipes, special files) are
  // taken as written.
  if (::fdatasync(fd_) != 0 && errno != EINVAL && errno != EROFS) {
    const int error = errno;
    discardFrom(runStart);
    throw ioFailure(error);
  }
}

void IntervalFile::discardFrom(std::uint64_t runStart) {
  if (::ftruncate(fd_, static_cast<off_t>(runStart)) == 0) size_ = runStart;
}

}  // namespace platform
