// The settings file under faults, with real processes: writers at the same moment and
// writers killed in the middle of a write never leave a torn or empty file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <thread>

#include "settings/ini_file.h"
#include "settings/startup_settings.h"
#include "tests/support/run_within.h"
#include "tests/support/temp_dir.h"

namespace qorvinta {
namespace {

namespace fs = std::filesystem;
using testing::ReadAll;
using testing::TempDir;

const std::string Original =
    "; settings kept by hand\n"
    "[Version]\n"
    "ver=2.13\n"
    "[Dir]\n"
    "Dir=/home/user/データ/\n"
    "[Location]\n"
    "top=10\n"
    "left=10\n"
    "[Mine]\n"
    "unknown=stays\n";

// Every line that no writer changes is still there, and the positions are numbers.
void ExpectWhole(const std::string& path) {
  const std::string text = testing::ReadText(path);
  ASSERT_FALSE(text.empty());
  for (const char* line : {"; settings kept by hand\n", "[Version]\nver=2.13\n",
                           "Dir=/home/user/データ/\n", "[Mine]\nunknown=stays\n"}) {
    ASSERT_NE(text.find(line), std::string::npos) << line << " missing from:\n" << text;
  }
  const TIniFile ini(path);
  ASSERT_NE(ini.ReadInteger("Location", "top", -999999), -999999) << text;
  ASSERT_NE(ini.ReadInteger("Location", "left", -999999), -999999) << text;
}

pid_t Spawn(const std::function<void()>& body) {
  const pid_t child = ::fork();
  if (child == 0) {
    body();
    ::_exit(0);
  }
  return child;
}

TEST(SettingsFaults, ProgramsWritingAtTheSameMomentKeepEachOthersChanges) {
  TempDir dir;
  const std::string folder = dir.path().string() + "/";
  const std::string path = dir.Write("QORVINTA.INI", Original);
  constexpr int Writers = 6;
  constexpr int Rounds = 60;
  std::vector<pid_t> children;
  for (int w = 0; w < Writers; ++w) {
    children.push_back(Spawn([&, w] {
      for (int r = 0; r < Rounds; ++r) {
        // As the exit does, plus an entry of this writer's own.
        StoreWindowPosition(
            folder, {static_cast<std::int16_t>(w * 100 + r), static_cast<std::int16_t>(-r)});
        TIniFile(folder + "QORVINTA.INI").WriteInteger("Writers", "w" + std::to_string(w), r);
      }
    }));
  }
  // Meanwhile the file is always whole.
  bool running = true;
  while (running) {
    ExpectWhole(path);
    running = false;
    for (const pid_t child : children) {
      if (::waitpid(child, nullptr, WNOHANG) == 0) running = true;
    }
  }
  for (const pid_t child : children) ::waitpid(child, nullptr, 0);
  ExpectWhole(path);
  for (int w = 0; w < Writers; ++w) {
    EXPECT_EQ(TIniFile(path).ReadInteger("Writers", "w" + std::to_string(w), -1), Rounds - 1);
  }
  // Nothing but the settings file is left in the folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), {}), 1);
}

TEST(SettingsFaults, WriterKilledInTheMiddleLeavesTheOldFileOrTheNew) {
  TempDir dir;
  const std::string folder = dir.path().string() + "/";
  const std::string path = dir.Write("QORVINTA.INI", Original);
  std::mt19937 random(7);
  for (int attempt = 0; attempt < 40; ++attempt) {
    const pid_t child = Spawn([&] {
      for (int r = 0;; ++r) {
        StoreWindowPosition(folder, {static_cast<std::int16_t>(r % 30000), 5});
      }
    });
    std::this_thread::sleep_for(std::chrono::microseconds(200 + random() % 3000));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ExpectWhole(path);
  }
  // A temporary file a killed writer left is cleared by the next write.
  StoreWindowPosition(folder, {1, 2});
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), {}), 1);
  ExpectWhole(path);
}

// Another program holds the folder lock and never lets go (a stuck writer). The exit's
// write waits a moment for it, then writes the way a writer that cannot lock does.
TEST(SettingsFaults, LockHeldByAStuckProgramDelaysTheWriteOnlyBriefly) {
  TempDir dir;
  const std::string folder = dir.path().string() + "/";
  const std::string path = dir.Write("QORVINTA.INI", Original);
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t holder = Spawn([&] {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0 || ::flock(fd, LOCK_EX) != 0) ::_exit(1);
    [[maybe_unused]] const ssize_t told = ::write(ready[1], "x", 1);
    for (;;) ::pause();
  });
  char byte = 0;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  EXPECT_EQ(testing::RunWithin(20,
                               [&] {
                                 StoreWindowPosition(folder, {123, -45});
                                 return 0;
                               }),
            0);
  ::kill(holder, SIGKILL);
  ::waitpid(holder, nullptr, 0);
  ::close(ready[0]);
  ::close(ready[1]);
  ExpectWhole(path);
  EXPECT_EQ(TIniFile(path).ReadInteger("Location", "top", 0), 123);
  EXPECT_EQ(TIniFile(path).ReadInteger("Location", "left", 0), -45);
}

}  // namespace
}  // namespace qorvinta
