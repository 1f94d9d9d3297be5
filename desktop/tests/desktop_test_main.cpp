// The desktop tests run on Qt's off-screen platform: no display is needed.
// Its one screen is large enough for every window at its form's size, at
// the device pixel ratio TEST_DEVICE_PIXEL_RATIO (1 unless the build says
// otherwise). The user's settings go to a folder of the test run's own,
// emptied before each test.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#ifndef TEST_DEVICE_PIXEL_RATIO
#define TEST_DEVICE_PIXEL_RATIO 1
#endif

namespace {

class FreshSettings : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override { QSettings().clear(); }
};

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  const QTemporaryDir home;
  const QString config = home.filePath("screens.json");
  {
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly)) return 2;
    file.write(QString(R"({"screens": [{"name": "test", "x": 0, "y": 0, "width": %1,
                          "height": %2, "logicalDpi": 96, "dpr": %3}]})")
                   .arg(1920 * TEST_DEVICE_PIXEL_RATIO)
                   .arg(1200 * TEST_DEVICE_PIXEL_RATIO)
                   .arg(TEST_DEVICE_PIXEL_RATIO)
                   .toUtf8());
  }
  qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).toUtf8());
  qputenv("XDG_CONFIG_HOME", home.filePath("config").toUtf8());
  QApplication application(argc, argv);
  QApplication::setApplicationName("desktop_tests");
  ::testing::UnitTest::GetInstance()->listeners().Append(new FreshSettings);
  return RUN_ALL_TESTS();
}
