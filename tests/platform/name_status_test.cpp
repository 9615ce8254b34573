/*
 * Checks how a name is sorted into regular file, folder, special, missing or no access, and which
 * word stands for each result. One object of each kind is created in a temporary folder and looked
 * up by name, directly or through links. The refused lookup runs in an unprivileged child, because
 * root passes folder permission checks.
 */
#include "platform/name_status.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>

#include "tests/support/byte_fixtures.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace qorvinta {
namespace {

using testing::TempDir;
using testing::TextBytes;

TEST(DescribeName, SaysWhatANameDenotes) {
  TempDir dir;
  const std::string file = dir.Write("file", TextBytes(3));
  std::filesystem::create_directory(dir.Name("folder"));
  ASSERT_EQ(::mkfifo(dir.Name("fifo").c_str(), 0600), 0);
  std::filesystem::create_symlink(file, dir.Name("link"));
  std::filesystem::create_symlink(dir.Name("folder"), dir.Name("folder link"));
  std::filesystem::create_symlink(dir.Name("gone"), dir.Name("dangling"));

  // Links take the status of what they lead to, so a dangling one is Missing. A name below a plain
  // file and one of 300 bytes make the lookup fail, yet count as Missing, not NoAccess. Cut at its
  // NUL, the last name would wrongly come out as Regular.
  const std::pair<std::string, NameStatus> cases[] = {
      {file, NameStatus::Regular},
      {dir.Name("link"), NameStatus::Regular},
      {dir.Name("folder"), NameStatus::Folder},
      {dir.Name("folder link"), NameStatus::Folder},
      {dir.Name("fifo"), NameStatus::Special},
      {"/dev/null", NameStatus::Special},
      {dir.Name("dangling"), NameStatus::Missing},
      {dir.Name("gone"), NameStatus::Missing},
      {file + "/below", NameStatus::Missing},
      {dir.Name(std::string(300, 'x')), NameStatus::Missing},
      {"", NameStatus::Missing},
      {file + std::string(1, '\0') + "b", NameStatus::Missing},
  };
  for (const auto& [name, status] : cases) {
    EXPECT_EQ(DescribeName(name), status) << name;
  }
}

TEST(DescribeName, AFolderThatMayNotBeSearchedIsNoAccess) {
  TempDir dir;
  std::filesystem::create_directory(dir.Name("closed"));
  const std::string inside = dir.Write("closed/file", TextBytes(3));
  // 0600 lacks the search bit, so nothing inside can be looked up; the file therefore has to be
  // written first.
  ASSERT_EQ(::chmod(dir.Name("closed").c_str(), 0600), 0);
  testing::GiveToUnprivileged(dir.Name("closed").c_str());
  // The outer folder must be searchable by the other user, or the refusal would come from there
  // instead of from "closed".
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  EXPECT_EQ(testing::RunUnprivileged(
                [&] { return DescribeName(inside) == NameStatus::NoAccess ? 0 : 1; }),
            0);
}

// The words are spelled out, so a change of wording fails here even if the enumerators stay the
// same.
TEST(NameStatusWord, EachStatusHasItsWord) {
  EXPECT_EQ(NameStatusWord(NameStatus::Missing), "missing");
  EXPECT_EQ(NameStatusWord(NameStatus::Folder), "folder");
  EXPECT_EQ(NameStatusWord(NameStatus::Special), "special");
  EXPECT_EQ(NameStatusWord(NameStatus::NoAccess), "no-access");
  EXPECT_EQ(NameStatusWord(NameStatus::Regular), "regular");
}

}  // namespace
}  // namespace qorvinta
