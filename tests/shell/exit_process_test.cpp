// The real program under a real X server and window manager: closing the main window ends
// the process whichever secondary window is showing.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "settings/ini_file.h"
#include "tests/support/temp_dir.h"

namespace qorvinta {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

bool OnPath(const char* program) {
  return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

// Starts a program with the given environment additions; its output goes to log.
pid_t Start(const std::vector<std::string>& args, const std::string& display,
            const std::string& log, const std::string& folder = "") {
  const pid_t child = ::fork();
  if (child != 0) return child;
  ::setpgid(0, 0);
  if (!folder.empty() && ::chdir(folder.c_str()) != 0) ::_exit(127);
  ::setenv("DISPLAY", display.c_str(), 1);
  ::unsetenv("QT_QPA_PLATFORM");
  if (std::FILE* out = std::freopen(log.c_str(), "w", stdout)) ::dup2(::fileno(out), 2);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  ::execvp(argv[0], argv.data());
  ::_exit(127);
}

// The exit status, or -1 when the process did not end by itself within the time (it is then
// killed) or did not exit normally.
int WaitFor(pid_t child, std::chrono::seconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  int status = 0;
  while (::waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > until) {
      ::kill(-child, SIGKILL);
      ::waitpid(child, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void Stop(pid_t child) {
  ::kill(-child, SIGTERM);
  ::waitpid(child, nullptr, 0);
}

class ExitProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"Xvfb", "openbox", "xdotool"}) {
      if (!OnPath(tool)) GTEST_SKIP() << tool << " is not installed";
    }
    // The server picks a free display and writes its number into the pipe.
    int number_pipe[2];
    ASSERT_EQ(::pipe(number_pipe), 0);
    server = Start({"Xvfb", "-displayfd", std::to_string(number_pipe[1]), "-screen", "0",
                    "1024x768x24", "-nolisten", "tcp"},
                   "", work.Name("xvfb.log"));
    ::close(number_pipe[1]);
    char number[16] = {};
    const ssize_t got = ::read(number_pipe[0], number, sizeof number - 1);
    ::close(number_pipe[0]);
    ASSERT_GT(got, 0) << "Xvfb did not start";
    display = ":" + std::to_string(std::atoi(number));
    bool up = false;
    for (int i = 0; i < 100 && !up; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      up = Xdo("getdisplaygeometry", 2);
    }
    ASSERT_TRUE(up) << "no X server on " << display;
    window_manager = Start({"openbox"}, display, work.Name("openbox.log"));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    program = work.Name("qorvinta");
    fs::copy_file(QORVINTA_PROGRAM_PATH, program);
  }
  void TearDown() override {
    if (running > 0) WaitFor(running, std::chrono::seconds(0));  // left by a failed step
    if (window_manager > 0) Stop(window_manager);
    if (server > 0) Stop(server);
  }

  // Runs xdotool on the test's display; true when it succeeded in time.
  bool Xdo(const std::string& arguments, int seconds = 5) {
    const std::string command = "DISPLAY=" + display + " timeout " + std::to_string(seconds) +
                                " xdotool " + arguments + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
  }
  std::string Ini() const { return work.Name("QORVINTA.INI"); }

  TempDir work;
  std::string display;
  std::string program;
  pid_t server = -1;
  pid_t running = -1;  // the program under test, until it has ended
  pid_t window_manager = -1;
};

TEST_F(ExitProcessTest, ClosingTheMainWindowEndsTheProgramWhateverDialogShows) {
  struct Case {
    const char* what;
    const char* open_keys;     // opens the secondary window; empty: none
    const char* window_title;  // the secondary window's title
    const char* close_keys;    // closes the main window
  };
  const Case cases[] = {
      {"About box, 終了(&X)", "alt+h a", "^バージョン情報$", "alt+f x"},
      {"About box, Alt+F4", "alt+h a", "^バージョン情報$", "alt+F4"},
      {"search-folder dialog, 終了(&X)", "alt+o d", "^検索ディレクトリの設定$", "alt+f x"},
      {"search-folder dialog, Alt+F4", "alt+o d", "^検索ディレクトリの設定$", "alt+F4"},
      {"no dialog, Alt+F4", "", "", "alt+F4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(Ini());
    const pid_t qorvinta = running =
        Start({program}, display, work.Name("qorvinta.log"), work.path());
    ASSERT_TRUE(Xdo("search --sync --onlyvisible --name '^コルビンタ$'"));
    ASSERT_TRUE(fs::exists(Ini()));
    // The position must be written again at the exit.
    TIniFile(Ini()).WriteInteger("Location", "top", -1);
    TIniFile(Ini()).WriteInteger("Location", "left", -1);
    const std::string folder_before = TIniFile(Ini()).ReadString("Dir", "Dir", "");
    const std::string main =
        "$(DISPLAY=" + display + " xdotool search --onlyvisible --name '^コルビンタ$' | head -1)";
    ASSERT_TRUE(Xdo("windowmove --sync " + main + " 200 150"));
    if (*c.open_keys != '\0') {
      ASSERT_TRUE(Xdo("windowactivate --sync " + main));
      ASSERT_TRUE(Xdo(std::string("key --delay 200 ") + c.open_keys));
      ASSERT_TRUE(Xdo(std::string("search --sync --onlyvisible --name '") + c.window_title + "'"));
    }
    ASSERT_TRUE(Xdo("windowactivate --sync " + main));
    ASSERT_TRUE(Xdo(std::string("key --delay 200 ") + c.close_keys));

    EXPECT_EQ(WaitFor(qorvinta, std::chrono::seconds(10)), 0);
    running = -1;
    TIniFile ini(Ini());
    EXPECT_NE(ini.ReadInteger("Location", "top", -1), -1);
    EXPECT_NE(ini.ReadInteger("Location", "left", -1), -1);
    EXPECT_EQ(ini.ReadString("Dir", "Dir", ""), folder_before);
  }
}

TEST_F(ExitProcessTest, AFileNamedOnTheCommandLineIsUsedByteForByte) {
  // Shift-JIS names; Qt's own decoding shows both alike.
  const std::string named = work.Write("\x95\x5C.txt", std::string("delete me"));
  const std::string twin = work.Write("\x96\x5C.txt", std::string("keep me"));
  const pid_t qorvinta = running =
      Start({program, named}, display, work.Name("qorvinta.log"), work.path());
  ASSERT_TRUE(Xdo("search --sync --onlyvisible --name '^コルビンタ$'"));
  const std::string main =
      "$(DISPLAY=" + display + " xdotool search --onlyvisible --name '^コルビンタ$' | head -1)";
  ASSERT_TRUE(Xdo("windowactivate --sync " + main));
  ASSERT_TRUE(Xdo("key --delay 200 alt+f d"));  // 削除(&D)
  ASSERT_TRUE(Xdo("search --sync --onlyvisible --name '^削除$'"));
  ASSERT_TRUE(Xdo("key Return"));  // Yes, the default button
  for (int i = 0; i < 100 && fs::exists(named); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_TRUE(Xdo("windowactivate --sync " + main));
  ASSERT_TRUE(Xdo("key --delay 200 alt+f x"));
  EXPECT_EQ(WaitFor(qorvinta, std::chrono::seconds(10)), 0);
  running = -1;
  EXPECT_FALSE(fs::exists(named));
  EXPECT_EQ(testing::ReadText(twin), "keep me");
}

}  // namespace
}  // namespace qorvinta
