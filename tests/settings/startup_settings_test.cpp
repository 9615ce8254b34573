#include "settings/startup_settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <iostream>

#include "settings/ini_file.h"
#include "tests/support/child_process.h"
#include "tests/support/device_node.h"
#include "tests/support/temp_dir.h"

namespace qorvinta {
namespace {

namespace fs = std::filesystem;
using testing::ReadAll;
using testing::TempDir;

// A device like /dev/zero at path, made in the test's own folder; a FIFO where none can be.
void MakeDeviceOrFifo(const std::string& path) {
  if (!testing::MakeZeroDevice(path)) {
    std::cout << testing::NoDeviceNodeHere << "\n";
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  }
}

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
      {"\xEF\xBB\xBF[Location]\r\ntop=100\r\nleft=200\r\n", 100, 200},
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
      {std::string(3 * SettingsFileCap, 'x'), std::string(255, 'x')},
  };
  for (const auto& [content, line] : cases) {
    EXPECT_EQ(ReadLegacyFirstLine(dir.Write("l.cnf", content)), line);
  }
}

// Cut at 255 bytes, the first line ends with its last whole character.
TEST_F(StartupSettingsTest, LegacyFirstLineIsCutBetweenCharacters) {
  const auto repeated = [](std::string_view text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
  };
  const std::string a = "\xe3\x81\x82";          // あ, 3 bytes
  const std::string smile = "\xf0\x9f\x98\x80";  // 4 bytes
  struct Case {
    std::string line;  // the file's first line
    std::size_t kept;  // the bytes it is cut to
  };
  const Case cases[] = {
      {"/" + repeated(a, 100), 253},             // the 255th byte is inside the 85th character
      {"/x" + repeated(a, 100), 254},            // the 255th byte is the 85th character's second
      {repeated(a, 85) + repeated(a, 15), 255},  // a character ends at the 255th byte
      {"/a" + repeated(smile, 70), 254},
      {"/" + repeated("\xc3\xa9", 200), 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kept);
    const std::string got = ReadLegacyFirstLine(dir.Write("l.cnf", c.line + "\r\nsecond\r\n"));
    EXPECT_EQ(got, c.line.substr(0, c.kept));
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

// The legacy file goes only once its folder is in the settings file. The folder stays
// writable in the second row, so a deletion made too early would succeed there.
TEST_F(StartupSettingsTest, FailedFirstStartKeepsTheLegacyFile) {
  const std::pair<const char*, std::function<void()>> failures[] = {
      {"read-only folder", [&] { ASSERT_EQ(::chmod(dir.path().c_str(), 0555), 0); }},
      {"a folder where the settings file would be",
       [&] {
         fs::create_directory(Ini());
         ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
       }},
  };
  for (const auto& [what, fail] : failures) {
    SCOPED_TRACE(what);
    ASSERT_EQ(::chmod(dir.path().c_str(), 0700), 0);
    fs::remove_all(Ini());
    dir.Write("QORVINTA.CNF", std::string("/precious\r\n"));
    ASSERT_EQ(::chmod(Legacy().c_str(), 0666), 0);
    fail();
    ExpectStartFailsUnprivileged<SettingsWriteError>(Folder() + "QORVINTA.INI に書き込めません");
    EXPECT_TRUE(fs::exists(Legacy()));
    EXPECT_FALSE(fs::is_regular_file(Ini()));
  }
}

// Neither a FIFO nor a device at the settings file's name is waited on or read at start or
// exit, nor is a file over the limit: each is reported, the defaults apply, and it stays.
TEST_F(StartupSettingsTest, SettingsFileThatIsNoOrdinaryFileWithinTheLimitIsReported) {
  std::string huge = "[Location]\ntop=100\nleft=200\n";
  huge.resize(SettingsFileCap + 1, ';');
  const std::string cannot_write = Folder() + "QORVINTA.INI に書き込めません";
  const std::string cannot_read = Folder() + "QORVINTA.INI を読み込めません";
  struct Case {
    const char* what;
    std::function<void()> make;
    std::string start_error;
  };
  const Case cases[] = {
      {"FIFO", [&] { ASSERT_EQ(::mkfifo(Ini().c_str(), 0600), 0); }, cannot_write},
      {"link to a device",
       [&] {
         // A device of the test's own, never the machine's /dev/zero.
         MakeDeviceOrFifo(dir.Name("zero"));
         fs::create_symlink(dir.Name("zero"), Ini());
       },
       cannot_write},
      {"file over the limit", [&] { dir.Write("QORVINTA.INI", huge); }, cannot_read},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(Ini());
    c.make();
    const auto before = fs::symlink_status(Ini()).type();
    const auto leads_to = fs::status(Ini()).type();
    const std::string folder = Folder();
    EXPECT_EQ(testing::RunWithin(10,
                                 [&] {
                                   try {
                                     LoadStartupSettings(folder, folder);
                                     return 1;
                                   } catch (const std::exception& error) {
                                     if (error.what() != c.start_error) return 2;
                                   }
                                   try {
                                     StoreWindowPosition(folder, {1, 2});
                                     return 3;
                                   } catch (const SettingsWriteError& error) {
                                     if (error.what() != cannot_write) return 4;
                                   }
                                   return 0;
                                 }),
              0);
    EXPECT_EQ(fs::symlink_status(Ini()).type(), before);
    EXPECT_EQ(fs::status(Ini()).type(), leads_to);
  }
  EXPECT_EQ(testing::ReadText(Ini()), huge);
}

// A settings file the user may not read is reported at start, as one that is no file.
TEST_F(StartupSettingsTest, UnreadableSettingsFileIsReported) {
  dir.Write("QORVINTA.INI", std::string("[Location]\ntop=100\n"));
  ASSERT_EQ(::chmod(Ini().c_str(), 0), 0);
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  ExpectStartFailsUnprivileged<SettingsReadError>(Folder() + "QORVINTA.INI を読み込めません");
}

// A dangling link as the settings file: the first start writes where it points, and later
// starts read from there.
TEST_F(StartupSettingsTest, DanglingLinkAsTheSettingsFileIsWrittenThrough) {
  fs::create_directory(dir.Name("kept"));
  fs::create_symlink("kept/settings.ini", Ini());
  Load();
  EXPECT_TRUE(fs::is_symlink(Ini()));
  EXPECT_EQ(TIniFile(dir.Name("kept/settings.ini")).ReadString("Version", "ver", ""), "2.13");
  StoreWindowPosition(Folder(), {70, 80});
  EXPECT_EQ(Load().top, 70);
  EXPECT_TRUE(fs::is_symlink(Ini()));
}

// A legacy file that is no ordinary file is not taken over; one swapped in after the
// existence test is refused, not waited on or read without end.
TEST_F(StartupSettingsTest, LegacyFileThatIsNoOrdinaryFile) {
  ASSERT_EQ(::mkfifo(dir.Name("fifo").c_str(), 0600), 0);
  fs::create_symlink(dir.Name("fifo"), Legacy());
  MakeDeviceOrFifo(dir.Name("zero"));
  fs::create_directory(dir.Name("folder"));
  const std::string folder = Folder();
  EXPECT_EQ(testing::RunWithin(10,
                               [&] {
                                 LoadStartupSettings(folder, folder);
                                 for (const char* name : {"fifo", "zero", "folder"}) {
                                   try {
                                     ReadLegacyFirstLine(dir.Name(name));
                                     return 1;
                                   } catch (const LegacyReadError&) {
                                   }
                                 }
                                 return 0;
                               }),
            0);
  EXPECT_EQ(TIniFile(Ini()).ReadString("Dir", "Dir", ""), Folder());
  EXPECT_TRUE(fs::is_symlink(Legacy()));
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
