#include "settings/ini_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <new>

#include "tests/support/child_process.h"
#include "tests/support/device_node.h"
#include "tests/support/temp_dir.h"

// Bytes allocated while counting is on, to check that the cost of a read or a write follows
// the size of the file.
namespace {
std::atomic<bool> counting{false};
std::atomic<std::size_t> allocated{0};
}  // namespace

// The replacements pair malloc with free; GCC cannot see that through the operators.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
  if (counting.load(std::memory_order_relaxed)) allocated += size;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}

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

// A folder longer than 255 bytes is another folder than its prefix: values come back whole,
// as they were written.
TEST(TIniFile, LongValuesAreReadWhole) {
  TempDir dir;
  std::string long_value = "/";
  for (int i = 0; i < 300; ++i) long_value += "表";
  const std::string path = dir.Write("a.ini", "[Dir]\nDir=" + long_value + "\n");
  EXPECT_EQ(TIniFile(path).ReadString("Dir", "Dir", ""), long_value);
  TIniFile(path).WriteString("Dir", "Dir", long_value + "/");
  EXPECT_EQ(TIniFile(path).ReadString("Dir", "Dir", ""), long_value + "/");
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

// Stands at a settings file's path in place of an ordinary file of at most the limit.
struct Squatter {
  const char* what;
  std::function<void(const TempDir&, const std::string&)> make;
};

// A file just over the limit, with a valid entry at its start.
std::string OverTheLimit() {
  std::string text = "[A]\nk=1\n";
  text.resize(SettingsFileCap + 1, ';');
  return text;
}

const Squatter Squatters[] = {
    {"FIFO", [](const TempDir&, const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
    {"link to a device",
     [](const TempDir& dir, const std::string& p) {
       // A device of the test's own: a write that replaced what the link leads to replaces
       // this node, never the machine's /dev/zero.
       if (!testing::MakeZeroDevice(dir.Name("zero"))) {
         std::cout << testing::NoDeviceNodeHere << "\n";
         ASSERT_EQ(::mkfifo(dir.Name("zero").c_str(), 0600), 0);
       }
       std::filesystem::create_symlink(dir.Name("zero"), p);
     }},
    {"link to a FIFO",
     [](const TempDir& dir, const std::string& p) {
       ASSERT_EQ(::mkfifo(dir.Name("fifo").c_str(), 0600), 0);
       std::filesystem::create_symlink(dir.Name("fifo"), p);
     }},
    {"folder", [](const TempDir&, const std::string& p) { std::filesystem::create_directory(p); }},
    {"file over the limit", [](const TempDir& dir, const std::string& p) {
       dir.Write(std::filesystem::path(p).filename().string(), OverTheLimit());
     }}};

// What it is, and what it leads to when it is a link, to check that nothing replaced either.
std::string Describe(const std::string& path) {
  const auto describe = [](const struct stat& st) {
    return std::to_string(st.st_mode) + "/" + std::to_string(st.st_ino) + "/" +
           std::to_string(st.st_size) + "/" + std::to_string(st.st_mtim.tv_nsec);
  };
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return "nothing";
  std::string text = describe(st);
  if (S_ISLNK(st.st_mode))
    text += ::stat(path.c_str(), &st) == 0 ? " -> " + describe(st) : " -> nothing";
  return text;
}

// None of them is waited on, read in full or replaced: a read gives the defaults (or, asked
// to, raises the read error), a write raises the write error. A regression that waits on
// the FIFO or reads the device without end is stopped by the alarm.
TEST(TIniFile, WhatIsNoOrdinaryFileWithinTheLimitIsNeitherReadNorReplaced) {
  for (const Squatter& squatter : Squatters) {
    SCOPED_TRACE(squatter.what);
    TempDir dir;
    const std::string path = dir.Name("QORVINTA.INI");
    squatter.make(dir, path);
    const std::string before = Describe(path);
    EXPECT_EQ(testing::RunWithin(
                  10,
                  [&] {
                    if (TIniFile(path).ReadString("A", "k", "d") != "d") return 1;
                    try {
                      TIniFile(path, TIniFile::Unreadable::Raises).ReadString("A", "k", "d");
                      return 2;
                    } catch (const SettingsReadError& error) {
                      if (error.what() != path + " を読み込めません") return 3;
                    }
                    try {
                      TIniFile(path).WriteString("A", "k", "2");
                      return 4;
                    } catch (const SettingsWriteError& error) {
                      if (error.what() != path + " に書き込めません") return 5;
                    }
                    return 0;
                  }),
              0);
    EXPECT_EQ(Describe(path), before);
  }
}

TEST(TIniFile, FileAtTheLimitIsReadAndWritten) {
  TempDir dir;
  std::string text = "[A]\nk=1\n";
  text.resize(SettingsFileCap, ';');
  const std::string path = dir.Write("QORVINTA.INI", text);
  TIniFile ini(path, TIniFile::Unreadable::Raises);
  EXPECT_EQ(ini.ReadString("A", "k", ""), "1");
  ini.WriteString("A", "k", "2");
  EXPECT_EQ(ini.ReadString("A", "k", ""), "2");
}

// A byte-order mark belongs to no line: it hides no section, and writes keep it.
TEST(TIniFile, ByteOrderMarkIsIgnoredWhenReadingAndKeptWhenWriting) {
  const std::string bom = "\xEF\xBB\xBF";
  struct Case {
    std::string text;
    std::string read;  // [Dir] Dir
    const char* section;
    std::string written;  // after Dir=/new/ is written in section
  };
  const Case cases[] = {
      {bom + "[Dir]\nDir=/old/\n", "/old/", "Dir", bom + "[Dir]\nDir=/new/\n"},
      {bom + "[Dir]\r\nDir=/old/\r\n[B]\r\n", "/old/", "B",
       bom + "[Dir]\r\nDir=/old/\r\n[B]\r\nDir=/new/\r\n"},
      {bom + "Dir=/old/\n[Dir]\n", "none", "Dir", bom + "Dir=/old/\n[Dir]\nDir=/new/\n"},
      {bom, "none", "Dir", bom + "[Dir]\nDir=/new/\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    TempDir dir;
    const std::string path = dir.Write("QORVINTA.INI", c.text);
    EXPECT_EQ(TIniFile(path).ReadString("Dir", "Dir", "none"), c.read);
    TIniFile(path).WriteString(c.section, "Dir", "/new/");
    EXPECT_EQ(testing::ReadText(path), c.written);
  }
  // The mark is only a mark at the very start.
  std::string value;
  EXPECT_FALSE(FindIniEntry("\n" + bom + "[Dir]\nDir=/x/\n", "Dir", "Dir", value));
}

// A link is written where it points, even when nothing is there yet, and stays a link.
TEST(TIniFile, DanglingLinksAreWrittenWhereTheyPoint) {
  TempDir dir;
  std::filesystem::create_directory(dir.Name("real"));
  struct Case {
    const char* link;
    std::string points_to;
    std::string written;
  };
  const Case cases[] = {
      {"absolute.ini", dir.Name("real/a.ini"), dir.Name("real/a.ini")},
      {"relative.ini", "real/r.ini", dir.Name("real/r.ini")},
      {"chain.ini", "absolute-again.ini", dir.Name("real/c.ini")},
  };
  std::filesystem::create_symlink(dir.Name("real/c.ini"), dir.Name("absolute-again.ini"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link);
    std::filesystem::create_symlink(c.points_to, dir.Name(c.link));
    TIniFile(dir.Name(c.link)).WriteString("Dir", "Dir", "/x/");
    EXPECT_TRUE(std::filesystem::is_symlink(dir.Name(c.link)));
    EXPECT_EQ(testing::ReadText(c.written), "[Dir]\nDir=/x/\n");
    EXPECT_EQ(TIniFile(dir.Name(c.link)).ReadString("Dir", "Dir", ""), "/x/");
  }
  // Links in a loop lead to no file: the write fails and they stay.
  std::filesystem::create_symlink("loop-b.ini", dir.Name("loop-a.ini"));
  std::filesystem::create_symlink("loop-a.ini", dir.Name("loop-b.ini"));
  EXPECT_THROW(TIniFile(dir.Name("loop-a.ini")).WriteString("Dir", "Dir", "/x/"),
               SettingsWriteError);
  EXPECT_TRUE(std::filesystem::is_symlink(dir.Name("loop-a.ini")));
}

// A file of blank lines (the worst case for a record per line) costs a read or a write a few
// times its size in memory, not tens of times.
TEST(TIniFile, CostFollowsTheSizeOfTheFile) {
  constexpr std::size_t Size = SettingsFileCap - 100;
  TempDir dir;
  const std::string path = dir.Write("QORVINTA.INI", std::string(Size, '\n'));
  const auto cost = [](const std::function<void()>& work) {
    allocated = 0;
    counting = true;
    work();
    counting = false;
    return allocated.load();
  };
  TIniFile ini(path);
  EXPECT_LE(cost([&] { ini.ReadString("A", "k", ""); }), 2 * Size);
  EXPECT_LE(cost([&] { ini.WriteString("A", "k", "v"); }), 4 * Size);
  EXPECT_EQ(ini.ReadString("A", "k", ""), "v");
}

}  // namespace
}  // namespace qorvinta
