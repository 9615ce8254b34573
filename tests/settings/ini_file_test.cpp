#include "settings/ini_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "tests/support/temp_dir.h"
#include "tests/support/unprivileged.h"

namespace qorvinta {
namespace {

using testing::ReadAll;
using testing::TempDir;

TEST(TIniFile, ReadsAsCases) {
  TempDir dir;
  const std::string path = dir.Write("QORVINTA.INI", std::string("; a comment\n"
                                                                 "[LOCATION]\r\n"
                                                                 "TOP=100\r\n"
                                                                 "  Left =  200  \n"
                                                                 "hex=0x20\n"
                                                                 "dollar=$1f\n"
                                                                 "neg=-17\n"
                                                                 "plus=+5\n"
                                                                 "px=15px\n"
                                                                 "wrap=65546\n"
                                                                 "huge=4294967296\n"
                                                                 "empty=\n"
                                                                 "sp= 12 \n"
                                                                 "minushex=-$10\n"
                                                                 "[Dir]\n"
                                                                 "Dir=\"/quoted folder/\"\n"
                                                                 "plain=/data/\n"
                                                                 "[location]\n"
                                                                 "top=999\n"));
  const TIniFile ini(path);
  struct IntCase {
    const char* section;
    const char* key;
    std::int32_t expected;
  };
  const IntCase ints[] = {
      {"Location", "Top", 100},    {"location", "left", 200},   {"Location", "hex", 32},
      {"Location", "dollar", 31},  {"Location", "neg", -17},    {"Location", "plus", 5},
      {"Location", "px", -1},      {"Location", "wrap", 65546}, {"Location", "huge", -1},
      {"Location", "empty", -1},   {"Location", "sp", 12},      {"Location", "minushex", -16},
      {"Location", "missing", -1}, {"Nowhere", "Top", -1},
  };
  for (const IntCase& c : ints) {
    EXPECT_EQ(ini.ReadInteger(c.section, c.key, -1), c.expected) << c.key;
  }
  EXPECT_EQ(ini.ReadString("dir", "DIR", "x"), "/quoted folder/");
  EXPECT_EQ(ini.ReadString("Dir", "plain", "x"), "/data/");
  EXPECT_EQ(ini.ReadString("Location", "empty", "default"), "");
  EXPECT_EQ(ini.ReadString("Dir", "none", "default"), "default");
  EXPECT_EQ(TIniFile(dir.Name("absent.ini")).ReadString("Dir", "Dir", "d"), "d");
  EXPECT_FALSE(std::filesystem::exists(dir.Name("absent.ini")));
}

TEST(TIniFile, LongValuesAreCutTo255BytesWithoutSplittingACharacter) {
  TempDir dir;
  std::string long_value;
  for (int i = 0; i < 100; ++i) long_value += "表";
  const std::string path = dir.Write("a.ini", "[Dir]\nDir=" + long_value + "\n");
  EXPECT_EQ(TIniFile(path).ReadString("Dir", "Dir", ""), long_value.substr(0, 255));
}

TEST(TIniFile, WritesKeepEveryOtherLine) {
  TempDir dir;
  const std::string original =
      "; keep me\n"
      "[Version]\n"
      "ver=2.13\n"
      "\n"
      "[Location]\n"
      "TOP=100\n"
      "unknown=stays\n"
      "\n"
      "[Other]\n"
      "x=1\n";
  const std::string path = dir.Write("QORVINTA.INI", original);
  TIniFile ini(path);
  ini.WriteInteger("Location", "top", -5);
  ini.WriteInteger("location", "left", 7);
  ini.WriteString("Dir", "Dir", "/データ/");
  EXPECT_EQ(testing::ReadText(path),
            "; keep me\n"
            "[Version]\n"
            "ver=2.13\n"
            "\n"
            "[Location]\n"
            "top=-5\n"
            "unknown=stays\n"
            "left=7\n"
            "\n"
            "[Other]\n"
            "x=1\n"
            "[Dir]\n"
            "Dir=/データ/\n");
  EXPECT_EQ(ini.ReadInteger("Location", "Top", 0), -5);
  EXPECT_EQ(ini.ReadString("DIR", "dir", ""), "/データ/");
}

TEST(TIniFile, WriteCreatesTheFileAndKeepsCrLfAndMissingFinalLineEnd) {
  TempDir dir;
  TIniFile fresh(dir.Name("sub/new.ini"));
  fresh.WriteString("Version", "ver", "2.13");
  fresh.WriteInteger("Location", "top", 10);
  EXPECT_EQ(testing::ReadText(dir.Name("sub/new.ini")),
            "[Version]\nver=2.13\n[Location]\ntop=10\n");

  const std::string crlf = dir.Write("crlf.ini", std::string("[A]\r\nk=1\r\n[B]\r\nz=2"));
  TIniFile(crlf).WriteString("B", "y", "3");
  TIniFile(crlf).WriteString("A", "k", "9");
  EXPECT_EQ(testing::ReadText(crlf), "[A]\r\nk=9\r\n[B]\r\nz=2\r\ny=3\r\n");
}

TEST(TIniFile, LineBreaksCannotSmuggleEntries) {
  TempDir dir;
  TIniFile ini(dir.Name("a.ini"));
  ini.WriteString("Dir", "Dir", "/tmp/x\n[Location]\ntop=1");
  EXPECT_EQ(testing::ReadText(dir.Name("a.ini")), "[Dir]\nDir=/tmp/x\n");
}

TEST(TIniFile, WriteKeepsPermissionsAndFollowsALink) {
  TempDir dir;
  const std::string real = dir.Write("real.ini", std::string("[A]\nk=1\n"));
  ASSERT_EQ(::chmod(real.c_str(), 0640), 0);
  std::filesystem::create_symlink(real, dir.Name("link.ini"));
  TIniFile(dir.Name("link.ini")).WriteString("A", "k", "2");
  EXPECT_TRUE(std::filesystem::is_symlink(dir.Name("link.ini")));
  EXPECT_EQ(testing::ReadText(real), "[A]\nk=2\n");
  struct stat st {};
  ASSERT_EQ(::stat(real.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  // No temporary file is left behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2);
}

TEST(TIniFile, FailedWritesRaiseAndChangeNothing) {
  TempDir dir;
  const std::string path = dir.Write("QORVINTA.INI", std::string("[A]\nk=1\n"));
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  TIniFile ini(path);
  try {
    ini.WriteString("A", "k", "2");
    FAIL() << "no error";
  } catch (const SettingsWriteError& error) {
    EXPECT_EQ(std::string(error.what()), path + " に書き込めません");
  }
  EXPECT_EQ(testing::ReadText(path), "[A]\nk=1\n");
  EXPECT_EQ(ini.ReadString("A", "k", ""), "1");

  // A folder the user cannot write.
  TempDir locked;
  const std::string inside = locked.Write("QORVINTA.INI", std::string("[A]\nk=1\n"));
  ASSERT_EQ(::chmod(locked.path().c_str(), 0555), 0);
  ASSERT_EQ(::chmod(inside.c_str(), 0666), 0);
  EXPECT_EQ(testing::RunUnprivileged([&] {
              try {
                TIniFile(inside).WriteString("A", "k", "2");
              } catch (const SettingsWriteError&) {
                return 0;
              }
              return 1;
            }),
            0);
  EXPECT_EQ(testing::ReadText(inside), "[A]\nk=1\n");
}

}  // namespace
}  // namespace qorvinta
