#include "desktop/program_help.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace desktop {
namespace {

// The guide is found where the package installs it, beside the installed
// program's bin/, and nowhere else.
TEST(GuidePath, FindsTheInstalledGuideBesideBin) {
  const QTemporaryDir prefix;
  ASSERT_TRUE(QDir(prefix.path()).mkpath("bin"));
  const QString bin = prefix.filePath("bin");
  EXPECT_TRUE(guidePath(bin).isEmpty());

  ASSERT_TRUE(QDir(prefix.path()).mkpath(INSTALLED_DOC_DIR));
  QFile guide(prefix.filePath(QString(INSTALLED_DOC_DIR) + "/guide.md"));
  ASSERT_TRUE(guide.open(QIODevice::WriteOnly));
  guide.close();
  EXPECT_EQ(guidePath(bin), QFileInfo(guide).canonicalFilePath());
}

}  // namespace
}  // namespace desktop
