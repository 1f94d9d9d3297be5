#include "platform/data_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <vector>

#include "platform/text_to_number.h"
#include "platform/user_error.h"

namespace platform {

namespace {

constexpr std::size_t kMaximumTokenLength = 64;
constexpr char kEndOfData = 26;  // Ctrl-Z
constexpr std::size_t kChunkSize = 1 << 20;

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

// Splits text into tokens across chunk boundaries and collects the values.
class SeriesBuilder {
 public:
  // Feeds the next piece of the file; returns false once a Ctrl-Z has
  // ended the data.
  bool feed(std::string_view chunk) {
    for (const char c : chunk) {
      if (c == kEndOfData) {
        finishToken();
        return false;
      }
      if (isSeparator(static_cast<unsigned char>(c))) {
        finishToken();
        if (c == '\n') ++line_;
      } else {
        if (token_.size() == kMaximumTokenLength) finishToken();
        if (token_.empty()) tokenLine_ = line_;
        token_ += c;
      }
    }
    return true;
  }

  DataSeries finish() {
    finishToken();
    if (values_.size() > static_cast<std::size_t>(INT32_MAX))
      throw UserError("Die Datei enthält mehr Werte, als gezählt werden können");
    // Widen into the series only now: the doubles (8 bytes each) and the
    // series (16 bytes each) are the only copies that exist together.
    DataSeries series;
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
    try {
      values_.push_back(static_cast<double>(dataTokenValue(token_)));
    } catch (const UserError& error) {
      throw DataFileError(error.what(), ErrorDetail{tokenLine_, token_});
    }
    token_.clear();
  }

  std::string token_;
  std::int64_t line_ = 1;       // the line of the next character
  std::int64_t tokenLine_ = 1;  // the line where token_ begins
  std::vector<double> values_;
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
  SeriesBuilder builder;
  builder.feed(text);
  return builder.finish();
}

DataSeries readDataFile(const std::string& path, const ReadProgress& progress) {
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.get() < 0) throw ioFailure(errno);
  struct stat status {};
  if (::fstat(file.get(), &status) != 0) throw ioFailure(errno);
  const std::uint64_t total = status.st_size > 0 ? static_cast<std::uint64_t>(status.st_size) : 0;

  SeriesBuilder builder;
  std::vector<char> buffer(kChunkSize);
  std::uint64_t done = 0;
  for (;;) {
    const ssize_t count = ::read(file.get(), buffer.data(), buffer.size());
    if (count < 0) {
      if (errno == EINTR) continue;
      throw ioFailure(errno);
    }
    if (count == 0) break;
    done += static_cast<std::uint64_t>(count);
    if (!builder.feed(std::string_view(buffer.data(), static_cast<std::size_t>(count)))) break;
    if (progress) progress(done, total);
  }
  return builder.finish();
}

}  // namespace platform
