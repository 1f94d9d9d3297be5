/*
 * Copies a FIFO or character device into a memory file before the run reads it, and leaves any
 * other path alone. The constructor does all the reading, alternating between a check for a stop
 * request, a short poll and a read. The object must live until the run has opened path(), since
 * the destructor closes the descriptor that path names.
 */
#include "shell/staged_input.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/user_error.h"

namespace shell {

namespace {

constexpr int kPollMs = 100;
constexpr std::size_t kChunk = 1 << 16;

struct Descriptor {
  int fd;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

// write may take only part of the data, so the rest is offered again; a write of 0 bytes counts as
// a full device.
void writeAll(int fd, const char* data, std::size_t length) {
  while (length > 0) {
    const ssize_t written = ::write(fd, data, length);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) throw platform::ioFailure(written < 0 ? errno : ENOSPC);
    data += written;
    length -= static_cast<std::size_t>(written);
  }
}

}  // namespace

StagedInput::StagedInput(const std::string& path, platform::RunObserver& observer) : path_(path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0 || !(S_ISFIFO(status.st_mode) || S_ISCHR(status.st_mode)))
    return;

  // Opening a FIFO for reading without O_NONBLOCK waits for a writer.
  const Descriptor source{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
  if (source.fd < 0) throw platform::ioFailure(errno);
  copy_ = ::memfd_create("data", MFD_CLOEXEC);
  if (copy_ < 0) throw platform::ioFailure(errno);

  observer.phase("Datei lesen", 0);
  std::vector<char> buffer(kChunk);
  std::int64_t done = 0;
  bool writerSeen = false;
  for (;;) {
    platform::stopIfCancelled(observer);
    pollfd wait{source.fd, POLLIN, 0};
    const int ready = ::poll(&wait, 1, kPollMs);
    if (ready < 0 && errno != EINTR) throw platform::ioFailure(errno);
    // A timeout or an interrupting signal leads back to the stop check.
    if (ready <= 0) continue;
    const ssize_t count = ::read(source.fd, buffer.data(), buffer.size());
    if (count < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      throw platform::ioFailure(errno);
    }
    if (count == 0) {
      // A FIFO that never had a writer reads as ended only on some systems;
      // the end comes with the last writer's close (POLLHUP).
      if (!S_ISFIFO(status.st_mode) || writerSeen || (wait.revents & POLLHUP)) break;
      continue;
    }
    // From the first data on, an empty read of a FIFO means its end.
    writerSeen = true;
    writeAll(copy_, buffer.data(), static_cast<std::size_t>(count));
    done += count;
    observer.progress(done);
  }
  // Opening this path on Linux starts at offset 0, although copy_ itself now stands at the end.
  path_ = "/proc/self/fd/" + std::to_string(copy_);
}

StagedInput::~StagedInput() {
  if (copy_ >= 0) ::close(copy_);
}

}  // namespace shell
