#include "settings/settings_location.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "platform/user_folders.h"
#include "settings/ini_file.h"
#include "settings/startup_settings.h"
#include "tests/support/child_process.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace qorvinta {
namespace {

namespace fs = std::filesystem;
using testing::ScopedEnv;
using testing::TempDir;

// A machine in a folder: a home folder, a self-contained copy (help page beside the
// program), an installed copy (prefix/bin beside prefix/share/qorvinta) and a bare copy
// with no help page at all. Everything can be reached by the ordinary user of the tests.
class SettingsLocationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_read |
                                    fs::perms::group_exec | fs::perms::others_read |
                                    fs::perms::others_exec);
    for (const char* folder : {"home", "portable", "prefix/bin", "prefix/share/qorvinta", "bare"}) {
      fs::create_directories(dir.path() / folder);
    }
    dir.Write("portable/QORVINTA.html", std::string("help"));
    dir.Write("prefix/share/qorvinta/QORVINTA.html", std::string("help"));
  }

  std::string Path(const char* name) const { return dir.Name(name) + "/"; }
  std::string Home() const { return Path("home"); }
  std::string Portable() const { return Path("portable"); }
  std::string Installed() const { return Path("prefix/bin"); }
  std::string Bare() const { return Path("bare"); }
  std::string Own() const { return Home() + ".config/qorvinta/"; }

  // The folders an ordinary user writes to are handed to that user.
  void GiveAway(const char* name) const { testing::GiveToUnprivileged(dir.Name(name).c_str()); }

  TempDir dir;
  ScopedEnv home{"HOME", dir.Name("home").c_str()};
  ScopedEnv xdg{"XDG_CONFIG_HOME", nullptr};
};

TEST_F(SettingsLocationTest, WhichKindOfCopyAndWhereItsHelpPageIs) {
  EXPECT_FALSE(IsInstalledCopy(Portable()));
  EXPECT_TRUE(IsInstalledCopy(Installed()));
  EXPECT_FALSE(IsInstalledCopy(Bare()));
  EXPECT_EQ(HelpPagePath(Portable()), Portable() + "QORVINTA.html");
  EXPECT_EQ(HelpPagePath(Installed()), Installed() + "../share/qorvinta/QORVINTA.html");
  EXPECT_EQ(HelpPagePath(Bare()), Bare() + "QORVINTA.html");
  // A help page beside the program makes the copy self-contained wherever it lies.
  dir.Write("prefix/bin/QORVINTA.html", std::string("help"));
  EXPECT_FALSE(IsInstalledCopy(Installed()));
  EXPECT_EQ(HelpPagePath(Installed()), Installed() + "QORVINTA.html");
}

TEST_F(SettingsLocationTest, CopiesThatKeepTheirSettingsBesideTheProgram) {
  for (const std::string& program : {Portable(), Bare()}) {
    EXPECT_EQ(SettingsFolderFor(program), program);
    EXPECT_EQ(DefaultSearchFolder(program), program);
  }
  dir.Write("portable/QORVINTA.INI", std::string("[Dir]\nDir=/tmp/\n"));
  EXPECT_EQ(SettingsFolderFor(Portable()), Portable());
}

TEST_F(SettingsLocationTest, InstalledCopyUsesTheUsersOwnFolderEvenWhereItCouldWriteBin) {
  // Run as root, bin/ can be written; a file an earlier run left there is not adopted.
  dir.Write("prefix/bin/QORVINTA.INI", std::string("[Dir]\nDir=/\n"));
  EXPECT_EQ(SettingsFolderFor(Installed()), Own());
  EXPECT_EQ(DefaultSearchFolder(Installed()), Home());
}

