// The file dialogs show a folder without opening the files in it: a file's
// type is guessed from its name, never from its bytes.
#include "desktop/window_dialogs.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace desktop {
namespace {

namespace fs = std::filesystem;

// The names of the folder's entries that were opened or read since the
// watch began.
class OpenedFiles {
 public:
  explicit OpenedFiles(const fs::path& folder) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (fd_ >= 0) ::inotify_add_watch(fd_, folder.c_str(), IN_OPEN | IN_ACCESS);
  }
  ~OpenedFiles() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool watching() const { return fd_ >= 0; }
  std::set<std::string> names() {
    alignas(inotify_event) char buffer[4096];
    for (;;) {
      const ssize_t length = ::read(fd_, buffer, sizeof buffer);
      if (length <= 0) return names_;
      for (ssize_t at = 0; at < length;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        if (event->len > 0) names_.insert(event->name);  // the folder itself has no name
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
  }

 private:
  int fd_;
  std::set<std::string> names_;
};

TEST(WindowDialogs, AFolderIsShownWithoutOpeningItsFiles) {
  const fs::path folder =
      fs::temp_directory_path() / ("window_dialogs_test_" + std::to_string(::getpid()));
  fs::create_directories(folder);
  // A file whose name tells no type, one whose name does, and a FIFO. The
  // FIFO is held open with bytes in it, so that a dialog that read it would
  // be seen rather than hang the test.
  std::ofstream(folder / "messwerte") << "1.5\n2.5\n";
  std::ofstream(folder / "werte.txt") << "1.5\n";
  ASSERT_EQ(::mkfifo((folder / "rohr").c_str(), 0600), 0);
  const int fifo = ::open((folder / "rohr").c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(fifo, 0);
  ASSERT_EQ(::write(fifo, "1.5\n", 4), 4);

  OpenedFiles opened(folder);
  ASSERT_TRUE(opened.watching());
  {
    NameOnlyIconProvider provider;
    QFileDialog dialog(nullptr, "Datendatei öffnen", QString::fromStdString(folder.string()));
    showFilesByName(dialog, provider);
    dialog.setViewMode(QFileDialog::Detail);  // with the type column
    dialog.show();
    // Typing a name asks the completer for the folder's entries too.
    auto* name = dialog.findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(name, nullptr);
    QTest::keyClicks(name, "me");
    const QDeadlineTimer deadline(1500);
    while (!deadline.hasExpired()) QTest::qWait(50);
    QTest::keyClicks(name, "sswerte");
    QTest::qWait(300);
  }
  EXPECT_EQ(opened.names(), std::set<std::string>{});
  ::close(fifo);
  fs::remove_all(folder);
}

}  // namespace
}  // namespace desktop
