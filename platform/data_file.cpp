#include "platform/data_file.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <vector>

#include "platform/available_memory.h"
#include "platform/interval_file.h"
#include "platform/text_to_number.h"
#include "platform/user_error.h"

namespace platform {

namespace {

constexpr std::size_t kMaximumTokenLength = 64;
constexpr char kEndOfData = 26;  // Ctrl-Z
constexpr std::size_t kChunkSize = 1 << 20;
constexpr int kWaitMs = 100;  // between looks at the observer while waiting

bool isSeparator(unsigned char c) {
  return c <= 32;
}
bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

bool hasNumberForm(std::string_view token) {
  std::size_t i = 0;
  if (i < token.size() && (token[i] == '+' || token[i] == '-')) ++i;
  int mantissaDigits = 0;
  while (i < token.size() && isDigit(token[i])) ++i, ++mantissaDigits;
  if (i < token.size() && token[i] == '.') {
    ++i;
    while (i < token.size() && isDigit(token[i])) ++i, ++mantissaDigits;
  }
  if (mantissaDigits == 0) return false;
  if (i < token.size() && (token[i] == 'E' || token[i] == 'e')) {
    ++i;
    if (i < token.size() && (token[i] == '+' || token[i] == '-')) ++i;
    int exponentDigits = 0;
    while (i < token.size() && isDigit(token[i])) ++i, ++exponentDigits;
    if (exponentDigits == 0) return false;
  }
  return i == token.size();
}

// Splits text into tokens across chunk boundaries and collects the values,
// at most `limit` of them; and follows the lines, to recognise an interval
// file whose last line is cut.
class SeriesBuilder {
 public:
  explicit SeriesBuilder(std::uint64_t limit) : limit_(limit) {}

  // Feeds the next piece of the file; returns false once a Ctrl-Z has
  // ended the data.
  bool feed(std::string_view chunk) {
    for (const char c : chunk) {
      if (c == kEndOfData) return false;
      if (isSeparator(static_cast<unsigned char>(c))) {
        finishToken();
        if (c == '\n') endLine();
      } else {
        if (token_.size() == kMaximumTokenLength) finishToken();
        if (token_.empty()) tokenLine_ = line_;
        token_ += c;
      }
      if (c != '\n') ++lineBytes_;
      previous_ = c;
    }
    return true;
  }

  DataSeries finish() {
    DataSeries series;
    if (intervalLayout_ && completeLines_ > 0 && lineBytes_ > 0) {
      // The last line of an interval file lacks its line break: whatever
      // it holds may be part of a value, and is left out.
      token_.clear();
      values_.resize(valuesBeforeLine_);
      series.cutLine = CutLine{line_, lineBytes_};
    }
    finishToken();
    // Widen into the series only now: the doubles (8 bytes each) and the
    // series (16 bytes each) are the only copies that exist together.
    series.valueCount = static_cast<std::int32_t>(values_.size());
    series.values.reserve(values_.size() + 1);
    series.values.push_back(0.0L);
    for (const double v : values_) series.values.push_back(static_cast<long double>(v));
    std::vector<double>().swap(values_);
    return series;
  }

 private:
  void finishToken() {
    if (token_.empty()) return;
    if (values_.size() >= limit_) {
      if (limit_ >= static_cast<std::uint64_t>(INT32_MAX))
        throw UserError("Die Datei enthält mehr Werte, als gezählt werden können");
      throw UserError("Für mehr als " + std::to_string(limit_) +
                      " Werte reicht der Arbeitsspeicher nicht aus");
    }
    try {
      values_.push_back(static_cast<double>(dataTokenValue(token_)));
    } catch (const UserError& error) {
      throw DataFileError(error.what(), ErrorDetail{tokenLine_, token_});
    }
    token_.clear();
  }

  // An interval file's line: 23 characters, CR and LF.
  void endLine() {
    intervalLayout_ = intervalLayout_ && lineBytes_ == kIntervalLineBytes - 1 && previous_ == '\r';
    ++completeLines_;
    ++line_;
    lineBytes_ = 0;
    valuesBeforeLine_ = values_.size();
  }