TEST_F(SettingsLocationTest, TheUsersOwnFolder) {
  EXPECT_EQ(UserSettingsFolder(), Own());
  {
    ScopedEnv config("XDG_CONFIG_HOME", dir.Name("config").c_str());
    EXPECT_EQ(UserSettingsFolder(), dir.Name("config") + "/qorvinta/");
  }
  {
    ScopedEnv config("XDG_CONFIG_HOME", (dir.Name("config") + "/").c_str());
    EXPECT_EQ(UserSettingsFolder(), dir.Name("config") + "/qorvinta/");
  }
  {
    // Relative and empty values are not valid and count as unset.
    ScopedEnv relative("XDG_CONFIG_HOME", "config");
    EXPECT_EQ(UserSettingsFolder(), Own());
    ScopedEnv empty("XDG_CONFIG_HOME", "");
    EXPECT_EQ(UserSettingsFolder(), Own());
  }
  {
    ScopedEnv no_home("HOME", nullptr);
    const std::string from_passwd = HomeFolder();
    ASSERT_FALSE(from_passwd.empty());
    EXPECT_EQ(from_passwd.front(), '/');
    EXPECT_EQ(from_passwd.back(), '/');
    EXPECT_EQ(UserSettingsFolder(), from_passwd + ".config/qorvinta/");
  }
}

// Files and folders of another user than the one the test runs as are made by root only.
constexpr const char* OtherUsersFilesNeedRoot =
    "needs files of another user than nobody: runs only when the tests run as root";

// As the ordinary user: the folder the settings go to, with home as that user's home.
std::string SettingsFolderAsUser(const std::string& program, const std::string& home, bool& ran) {
  const testing::ProcessResult r = testing::RunChild(
      [&] {
        const std::string folder = SettingsFolderFor(program) + "|" + DefaultSearchFolder(program);
        return std::fputs(folder.c_str(), stdout) >= 0 ? 0 : 1;
      },
      {.as_nobody = true, .environment = {{"HOME", home}, {"XDG_CONFIG_HOME", std::nullopt}}});
  ran = r.status == 0;
  return r.out;
}

