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
      // Keep the whole lines of this run that reached the file, drop a
      // partial last line, so that the file stays a file of lines.
      const std::uint64_t whole = runStart + (size_ - runStart) / kLineBytes * kLineBytes;
      if (::ftruncate(fd_, static_cast<off_t>(whole)) == 0) size_ = whole;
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
  if (::fdatasync(fd_) != 0 && errno != EINVAL && errno != EROFS) throw ioFailure(errno);
}

}  // namespace platform
