// Output files: which paths name the same file, and writing a file whole.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "shell/file_identity.h"
#include "shell/whole_file.h"

namespace shell {
namespace {

namespace fs = std::filesystem;

// Gives each test a fresh folder holding "sub" and "out.txt", and removes it with everything in it
// afterwards. The process id in its name keeps test processes running at the same time apart.
class OutputFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("output_files_test_" + std::to_string(::getpid()));
    fs::create_directories(dir_ / "sub");
    std::ofstream(dir_ / "out.txt") << "lines\n";
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string at(const std::string& name) const { return (dir_ / name).string(); }
  // A file that cannot be opened reads as an empty string, so a missing file and an empty one look
  // alike here.
  std::string content(const std::string& name) const {
    std::ifstream in(dir_ / name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // Lists the top level only, without what lies in "sub". Directory order is unspecified, hence
  // the sort before names are compared with a fixed list.
  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  fs::path dir_;
};

// Conflicts are judged by the file a path leads to, not by its spelling, and both between an
// output and the data file and between two outputs. Devices and "-" are exempt, because writing
// twice to a stream replaces nothing.
TEST_F(OutputFilesTest, AnOutputNamingADataFileOrAnotherOutputByAnyPath) {
  fs::create_symlink(at("out.txt"), at("link"));
  fs::create_hard_link(at("out.txt"), at("hard"));
  // The relative target is resolved from the link's own folder, so this link leads to the same
  // path as at("new.json"). Neither exists yet, so there is no inode to compare and the paths
  // themselves must decide.
  fs::create_symlink("new.json", at("dangling"));
  const std::vector<std::string> data = {at("out.txt")};
  struct Case {
    std::vector<OutputFile> outputs;
    bool conflict;
    const char* why;
  };
  const Case cases[] = {
      {{{OutputKind::png, at("a.png")}, {OutputKind::report, at("b.json")}},
       false,
       "files of their own"},
      {{{OutputKind::report, at("out.txt")}}, true, "the data file itself"},
      {{{OutputKind::report, at("sub/../out.txt")}}, true, "another spelling"},
      {{{OutputKind::png, at("link")}}, true, "a symbolic link to it"},
      {{{OutputKind::drawLog, at("hard")}}, true, "a hard link to it"},
      {{{OutputKind::png, at("x.png")}, {OutputKind::report, at("sub/../x.png")}},
       true,
       "two outputs, one new file"},
      {{{OutputKind::report, at("new.json")}, {OutputKind::png, at("dangling")}},
       true,
       "a link to a file to come"},
      {{{OutputKind::png, at("missing/a")}, {OutputKind::report, at("missing/b")}},
       false,
       "missing folders"},
      {{{OutputKind::png, "/dev/null"}, {OutputKind::report, "/dev/null"}},
       false,
       "a device twice: streams"},
      {{{OutputKind::png, "-"}, {OutputKind::report, "-"}},
       false,
       "standard output twice: a stream"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(outputConflict(c.outputs, data).has_value(), c.conflict) << c.why;
  EXPECT_EQ(*outputConflict({{OutputKind::report, at("out.txt")}}, data),
            "--report '" + at("out.txt") + "' names the data file '" + at("out.txt") + "'");
}

TEST_F(OutputFilesTest, AFileIsReplacedWholeAndAFailureLeavesTheOldOne) {
  // The unnamed stream is destroyed at the end of the statement, which flushes and closes it
  // before WholeFile looks at the path.
  std::ofstream(at("r.json")) << "old";
  {
    WholeFile file(at("r.json"));
    ASSERT_TRUE(file.ok()) << file.problem();
    EXPECT_EQ(content("r.json"), "old") << "untouched until the commit";
    // The constructor only checks the target; the temporary file is made inside commit and renamed
    // over the target there.
    EXPECT_EQ(entries(), (std::vector<std::string>{"out.txt", "r.json", "sub"}))
        << "no temporary file before the commit";
    ASSERT_TRUE(file.commit("new content"));
  }
  EXPECT_EQ(content("r.json"), "new content");

  {
    WholeFile file(at("r.json"));
    ASSERT_TRUE(file.ok());
    // Dropped without a commit, as after a failed encoding.
  }
  EXPECT_EQ(content("r.json"), "new content");
  EXPECT_EQ(entries(), (std::vector<std::string>{"out.txt", "r.json", "sub"}))
      << "no temporary file stays";
}

// A rename onto the link's own path would replace the link with a plain file, so commit has to
// rename onto the resolved target. That target does not exist beforehand, but its folder "sub"
// does.
TEST_F(OutputFilesTest, ALinkKeepsItsPlaceAndTheFileItLeadsToIsReplaced) {
  fs::create_symlink("sub/target.json", at("link.json"));
  WholeFile file(at("link.json"));
  ASSERT_TRUE(file.commit("x"));
  EXPECT_TRUE(fs::is_symlink(at("link.json")));
  EXPECT_EQ(content("sub/target.json"), "x");
}

TEST_F(OutputFilesTest, FailuresSayWhy) {
  // The constructor already finds the failure: neither the target nor its folder exists, so the
  // problem text is ready before any commit.
  const WholeFile missing(at("no/such/folder/a.png"));
  EXPECT_FALSE(missing.ok());
  EXPECT_EQ(missing.problem(),
            "cannot write '" + at("no/such/folder/a.png") + "': No such file or directory");
  EXPECT_FALSE(WholeFile(at("sub")).ok()) << "a folder";

  // The skip ends the test at this point, after the checks above have run.
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  // Opening /dev/full succeeds and each write to it fails with ENOSPC, so the error can only
  // surface in commit, after ok() was true.
  WholeFile full("/dev/full");
  ASSERT_TRUE(full.ok()) << "a device is opened, not replaced";
  EXPECT_FALSE(full.commit("bytes"));
  EXPECT_EQ(full.problem(), "cannot write '/dev/full': No space left on device");
}

}  // namespace
}  // namespace shell