// The layout alone decides: a copy that is not installed keeps its settings beside the
// program whatever stands there and whoever may write it.
TEST_F(SettingsLocationTest, ACopyThatIsNotInstalledKeepsItsSettingsBesideTheProgramAlways) {
  if (::geteuid() != 0) GTEST_SKIP() << OtherUsersFilesNeedRoot;
  GiveAway("home");
  GiveAway("bare");
  // Another user's settings file (root's, mode 644) in a copy the user may write.
  dir.Write("bare/QORVINTA.INI", std::string("[Dir]\nDir=/root/\n"));
  struct Case {
    const char* what;
    std::string program;
    std::string folder;  // where the settings go, then the first search folder
  };
  const Case cases[] = {
      {"another user's settings file", Bare(), Bare() + "|" + Bare()},
      {"a folder the user cannot write", Portable(), Portable() + "|" + Portable()},
      {"an installed copy", Installed(), Own() + "|" + Home()},
  };
  for (const Case& c : cases) {
    bool ran = false;
    EXPECT_EQ(SettingsFolderAsUser(c.program, Home(), ran), c.folder) << c.what;
    EXPECT_TRUE(ran) << c.what;
  }

  // A file marked read-only, and one linked into a folder nobody but root may write.
  const std::string ini = dir.Write("portable/QORVINTA.INI", std::string("[Dir]\nDir=/\n"));
  fs::permissions(ini, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  EXPECT_EQ(SettingsFolderFor(Portable()), Portable());
  EXPECT_EQ(DefaultSearchFolder(Portable()), Portable());
  fs::create_directories(dir.path() / "shared");
  dir.Write("shared/QORVINTA.INI", std::string("[Dir]\nDir=/\n"));
  fs::remove(dir.path() / "bare/QORVINTA.INI");
  fs::create_symlink(dir.path() / "shared/QORVINTA.INI", dir.path() / "bare/QORVINTA.INI");
  bool ran = false;
  EXPECT_EQ(SettingsFolderAsUser(Bare(), Home(), ran), Bare() + "|" + Bare());
  EXPECT_TRUE(ran);
  EXPECT_FALSE(fs::exists(Own()));
}

// As the described program does: a settings file that can be read but not written gives the
// stored position at start, and each exit reports the write error.
TEST_F(SettingsLocationTest, AReadOnlySettingsFileBesideTheProgramIsReadAndEachExitFails) {
  const std::string ini =
      dir.Write("portable/QORVINTA.INI", std::string("[Location]\ntop=100\nleft=-200\n"));
  fs::permissions(ini, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  for (int start = 1; start <= 2; ++start) {
    SCOPED_TRACE(start);
    const std::string folder = SettingsFolderFor(Portable());
    const WindowPosition position = LoadStartupSettings(folder, Portable());
    EXPECT_EQ(position.top, 100);
    EXPECT_EQ(position.left, -200);
    EXPECT_THROW(StoreWindowPosition(folder, {1, 2}), SettingsWriteError);
  }
  EXPECT_EQ(testing::ReadText(ini), "[Location]\ntop=100\nleft=-200\n");
  EXPECT_FALSE(fs::exists(Own()));
}

// The whole life of an installed copy that root ran first: each user's settings are kept,
// and the legacy file is taken over where the settings go.
TEST_F(SettingsLocationTest, InstalledCopyRunByRootThenByAnOrdinaryUser) {
  GiveAway("home");
  const std::string root_home = Path("root-home");
  fs::create_directories(root_home);
  {
    ScopedEnv as_root("HOME", root_home.c_str());
    const std::string folder = SettingsFolderFor(Installed());
    LoadStartupSettings(folder, Installed());
    StoreWindowPosition(folder, {100, 200});
  }
  EXPECT_FALSE(fs::exists(Installed() + "QORVINTA.INI"));
  EXPECT_EQ(TIniFile(root_home + ".config/qorvinta/QORVINTA.INI").ReadString("Dir", "Dir", ""),
            root_home);

  // A legacy file beside the program is another copy's business; the user's own is taken.
  dir.Write("prefix/bin/QORVINTA.CNF", std::string("/from/bin\r\n"));
  fs::create_directories(Own());
  dir.Write("home/.config/qorvinta/QORVINTA.CNF", std::string("/from/legacy\r\n"));
  GiveAway("home/.config");
  GiveAway("home/.config/qorvinta");
  GiveAway("home/.config/qorvinta/QORVINTA.CNF");
  const std::string home_dir = Home();
  const std::string program = Installed();
  EXPECT_EQ(testing::RunChild(
                [&] {
                  try {
                    const std::string folder = SettingsFolderFor(program);
                    const WindowPosition first = LoadStartupSettings(folder, program);
                    StoreWindowPosition(folder, {300, 400});
                    const WindowPosition second = LoadStartupSettings(folder, program);
                    return first.top == 10 && second.top == 300 && second.left == 400 ? 0 : 2;
                  } catch (const std::exception&) {
                    return 1;
                  }
                },
                {.as_nobody = true,
                 .environment = {{"HOME", home_dir}, {"XDG_CONFIG_HOME", std::nullopt}}})
                .status,
            0);
  const TIniFile own(Own() + "QORVINTA.INI");
  EXPECT_EQ(own.ReadString("Dir", "Dir", ""), "/from/legacy");
  EXPECT_FALSE(fs::exists(Own() + "QORVINTA.CNF"));
  EXPECT_TRUE(fs::exists(Installed() + "QORVINTA.CNF"));
  EXPECT_FALSE(fs::exists(Installed() + "QORVINTA.INI"));
}

TEST_F(SettingsLocationTest, AFirstStartOfAnInstalledCopySearchesFromHome) {
  const std::string folder = SettingsFolderFor(Installed());
  LoadStartupSettings(folder, Installed());
  EXPECT_EQ(TIniFile(Own() + "QORVINTA.INI").ReadString("Dir", "Dir", ""), Home());
}

}  // namespace
}  // namespace qorvinta
