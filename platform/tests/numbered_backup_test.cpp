/*
 * Checks how an earlier output file is kept under a numbered name of the form name.~N~ before it
 * is overwritten. The tests go from the parts to the whole: first the number and name of the next
 * backup, then the copy made for an open descriptor, then IntervalFile, which makes such a backup
 * when it is constructed and empties the file. They share the fixture's folder, where out() names
 * the file under test and touch() plants names that the number search must count or pass over.
 */
#include "platform/numbered_backup.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/interval_file.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

std::string backupContents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class NumberedBackupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process number in the name keeps test processes that run at the same time out of each
    // other's folders; TearDown removes the folder with everything in it, so each test starts
    // without backups.
    dir_ = fs::temp_directory_path() / ("numbered_backup_test_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  void touch(const std::string& name) { std::ofstream(dir_ / name) << "x"; }
  std::string out() const { return (dir_ / "out.txt").string(); }
  fs::path dir_;
};

// GNU's numbered backups: one more than the highest number taken; names
// that only look alike do not count.
TEST_F(NumberedBackupTest, TheNextNumberFollowsTheHighestTaken) {
  EXPECT_EQ(nextBackupNumber(out()), 1u) << "none yet";
  for (const char* name : {"out.txt.~1~", "out.txt.~2~", "out.txt.~10~"}) touch(name);
  // Not backups of out.txt: another file's, no number, a leading zero,
  // letters, a missing tilde, a backup of a backup.
  for (const char* name : {"in.txt.~40~", "out.txt.~~", "out.txt.~011~", "out.txt.~1a~",
                           "out.txt.~12", "out.txt.~3~.~50~", "xout.txt.~60~"})
    touch(name);
  EXPECT_EQ(nextBackupNumber(out()), 11u) << "after 10, not the gap at 3";
  EXPECT_EQ(numberedBackupName(out(), 11), out() + ".~11~");
  EXPECT_EQ(numberedBackupName("out.txt", 2), "out.txt.~2~") << "a name without a folder";
}

TEST_F(NumberedBackupTest, AFileWithContentsIsCopiedWholeUnderTheNextName) {
  {
    std::ofstream file(out(), std::ios::binary);
    // Each line is 25 bytes, 23 characters and CR LF, so the file has 2,500,000 bytes; the size
    // check below counts on this, and binary mode keeps the line ends as written.
    for (int i = 0; i < 100000; ++i) file << " 1.00000000000000E-0009\r\n";
  }
  ::chmod(out().c_str(), 0640);
  touch("out.txt.~4~");
  // The descriptor is write-only, so the contents to be copied cannot be read through it.
  const int fd = ::open(out().c_str(), O_WRONLY | O_APPEND);
  ASSERT_GE(fd, 0);
  const std::optional<std::string> backup = keepNumberedBackup(fd, out());
  ::close(fd);
  ASSERT_TRUE(backup.has_value());
  EXPECT_EQ(*backup, out() + ".~5~");
  EXPECT_EQ(fs::file_size(*backup), 100000u * 25u);
  EXPECT_EQ(backupContents(*backup), backupContents(out())) << "the original is left as it was";
  EXPECT_EQ(fs::status(*backup).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(NumberedBackupTest, NothingToKeepForAnEmptyFileOrAPipe) {
  std::ofstream(out()).close();
  int fd = ::open(out().c_str(), O_WRONLY);
  EXPECT_FALSE(keepNumberedBackup(fd, out()).has_value());
  ::close(fd);
  const std::string fifo = (dir_ / "pipe").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Opened for reading and writing, the pipe needs no second process: with O_WRONLY and O_NONBLOCK
  // the open would fail for want of a reader.
  fd = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);
  EXPECT_FALSE(keepNumberedBackup(fd, fifo).has_value());
  ::close(fd);
  // The two entries are out.txt and the pipe itself.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2)
      << "no backup file made";
}

// The interval file at start: earlier results are kept before it is
// emptied, each start taking the next number; an empty file makes none.
TEST_F(NumberedBackupTest, TheIntervalFileKeepsEarlierResultsBeforeItEmptiesThem) {
  std::ofstream(out()) << " 3.00000000000000E-0009\r\n";
  {
    const IntervalFile file(out());
    ASSERT_TRUE(file.backup().has_value());
    EXPECT_EQ(*file.backup(), out() + ".~1~");
    EXPECT_EQ(backupContents(*file.backup()), " 3.00000000000000E-0009\r\n");
    EXPECT_EQ(backupContents(out()), "");
  }
  {
    const IntervalFile file(out());  // empty now: nothing to keep
    EXPECT_FALSE(file.backup().has_value());
  }
  std::ofstream(out()) << " 5.00000000000000E-0010\r\n";
  const IntervalFile file(out());
  ASSERT_TRUE(file.backup().has_value());
  EXPECT_EQ(*file.backup(), out() + ".~2~");
  EXPECT_EQ(backupContents(out() + ".~1~"), " 3.00000000000000E-0009\r\n") << "never overwritten";
  EXPECT_EQ(backupContents(out() + ".~2~"), " 5.00000000000000E-0010\r\n");
}

}  // namespace
}  // namespace platform
