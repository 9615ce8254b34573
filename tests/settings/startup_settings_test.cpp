#include "settings/startup_settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "settings/ini_file.h"
#include "tests/support/temp_dir.h"
#include "tests/support/unprivileged.h"

namespace qorvinta {
namespace {

namespace fs = std::filesystem;
using testing::ReadAll;
using testing::TempDir;

class StartupSettingsTest : public ::testing::Test {
 protected:
  std::string Folder() const { return dir.path().string() + "/"; }
  std::string Ini() const { return Folder() + "QORVINTA.INI"; }
  std::string Legacy() const { return Folder() + "QORVINTA.CNF"; }
  WindowPosition Load() { return LoadStartupSettings(Folder(), Folder()); }

  // As an ordinary user, for whom file permissions hold, the start-up steps raise Error with
  // the message given.
  template <class Error>
  void ExpectStartFailsUnprivileged(const std::string& message) {
    const std::string folder = Folder();
    EXPECT_EQ(testing::RunUnprivileged([&] {
                try {
                  LoadStartupSettings(folder, folder);
                } catch (const Error& error) {
                  return std::string(error.what()) == message ? 0 : 2;
                }
                return 1;
              }),
              0);
  }

  TempDir dir;
};

TEST_F(StartupSettingsTest, FirstStartWritesTheFourEntriesInOrder) {
  const WindowPosition p = Load();
  EXPECT_EQ(p.top, 10);
  EXPECT_EQ(p.left, 10);
  EXPECT_EQ(testing::ReadText(Ini()),
            "[Version]\nver=2.13\n[Dir]\nDir=" + Folder() + "\n[Location]\ntop=10\nleft=10\n");
}

TEST_F(StartupSettingsTest, LaterStartsReadThePositionAndWriteNothing) {
  Load();
  StoreWindowPosition(Folder(), {300, -40});
  const std::string before = testing::ReadText(Ini());
  for (int i = 0; i < 3; ++i) {
    const WindowPosition p = Load();
    EXPECT_EQ(p.top, 300);
    EXPECT_EQ(p.left, -40);
  }
  EXPECT_EQ(testing::ReadText(Ini()), before);
  EXPECT_EQ(TIniFile(Ini()).ReadString("Version", "ver", ""), "2.13");
}

TEST_F(StartupSettingsTest, StoredPositionsAsCases) {
  struct Case {
    std::string location;
    std::int16_t top;
    std::int16_t left;
  };
  const Case cases[] = {
      {"[LOCATION]\nTOP=100\nLEFT=200\n", 100, 200},
      {"[Location]\ntop=0x20\nleft=$10\n", 32, 16},
      {"[Location]\ntop=15px\nleft=\n", 42, 51},
      {"[Location]\ntop=65546\nleft=-65536\n", 10, 0},
      {"[Location]\ntop=32768\nleft=-32769\n", -32768, 32767},
      {"[Version]\nver=2.13\n", 42, 51},
      {"", 42, 51},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.location);
    dir.Write("QORVINTA.INI", c.location);
    const WindowPosition p = Load();
    EXPECT_EQ(p.top, c.top);
    EXPECT_EQ(p.left, c.left);
    EXPECT_EQ(testing::ReadText(Ini()), c.location);
  }
}

TEST_F(StartupSettingsTest, LegacyFolderIsTakenOverOnAFirstStart) {
  dir.Write("QORVINTA.CNF", std::string("/home/user/WORK\r\nsecond line\r\n"));
  Load();
  EXPECT_EQ(TIniFile(Ini()).ReadString("Dir", "Dir", ""), "/home/user/WORK");
  EXPECT_FALSE(fs::exists(Legacy()));
}

TEST_F(StartupSettingsTest, LegacyFileBesideASettingsFileIsDeletedAndDropped) {
  dir.Write("QORVINTA.INI", std::string("[Dir]\nDir=/kept/\n"));
  dir.Write("QORVINTA.CNF", std::string("/dropped\r\n"));
  Load();
  EXPECT_EQ(testing::ReadText(Ini()), "[Dir]\nDir=/kept/\n");
  EXPECT_FALSE(fs::exists(Legacy()));
}

TEST_F(StartupSettingsTest, LegacyFirstLine) {
  const std::pair<std::string, std::string> cases[] = {
      {"/a/b\r\nnext", "/a/b"},
      {"/a/b\nnext", "/a/b"},
      {"/a/b\x1a"
       "after",
       "/a/b"},
      {"no line end", "no line end"},
      {"", ""},
      {"\r\n/x", ""},
      {std::string(300, 'x'), std::string(255, 'x')},
  };
  for (const auto& [content, line] : cases) {
    EXPECT_EQ(ReadLegacyFirstLine(dir.Write("l.cnf", content)), line);
  }
}

TEST_F(StartupSettingsTest, UnreadableLegacyFileStopsEverything) {
  dir.Write("QORVINTA.CNF", std::string("/x\r\n"));
  ASSERT_EQ(::chmod(Legacy().c_str(), 0), 0);
  ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
  ExpectStartFailsUnprivileged<LegacyReadError>(Folder() + "QORVINTA.CNF を読み込めません");
  EXPECT_TRUE(fs::exists(Legacy()));
  EXPECT_FALSE(fs::exists(Ini()));
}

TEST_F(StartupSettingsTest, FailedFirstStartKeepsTheLegacyFile) {
  dir.Write("QORVINTA.CNF", std::string("/precious\r\n"));
  ASSERT_EQ(::chmod(Legacy().c_str(), 0666), 0);
  ASSERT_EQ(::chmod(dir.path().c_str(), 0555), 0);
  ExpectStartFailsUnprivileged<SettingsWriteError>(Folder() + "QORVINTA.INI に書き込めません");
  EXPECT_TRUE(fs::exists(Legacy()));
  EXPECT_FALSE(fs::exists(Ini()));
}

TEST_F(StartupSettingsTest, ExitCreatesAMissingFileAndReportsAReadOnlyOne) {
  StoreWindowPosition(Folder(), {5, 6});
  EXPECT_EQ(testing::ReadText(Ini()), "[Location]\ntop=5\nleft=6\n");

  ASSERT_EQ(::chmod(Ini().c_str(), 0444), 0);
  EXPECT_THROW(StoreWindowPosition(Folder(), {7, 8}), SettingsWriteError);
  EXPECT_EQ(testing::ReadText(Ini()), "[Location]\ntop=5\nleft=6\n");
  const WindowPosition p = Load();  // still readable
  EXPECT_EQ(p.top, 5);
}

}  // namespace
}  // namespace qorvinta
