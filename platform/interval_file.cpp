#include "platform/interval_file.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <string_view>

#include "platform/number_text.h"
#include "platform/numbered_backup.h"

namespace platform {

namespace {
constexpr std::int64_t kBufferLines = 4096;
constexpr int kLockWaitMs = 100;  // between looks at the observer while waiting for a lock

// A byte-range lock of the open file; 0, EAGAIN when another holds one in
// the way, or the error of a file without such locks.
int setLock(int fd, short type, off_t start, off_t length, bool wait) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = start;
  lock.l_len = length;
  while (::fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &lock) != 0) {
    if (errno == EINTR) continue;
    return errno == EACCES ? EAGAIN : errno;
  }
  return 0;
}

// Touched by signal handlers: lock-free.
std::atomic<bool> appending{false};
std::atomic<int> deferredSignal{0};
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free);

// While it lives, a signal that would end the program waits; it is raised
// again once the lines are whole (or taken back).
class AppendingScope {
 public:
  AppendingScope() { appending.store(true); }
  ~AppendingScope() {
    appending.store(false);
    if (const int signal = deferredSignal.exchange(0)) std::raise(signal);
  }
  AppendingScope(const AppendingScope&) = delete;
  AppendingScope& operator=(const AppendingScope&) = delete;
};

// Gives the runs' lock back when the append is over.
struct RunsLock {
  int fd;
  ~RunsLock() {
    if (fd >= 0) lockRuns(fd, F_UNLCK);
  }
};

// Closes the descriptor unless released, for the constructor's failures.
struct DescriptorGuard {
  int fd;
  ~DescriptorGuard() {
    if (fd >= 0) ::close(fd);
  }
};
}  // namespace

int lockRuns(int fd, short type) {
  return setLock(fd, type, 0, kProgramLockOffset, false);
}

bool deferWhileAppending(int signal) {
  if (!appending.load()) return false;
  deferredSignal.store(signal);
  return true;
}

IntervalFile::IntervalFile(const std::string& path) : path_(path) {
  // Without O_TRUNC: the file is emptied only once the lock is held. With
  // O_NONBLOCK, so that a FIFO without reader does not hang the start; it
  // is refused below anyway.
  DescriptorGuard guard{
      ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NONBLOCK, 0644)};
  const IntervalFileRefused notAFile("Die Datei \"" + path +
                                     "\" ist eine Pipe; sie kann keine Intervalle aufnehmen");
  struct stat status {};
  if (guard.fd < 0) {
    // A FIFO that nobody reads cannot be opened without blocking (ENXIO).
    if (errno == ENXIO && ::stat(path.c_str(), &status) == 0 && S_ISFIFO(status.st_mode))
      throw notAFile;
    throw ioFailure(errno);
  }
  if (::fstat(guard.fd, &status) != 0) throw ioFailure(errno);
  if (S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode)) throw notAFile;
  regular_ = S_ISREG(status.st_mode);
  // A file system without locks leaves the file unguarded.
  if (setLock(guard.fd, F_WRLCK, kProgramLockOffset, 1, false) == EAGAIN)
    throw IntervalFileRefused("Die Datei \"" + path +
                              "\" wird schon von einem anderen Programm benutzt");
  backup_ = keepNumberedBackup(guard.fd, path);
  if (regular_) {
    // A reader that is reading the file finishes first.
    const RunsLock runs{setLock(guard.fd, F_WRLCK, 0, kProgramLockOffset, true) == 0 ? guard.fd
                                                                                     : -1};
    if (::ftruncate(guard.fd, 0) != 0) throw ioFailure(errno);
  }
  const int flags = ::fcntl(guard.fd, F_GETFL);
  if (flags < 0 || ::fcntl(guard.fd, F_SETFL, flags & ~O_NONBLOCK) != 0) throw ioFailure(errno);
  fd_ = guard.fd;
  guard.fd = -1;
}

IntervalFile::~IntervalFile() {
  if (fd_ >= 0) ::close(fd_);
}

std::uint64_t IntervalFile::end() const {
  struct stat status {};
  if (!regular_ || ::fstat(fd_, &status) != 0) return size_;
  return static_cast<std::uint64_t>(status.st_size);
}

void IntervalFile::writeAll(const char* data, std::size_t length, std::uint64_t runStart) {
  while (length > 0) {
    const ssize_t written = ::write(fd_, data, length);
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

template <class Produce>
void IntervalFile::appendRun(Produce&& produce, RunObserver& observer) {
  int locked = regular_ ? lockRuns(fd_, F_WRLCK) : EINVAL;
  if (locked == EAGAIN) {
    observer.waiting("Warte auf \"" + path_ + "\": ein anderes Programm liest die Datei gerade");
    while ((locked = lockRuns(fd_, F_WRLCK)) == EAGAIN) {
      stopIfCancelled(observer);
      ::poll(nullptr, 0, kLockWaitMs);
    }
    observer.phase("Intervalle schreiben", 0);
  }
  const RunsLock runs{locked == 0 ? fd_ : -1};
  const AppendingScope whole;
  // Where this run's lines begin: the file's end now, which another program
  // may have moved.
  const std::uint64_t runStart = end();
  const std::uint64_t keptBefore = size_;
  try {
    produce([&](std::string_view lines) { writeAll(lines.data(), lines.size(), runStart); });
  } catch (...) {
    size_ = keptBefore;
    throw;
  }
  // Files that cannot be synchronised (EINVAL: special files) are taken as
  // written.
  if (::fdatasync(fd_) != 0 && errno != EINVAL && errno != EROFS) {
    const int error = errno;
    discardFrom(runStart);
    size_ = keptBefore;
    throw ioFailure(error);
  }
}

void IntervalFile::append(const extendedvektor& series, std::int32_t count, RunObserver& observer) {
  appendRun(
      [&](const auto& write) {
        std::string buffer;
        buffer.reserve(static_cast<std::size_t>(kBufferLines * kLineBytes));
        for (std::int64_t first = 1; first <= count; first += kBufferLines) {
          const std::int64_t last = std::min<std::int64_t>(count, first + kBufferLines - 1);
          appendIntervalLines(buffer, series, static_cast<std::int32_t>(first),
                              static_cast<std::int32_t>(last));
          write(buffer);
          buffer.clear();
        }
      },
      observer);
}

void IntervalFile::appendLines(const std::vector<std::string>& pieces, RunObserver& observer) {
  appendRun(
      [&](const auto& write) {
        for (const std::string& piece : pieces) write(piece);
      },
      observer);
}

void IntervalFile::discardFrom(std::uint64_t runStart) {
  if (regular_) (void)::ftruncate(fd_, static_cast<off_t>(runStart));
}

void appendIntervalLines(std::string& text, const extendedvektor& series, std::int32_t first,
                         std::int32_t last) {
  for (std::int64_t i = first; i <= last; ++i) {
    appendIntervalLine(text, series[static_cast<std::size_t>(i)]);
    text += "\r\n";
  }
}

}  // namespace platform
