#include "platform/data_source.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <optional>
#include <vector>

#include "platform/available_memory.h"
#include "platform/interval_file.h"
#include "platform/user_error.h"

namespace platform {

namespace {

constexpr std::size_t kChunkSize = 1 << 20;
constexpr int kObserverWaitMs = 100;  // between looks at the observer while waiting

// The file's descriptor, closed at the end unless it is standard input.
class Source {
 public:
  explicit Source(const std::string& path) {
    if (path == kStandardInput) {
      fd_ = STDIN_FILENO;
      owned_ = false;
    } else {
      // A FIFO opened for reading waits for a writer unless non-blocking;
      // the wait for its data is then a poll that asks the observer
      // whether to stop.
      struct stat named {};
      const bool waitable =
          ::stat(path.c_str(), &named) == 0 && (S_ISFIFO(named.st_mode) || S_ISCHR(named.st_mode));
      fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | (waitable ? O_NONBLOCK : 0));
      if (fd_ < 0) throw ioFailure(errno);
    }
    if (::fstat(fd_, &status_) != 0) {
      const int error = errno;
      close();
      throw ioFailure(error);
    }
  }
  ~Source() { close(); }
  Source(const Source&) = delete;
  Source& operator=(const Source&) = delete;

  int fd() const { return fd_; }
  const struct stat& status() const { return status_; }
  bool regular() const { return S_ISREG(status_.st_mode); }
  // Whatever is not a regular file is polled before each read: a pipe, a
  // terminal, a socket or a device (standard input may be any of them).
  bool waitable() const { return !regular(); }
  bool fifo() const { return S_ISFIFO(status_.st_mode); }
  void refreshStatus() {
    if (::fstat(fd_, &status_) != 0) throw ioFailure(errno);
  }

 private:
  void close() {
    if (owned_ && fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  int fd_ = -1;
  bool owned_ = true;
  struct stat status_ {};
};

// Takes the shared lock on the runs of a regular file, waiting while a
// program appends a run to it (interval_file.h), in steps that ask the
// observer whether to stop. A file system without such locks is read
// without.
void waitForWholeRuns(int fd, const std::string& path, RunObserver& observer) {
  if (lockRuns(fd, F_RDLCK) != EAGAIN) return;
  observer.waiting("Warte auf \"" + path +
                   "\": ein anderes Programm schreibt gerade einen Lauf hinein");
  while (lockRuns(fd, F_RDLCK) == EAGAIN) {
    stopIfCancelled(observer);
    ::poll(nullptr, 0, kObserverWaitMs);
  }
}

// Waits up to kObserverWaitMs for data on a source that is polled: the poll's
// events, or none when the wait ended without data (the caller asks the
// observer and waits again). A regular file is always ready.
std::optional<short> readyEvents(const Source& file) {
  if (!file.waitable()) return short{0};
  pollfd wait{file.fd(), POLLIN, 0};
  const int ready = ::poll(&wait, 1, kObserverWaitMs);
  if (ready < 0 && errno != EINTR) throw ioFailure(errno);
  if (ready <= 0) return std::nullopt;
  return wait.revents;
}

// Whether a read of nothing ends the source. A FIFO that never had a
// writer reads as ended only on some systems; the end comes with the last
// writer's close (POLLHUP).
bool endReached(const Source& file, bool writerSeen, short events) {
  return !file.fifo() || writerSeen || (events & POLLHUP) != 0;
}

}  // namespace

void readInPieces(const std::string& path, RunObserver& observer,
                  const std::function<bool(std::string_view piece)>& feed) {
  Source file(path);
  if (file.regular()) {
    waitForWholeRuns(file.fd(), path, observer);
    file.refreshStatus();
  }
  const off_t size = file.status().st_size;
  const std::uint64_t total = file.regular() && size > 0 ? static_cast<std::uint64_t>(size) : 0;
  observer.phase("Datei lesen", static_cast<std::int64_t>(total));

  std::vector<char> buffer(kChunkSize);
  std::uint64_t done = 0;
  bool writerSeen = false;
  for (;;) {
    stopIfCancelled(observer);
    const std::optional<short> events = readyEvents(file);
    if (!events) continue;
    const ssize_t count = ::read(file.fd(), buffer.data(), buffer.size());
    if (count < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      throw ioFailure(errno);
    }
    if (count == 0) {
      if (endReached(file, writerSeen, *events)) break;
      continue;
    }
    writerSeen = true;
    done += static_cast<std::uint64_t>(count);
    if (!feed(std::string_view(buffer.data(), static_cast<std::size_t>(count)))) break;
    observer.progress(static_cast<std::int64_t>(done));
  }
}

std::uint64_t valueLimit() {
  const auto most = static_cast<std::uint64_t>(INT32_MAX);
  const std::optional<std::uint64_t> available = availableMemory();
  if (!available) return most;
  return std::min(most, *available / 10 * 9 / kBytesPerValueRead);
}

void throwTooManyValues(std::uint64_t limit) {
  if (limit >= static_cast<std::uint64_t>(INT32_MAX))
    throw UserError("Die Datei enthält mehr Werte, als gezählt werden können");
  throw UserError("Für mehr als " + std::to_string(limit) +
                  " Werte reicht der Arbeitsspeicher nicht aus");
}

std::string_view ByteOrderMark::strip(std::string_view piece, std::string_view& held) {
  held = {};
  if (decided_) return piece;
  while (!piece.empty() && seen_ < 3 && piece.front() == kMark[seen_]) {
    piece.remove_prefix(1);
    ++seen_;
  }
  if (seen_ == 3) {
    decided_ = true;
  } else if (!piece.empty()) {
    decided_ = true;
    held = std::string_view(kMark, seen_);
  }
  return piece;
}

std::string_view ByteOrderMark::rest() const {
  return decided_ ? std::string_view() : std::string_view(kMark, seen_);
}

}  // namespace platform
