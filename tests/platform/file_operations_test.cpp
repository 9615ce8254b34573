#include "platform/file_operations.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace qorvinta {
namespace {

namespace fs = std::filesystem;
using testing::ReadText;
using testing::TempDir;

// Which call fails with which errno; every other call goes to the system. Each call made is
// logged by name.
struct Injection {
  std::map<std::string, int> failures;
  std::vector<std::string> log;

  // Logs before looking up the failure, so refused calls appear in the log too. errno is set as a
  // failing system call would set it, because the next step depends on it: renameat2 failing with
  // EINVAL leads on to link, while EACCES ends the attempt after one call.
  bool Fails(const char* call) {
    log.push_back(call);
    const auto it = failures.find(call);
    if (it == failures.end()) return false;
    errno = it->second;
    return true;
  }
};

// Must point to a live Injection whenever InjectedCalls is used, since the lambdas dereference it
// unchecked. It refers to a local of the loop body, hence the reset after each rename.
Injection* injected = nullptr;

// An injected failure returns -1 without making the real call, so the disk stays as the previous
// step left it.
const RenameCalls InjectedCalls{
    [](int od, const char* o, int nd, const char* n, unsigned flags) {
      return injected->Fails("renameat2") ? -1 : SystemRenameCalls().renameat2(od, o, nd, n, flags);
    },
    [](int od, const char* o, int nd, const char* n, int flags) {
      return injected->Fails("link") ? -1 : SystemRenameCalls().linkat(od, o, nd, n, flags);
    },
    [](int dir, const char* name, int flags) {
      // Removing the old name completes a move by link, while removing the new one undoes a failed
      // attempt, so the log must tell them apart. Comparing only the last component gives the same
      // label for a full path and for a name relative to a folder.
      const bool of_old = fs::path(name).filename() == "old.TXT";
      return injected->Fails(of_old ? "unlink old" : "unlink new")
                 ? -1
                 : SystemRenameCalls().unlinkat(dir, name, flags);
    },
    [](int dir, const char* name, int flags, mode_t mode) {
      return injected->Fails("open") ? -1 : SystemRenameCalls().openat(dir, name, flags, mode);
    },
    [](int fd) { return injected->Fails("close") ? -1 : SystemRenameCalls().close(fd); },
    [](int od, const char* o, int nd, const char* n) {
      return injected->Fails("rename") ? -1 : SystemRenameCalls().renameat(od, o, nd, n);
    },
};

TEST(RenameWithoutReplacing, FallbackChainNeverReplacesAndCleansUp) {
  struct Case {
    const char* what;
    std::map<std::string, int> failures;
    bool target_exists;
    bool renamed;
    std::vector<std::string> calls;
  };
  // EINVAL or ENOSYS from renameat2 moves on to link, and EPERM or EOPNOTSUPP from link moves on
  // to reserving the new name with open. With EINVAL, EPERM and then EIO from rename, the
  // reservation already exists, so "unlink new" must follow. When the target exists, the log has
  // to end at "open": an "unlink new" there would delete the file that was to be kept.
  const Case cases[] = {
      {"flag known", {}, false, true, {"renameat2"}},
      {"flag known, target exists", {}, true, false, {"renameat2"}},
      {"other refusal of the rename", {{"renameat2", EACCES}}, false, false, {"renameat2"}},
      {"no flag: link", {{"renameat2", EINVAL}}, false, true, {"renameat2", "link", "unlink old"}},
      {"no flag: link, target exists", {{"renameat2", EINVAL}}, true, false, {"renameat2", "link"}},
      {"no flag: old name cannot go",
       {{"renameat2", EINVAL}, {"unlink old", EACCES}},
       false,
       false,
       {"renameat2", "link", "unlink old", "unlink new"}},
      {"no flag: link refused for another reason",
       {{"renameat2", EINVAL}, {"link", EACCES}},
       false,
       false,
       {"renameat2", "link"}},
      {"no flag, no links: reservation",
       {{"renameat2", EINVAL}, {"link", EPERM}},
       false,
       true,
       {"renameat2", "link", "open", "close", "rename"}},
      {"no syscall, links unsupported: reservation",
       {{"renameat2", ENOSYS}, {"link", EOPNOTSUPP}},
       false,
       true,
       {"renameat2", "link", "open", "close", "rename"}},
      {"no flag, no links, target exists",
       {{"renameat2", EINVAL}, {"link", EPERM}},
       true,
       false,
       {"renameat2", "link", "open"}},
      {"no flag, no links, rename fails: reservation removed",
       {{"renameat2", EINVAL}, {"link", EPERM}, {"rename", EIO}},
       false,
       false,
       {"renameat2", "link", "open", "close", "rename", "unlink new"}},
  };
  // Every step of the chain works on names of an open folder as it does on paths.
  for (const bool in_folder : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (in_folder ? ", in an open folder" : ", by path"));
      TempDir dir;
      const std::string old_name = dir.Write("old.TXT", std::string("moved"));
      const std::string new_name = dir.Name("old.doc");
      if (c.target_exists) dir.Write("old.doc", std::string("kept"));
      // O_PATH is enough because the descriptor only serves as the starting point for relative
      // names.
      const int folder = in_folder ? ::open(dir.path().c_str(), O_PATH | O_DIRECTORY) : AT_FDCWD;
      Injection injection{c.failures, {}};
      injected = &injection;
      const bool renamed =
          in_folder ? RenameWithoutReplacing(folder, "old.TXT", folder, "old.doc", InjectedCalls)
                    : RenameWithoutReplacing(AT_FDCWD, old_name, AT_FDCWD, new_name, InjectedCalls);
      injected = nullptr;
      if (in_folder) ::close(folder);
      EXPECT_EQ(renamed, c.renamed);
      EXPECT_EQ(injection.log, c.calls);
      if (c.renamed) {
        EXPECT_FALSE(fs::exists(old_name));
        EXPECT_EQ(ReadText(new_name), "moved");
      } else {
        EXPECT_EQ(ReadText(old_name), "moved");
        if (c.target_exists) {
          EXPECT_EQ(ReadText(new_name), "kept");
        } else {
          EXPECT_FALSE(fs::exists(new_name));
        }
      }
      // A failed rename leaves the old file plus the target if there was one, so 1 or 2 entries; a
      // successful one leaves 1. A forgotten reservation or second link would raise the count.
      const long left = c.renamed ? 1 : 1 + c.target_exists;  // nothing else is left behind
      EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), left);
    }
  }
}

