/*
 * Tests the file helpers that have to leave a file whole: finding and making folders, replacing a
 * file in one go, and a journal that only grows. Each test works in a temporary folder of its own
 * and checks the disk afterwards, comparing contents, mode bits and the list of names. That list
 * is what reveals a temporary file left behind, after failure as well as success.
 */
#include "platform/durable_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace qorvinta {
namespace {

namespace fs = std::filesystem;
using testing::ReadText;
using testing::TempDir;

// The names in the folder, sorted.
std::vector<std::string> Entries(const TempDir& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    names.push_back(entry.path().filename().string());
  }
  // Directory iteration has no set order, and the tests compare whole lists.
  std::sort(names.begin(), names.end());
  return names;
}

// A name without a slash lies in ".", and one directly under the root gives "/" and not an empty
// string. A trailing slash counts as a separator, so only the slash is dropped.
TEST(ContainingFolder, OfNamesWithAndWithoutFolders) {
  const std::pair<std::string, std::string> cases[] = {
      {"QORVINTA.INI", "."},
      {"/QORVINTA.INI", "/"},
      {"/a/b/c.journal", "/a/b"},
      {"a/b", "a"},
      {"/home/u/.config/", "/home/u/.config"},
  };
  for (const auto& [path, folder] : cases) EXPECT_EQ(ContainingFolder(path), folder) << path;
}

TEST(MakeFolders, MakesWhatIsMissingWithTheModeAndFailsBelowAFile) {
  TempDir dir;
  const std::string deep = dir.Name("a/b/c");
  ASSERT_TRUE(MakeFolders(deep, 0700));
  EXPECT_TRUE(fs::is_directory(deep));
  struct stat st {};
  ASSERT_EQ(::stat(deep.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_TRUE(MakeFolders(deep, 0700));  // there already
  const std::string file = dir.Write("file", std::string("x"));
  EXPECT_FALSE(MakeFolders(file + "/below", 0700));
  // The name exists, but as a file, so this is not the success that an existing folder gives
  // above.
  EXPECT_FALSE(MakeFolders(file, 0700));
}

TEST(ReplaceFileDurably, ReplacesWholeWithTheModeAndLeavesNoTemporaryFile) {
  // Both ways of naming the temporary file must meet the same promises, each in a fresh folder.
  for (const TemporaryName naming : {TemporaryName::Fixed, TemporaryName::Unique}) {
    SCOPED_TRACE(naming == TemporaryName::Fixed ? "fixed" : "unique");
    TempDir dir;
    const std::string path = dir.Write("settings", std::string("old"));
    ASSERT_TRUE(ReplaceFileDurably(path, "new text", 0640, naming));
    EXPECT_EQ(ReadText(path), "new text");
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The wider mask takes in the set-id and sticky bits, so none of those may be set either.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(Entries(dir), std::vector<std::string>{"settings"});

    // A folder under the name cannot be replaced: it stays, and so does nothing else.
    fs::create_directory(dir.Name("folder"));
    EXPECT_FALSE(ReplaceFileDurably(dir.Name("folder"), "text", 0644, naming));
    EXPECT_TRUE(fs::is_directory(dir.Name("folder")));
    EXPECT_EQ(Entries(dir), (std::vector<std::string>{"folder", "settings"}));
  }
}

TEST(ReplaceFileDurably, AFixedTemporaryNameTakesOverWhatAKilledWriterLeft) {
  TempDir dir;
  const std::string path = dir.Name("settings");
  // Longer than the new text on purpose: written over without being cut first, the file would read
  // "wholea write".
  dir.Write("settings.qorvinta-tmp", std::string("half a write"));
  ASSERT_TRUE(ReplaceFileDurably(path, "whole", 0644, TemporaryName::Fixed));
  EXPECT_EQ(ReadText(path), "whole");
  EXPECT_EQ(Entries(dir), std::vector<std::string>{"settings"});
}

TEST(AppendOnlyFile, GrowsRecordByRecordAndNeverOverAnExistingFile) {
  TempDir dir;
  const std::string path = dir.Name("journal");
  {
    AppendOnlyFile file;
    ASSERT_TRUE(file.Create(path, "header\n", 0600));
    EXPECT_TRUE(file.IsOpen());
    EXPECT_EQ(file.path(), path);
    EXPECT_TRUE(file.Append("one\n"));
    EXPECT_TRUE(file.Append("two\n"));
    // Read while the file is still open, so each appended record must already be visible to other
    // readers.
    EXPECT_EQ(ReadText(path), "header\none\ntwo\n");
  }
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  AppendOnlyFile again;
  // Cleared so that the EEXIST below can only come from this Create.
  errno = 0;
  EXPECT_FALSE(again.Create(path, "header\n", 0600));
  EXPECT_EQ(errno, EEXIST);
  EXPECT_FALSE(again.IsOpen());
  // After the failed Create the object holds no file, so Append must fail and leave the existing
  // journal as it was.
  EXPECT_FALSE(again.Append("three\n"));
  EXPECT_EQ(ReadText(path), "header\none\ntwo\n");
}

}  // namespace
}  // namespace qorvinta