  static constexpr std::int64_t kIntervalLineBytes = 25;

  std::uint64_t limit_;
  std::string token_;
  std::int64_t line_ = 1;       // the line of the next character
  std::int64_t tokenLine_ = 1;  // the line where token_ begins
  std::vector<double> values_;
  // The lines so far.
  std::int64_t lineBytes_ = 0;  // of the line under way, before its LF
  char previous_ = 0;
  std::int64_t completeLines_ = 0;
  bool intervalLayout_ = true;  // every complete line so far as in an interval file
  std::size_t valuesBeforeLine_ = 0;
};

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// As many values as the memory the program can still take holds while the
// series is read (and no more than a count can say).
std::uint64_t valueLimit() {
  const auto most = static_cast<std::uint64_t>(INT32_MAX);
  const std::optional<std::uint64_t> available = availableMemory();
  if (!available) return most;
  return std::min(most, *available / 10 * 9 / kBytesPerValueRead);
}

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
    ::poll(nullptr, 0, kWaitMs);
  }
}

}  // namespace

long double dataTokenValue(std::string_view token) {
  long double extended = 0;
  if (!hasNumberForm(token) || !decimalToReal(token, extended))
    throw UserError(messages::invalidNumericInput);
  const double held = static_cast<double>(extended);
  if (std::isinf(held)) throw UserError(messages::overflow);
  return held;
}

DataSeries readDataText(std::string_view text) {
  SeriesBuilder builder(static_cast<std::uint64_t>(INT32_MAX));
  builder.feed(text);
  return builder.finish();
}

DataSeries readDataFile(const std::string& path, RunObserver& observer) {
  // A FIFO opened for reading waits for a writer unless non-blocking; the
  // wait for its data is then a poll that asks the observer whether to stop.
  struct stat named {};
  const bool waitable =
      ::stat(path.c_str(), &named) == 0 && (S_ISFIFO(named.st_mode) || S_ISCHR(named.st_mode));
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | (waitable ? O_NONBLOCK : 0)));
  if (file.get() < 0) throw ioFailure(errno);
  struct stat status {};
  if (::fstat(file.get(), &status) != 0) throw ioFailure(errno);
  const bool regular = S_ISREG(status.st_mode);
  if (regular) {
    waitForWholeRuns(file.get(), path, observer);
    if (::fstat(file.get(), &status) != 0) throw ioFailure(errno);
  }
  const std::uint64_t total =
      regular && status.st_size > 0 ? static_cast<std::uint64_t>(status.st_size) : 0;
  observer.phase("Datei lesen", static_cast<std::int64_t>(total));

  SeriesBuilder builder(valueLimit());
  std::vector<char> buffer(kChunkSize);
  std::uint64_t done = 0;
  bool writerSeen = false;
  for (;;) {
    stopIfCancelled(observer);
    short events = 0;
    if (waitable) {
      pollfd wait{file.get(), POLLIN, 0};
      const int ready = ::poll(&wait, 1, kWaitMs);
      if (ready < 0 && errno != EINTR) throw ioFailure(errno);
      if (ready <= 0) continue;
      events = wait.revents;
    }
    const ssize_t count = ::read(file.get(), buffer.data(), buffer.size());
    if (count < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      throw ioFailure(errno);
    }
    if (count == 0) {
      // A FIFO that never had a writer reads as ended only on some systems;
      // the end comes with the last writer's close (POLLHUP).
      if (!S_ISFIFO(status.st_mode) || writerSeen || (events & POLLHUP)) break;
      continue;
    }
    writerSeen = true;
    done += static_cast<std::uint64_t>(count);
    if (!builder.feed(std::string_view(buffer.data(), static_cast<std::size_t>(count)))) break;
    observer.progress(static_cast<std::int64_t>(done));
  }
  return builder.finish();
}

}  // namespace platform