TEST(RenameWithoutReplacing, ANameTooLongForTheFileSystemFailsAndKeepsTheFile) {
  TempDir dir;
  const std::string old_name = dir.Write("a.txt", std::string("x"));
  // The new name has 300 + 4 = 304 bytes, above the usual limit of 255 for one component.
  EXPECT_FALSE(RenameWithoutReplacing(old_name, dir.Name(std::string(300, 'a') + ".doc")));
  EXPECT_EQ(ReadText(old_name), "x");
}

TEST(FileOperations, ANulByteNamesNoFile) {
  TempDir dir;
  const std::string file = dir.Write("a", std::string("x"));
  // Passed on as a C string, this would end at the NUL and denote the existing file "a", so a
  // removal or rename would hit the wrong file.
  const std::string with_nul = file + std::string(1, '\0') + "b";
  EXPECT_TRUE(FileExists(file));
  EXPECT_FALSE(FileExists(with_nul));
  EXPECT_FALSE(DirectoryExists(dir.path().string() + std::string(1, '\0')));
  EXPECT_FALSE(RemoveFile(with_nul));
  EXPECT_FALSE(NameExists(with_nul));
  EXPECT_FALSE(RenameWithoutReplacing(with_nul, file + ".doc"));
  EXPECT_FALSE(RenameWithoutReplacing(file, file + std::string(1, '\0')));
  EXPECT_TRUE(fs::exists(file));
  EXPECT_FALSE(fs::exists(file + ".doc"));
}

TEST(RemoveFile, RefusesAFileNobodyMayWrite) {
  TempDir dir;
  struct Case {
    mode_t mode;
    bool removed;
  };
  // One write bit for anyone is enough: 0464 has only the group's and 0446 only that of others.
  // The system's unlink goes by the folder's permissions, not the file's mode, so the refusal is
  // RemoveFile's own.
  for (const Case c :
       {Case{0444, false}, Case{0, false}, Case{0200, true}, Case{0464, true}, Case{0446, true}}) {
    // Shown in decimal, as in the file name: 0444 appears as 292.
    SCOPED_TRACE(c.mode);
    // A name of its own: a file left by a case before may be one this user cannot write.
    const std::string file = dir.Write("f" + std::to_string(c.mode), std::string("x"));
    ASSERT_EQ(::chmod(file.c_str(), c.mode), 0);
    EXPECT_EQ(RemoveFile(file), c.removed);
    EXPECT_EQ(fs::exists(file), !c.removed);
  }
  // A link is removed as a link, whatever it points to.
  const std::string target = dir.Write("target", std::string("x"));
  // Read-only, so removing the target by its own name would be refused; the link must go all the
  // same.
  ASSERT_EQ(::chmod(target.c_str(), 0444), 0);
  fs::create_symlink(target, dir.Name("link"));
  EXPECT_TRUE(RemoveFile(dir.Name("link")));
  EXPECT_TRUE(fs::exists(target));
}

TEST(NameExists, AnythingUnderTheNameCountsALinkItself) {
  TempDir dir;
  const std::string file = dir.Write("file", std::string("x"));
  // A check that followed links would report this name as free.
  fs::create_symlink(dir.Name("nowhere"), dir.Name("dangling"));
  ASSERT_EQ(::mkfifo(dir.Name("fifo").c_str(), 0600), 0);
  const std::pair<std::string, bool> cases[] = {
      {file, true},
      {dir.Name("dangling"), true},
      {dir.Name("fifo"), true},
      {dir.path().string(), true},
      {dir.Name("nowhere"), false},
      {file + "/below", false},
      {"", false},
  };
  for (const auto& [name, exists] : cases) EXPECT_EQ(NameExists(name), exists) << name;
}

TEST(IsMarkedReadOnly, OnlyAModeWithoutAnyWriteBit) {
  // The set-user-ID bit in 04555 makes no difference; only the three write bits count.
  for (const mode_t mode : {0, 0444, 0555, 04555}) EXPECT_TRUE(IsMarkedReadOnly(mode)) << mode;
  for (const mode_t mode : {0200, 0020, 0002, 0644, 0777}) {
    EXPECT_FALSE(IsMarkedReadOnly(mode)) << mode;
  }
}

}  // namespace
}  // namespace qorvinta
