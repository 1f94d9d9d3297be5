// The picture's format by the file name, and files written whole.
#include "desktop/picture_file.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "desktop/whole_file.h"
#include "shell/tests/file_content.h"

namespace desktop {
namespace {

// Each case pairs a path with its expected format, and nullopt stands for no format. Matching
// ignores case and looks only at the last suffix of the file's own name.
TEST(PictureFile, TheFormatFollowsTheSuffixInAnyCase) {
  const std::pair<QString, std::optional<PictureFormat>> cases[] = {
      {"chart.png", PictureFormat::png},  {"/tmp/chart.PNG", PictureFormat::png},
      {"chart.svg", PictureFormat::svg},  {"chart.Pdf", PictureFormat::pdf},
      {"chart.gif", std::nullopt},        {"png", std::nullopt},  // a name without a suffix
      {"chart.png.txt", std::nullopt},                            // the last suffix counts
      {"folder.png/chart", std::nullopt},                         // a folder's suffix does not
  };
  for (const auto& [path, format] : cases)
    EXPECT_EQ(pictureFormatOf(path), format) << path.toStdString();
}

TEST(WholeFile, ReplacesTheTargetOrLeavesNoFile) {
  const QTemporaryDir directory;
  const QString target = directory.filePath("report.json");
  {
    // The inner block ends the life of this QFile, so "old" is flushed and the file closed before
    // writeWholeFile replaces it.
    QFile old(target);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
  }
  // An empty string reports success; a failure returns the message to show.
  EXPECT_TRUE(writeWholeFile(target, "new content").isEmpty());
  EXPECT_EQ(shell::testing::contentOf(target.toStdString()), "new content");

  // The folder "missing" is never created, so the file cannot be written there.
  const QString missing = directory.filePath("missing/report.json");
  const QString problem = writeWholeFile(missing, "x");
  EXPECT_TRUE(problem.startsWith("Die Datei \"" + QDir::toNativeSeparators(missing) +
                                 "\" kann nicht geschrieben werden: "))
      << problem.toStdString();
  EXPECT_FALSE(QFile::exists(missing));
  // The listing comes after both calls, so it would show a leftover of the successful write as
  // well as one of the failed write.
  EXPECT_EQ(QDir(directory.path()).entryList(QDir::Files), QStringList{"report.json"})
      << "no temporary file left";
}

}  // namespace
}  // namespace desktop
