// The settings file under faults, with real processes: writers at the same moment and
// writers killed in the middle of a write never leave a torn or empty file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <thread>

#include "settings/ini_file.h"
#include "settings/startup_settings.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace qorvinta {
namespace {

namespace fs = std::filesystem;
using testing::ChildProcess;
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

TEST(SettingsFaults, ProgramsWritingAtTheSameMomentKeepEachOthersChanges) {
  TempDir dir;
  const std::string folder = dir.path().string() + "/";
  const std::string path = dir.Write("QORVINTA.INI", Original);
  constexpr int Writers = 6;
  constexpr int Rounds = 60;
  std::vector<std::unique_ptr<ChildProcess>> children;
  for (int w = 0; w < Writers; ++w) {
    children.push_back(std::make_unique<ChildProcess>([&, w] {
      for (int r = 0; r < Rounds; ++r) {
        // As the exit does, plus an entry of this writer's own.
        StoreWindowPosition(
            folder, {static_cast<std::int16_t>(w * 100 + r), static_cast<std::int16_t>(-r)});
        TIniFile(folder + "QORVINTA.INI").WriteInteger("Writers", "w" + std::to_string(w), r);
      }
      return 0;
    }));
  }
  // Meanwhile the file is always whole.
  bool running = true;
  while (running) {
    ExpectWhole(path);
    running = false;
    for (const auto& child : children) {
      if (child->Running()) running = true;
    }
  }
  for (const auto& child : children) EXPECT_EQ(child->Wait().status, 0) << child->Wait().failure;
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
    ChildProcess writer([&] {
      for (int r = 0;; ++r) {
        StoreWindowPosition(folder, {static_cast<std::int16_t>(r % 30000), 5});
      }
      return 0;
    });
    std::this_thread::sleep_for(std::chrono::microseconds(200 + random() % 3000));
    writer.Kill(SIGKILL);
    writer.Wait();
    ExpectWhole(path);
  }
  // A temporary file a killed writer left is cleared by the next write.
  StoreWindowPosition(folder, {1, 2});
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), {}), 1);
  ExpectWhole(path);
}

// Starts a program that takes the folder's lock and then runs while_held; returns once it
// holds the lock, or null (with a failure) when it could not take it.
std::unique_ptr<ChildProcess> StartLockHolder(const std::string& folder,
                                              const std::function<int()>& while_held) {
  int ready[2];
  if (::pipe(ready) != 0) {
    ADD_FAILURE() << "no pipe";
    return nullptr;
  }
  auto holder = std::make_unique<ChildProcess>([&] {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0 || ::flock(fd, LOCK_EX) != 0) return 1;
    [[maybe_unused]] const ssize_t told = ::write(ready[1], "x", 1);
    return while_held();
  });
  ::close(ready[1]);  // a holder that gives up ends the read below
  char byte = 0;
  const bool held = ::read(ready[0], &byte, 1) == 1;
  ::close(ready[0]);
  if (!held) {
    ADD_FAILURE() << "the lock was not taken: " << holder->Wait().err;
    return nullptr;
  }
  return holder;
}

// Another program holds the folder lock and never lets go (a stuck writer). The exit's
// write waits a moment for it, then writes the way a writer that cannot lock does.
TEST(SettingsFaults, LockHeldByAStuckProgramDelaysTheWriteOnlyBriefly) {
  TempDir dir;
  const std::string folder = dir.path().string() + "/";
  const std::string path = dir.Write("QORVINTA.INI", Original);
  const auto holder = StartLockHolder(folder, [] {
    for (;;) ::pause();
    return 0;
  });
  ASSERT_TRUE(holder);
  EXPECT_EQ(testing::RunWithin(20,
                               [&] {
                                 StoreWindowPosition(folder, {123, -45});
                                 return 0;
                               }),
            0);
  holder->Kill(SIGKILL);
  holder->Wait();
  ExpectWhole(path);
  EXPECT_EQ(TIniFile(path).ReadInteger("Location", "top", 0), 123);
  EXPECT_EQ(TIniFile(path).ReadInteger("Location", "left", 0), -45);
}

// Another program holds the folder lock for longer than a stuck one would, but keeps
// replacing the file: it is at work, not stuck (one writer of many can win the lock again and
// again). A write that waits for it keeps both that program's last change and its own.
TEST(SettingsFaults, ALockHeldLongByAWriterAtWorkIsWaitedFor) {
  TempDir dir;
  const std::string folder = dir.path().string() + "/";
  const std::string path = dir.Write("QORVINTA.INI", Original);
  const auto holder = StartLockHolder(folder, [&] {
    // Well past the bounded wait for a stuck holder, one change every tenth of a second.
    for (int round = 1; round <= 35; ++round) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      const std::string text = Original + "[Holder]\nround=" + std::to_string(round) + "\n";
      const std::string part = folder + "holder.part";
      const int out = ::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (out < 0 || ::write(out, text.data(), text.size()) != static_cast<ssize_t>(text.size()) ||
          ::close(out) != 0 || ::rename(part.c_str(), path.c_str()) != 0) {
        return 2;
      }
    }
    return 0;  // the lock goes with the process
  });
  ASSERT_TRUE(holder);
  TIniFile(path).WriteInteger("Waiter", "w", 1);
  EXPECT_EQ(holder->Wait().status, 0);
  ExpectWhole(path);
  EXPECT_EQ(TIniFile(path).ReadInteger("Holder", "round", 0), 35);
  EXPECT_EQ(TIniFile(path).ReadInteger("Waiter", "w", 0), 1);
}

}  // namespace
}  // namespace qorvinta
