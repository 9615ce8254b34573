// The real program under a real X server and window manager: closing the main window ends
// the process whichever secondary window is showing.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "settings/ini_file.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace qorvinta {
namespace {

namespace fs = std::filesystem;
using testing::ChildProcess;
using testing::ChildSetup;
using testing::TempDir;

bool OnPath(const char* program) {
  return testing::RunProcess({"/bin/sh", "-c", "command -v \"$0\"", program}).status == 0;
}

// The words of a command line that holds no quotes.
std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  std::istringstream in(line);
  for (std::string word; in >> word;) words.push_back(word);
  return words;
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
    server = std::make_unique<ChildProcess>(
        std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(number_pipe[1]), "-screen",
                                 "0", "1024x768x24", "-nolisten", "tcp"},
        ChildSetup{.own_process_group = true});
    ::close(number_pipe[1]);
    char number[16] = {};
    const ssize_t got = ::read(number_pipe[0], number, sizeof number - 1);
    ::close(number_pipe[0]);
    ASSERT_GT(got, 0) << "Xvfb did not start: " << server->Err();
    display = ":" + std::to_string(std::atoi(number));
    bool up = false;
    for (int i = 0; i < 100 && !up; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      up = Xdo("getdisplaygeometry", 2);
    }
    ASSERT_TRUE(up) << "no X server on " << display;
    window_manager =
        std::make_unique<ChildProcess>(std::vector<std::string>{"openbox"}, OnDisplay(""));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    program = work.Name("qorvinta");
    fs::copy_file(QORVINTA_PROGRAM_PATH, program);
  }
  void TearDown() override {
    // Whatever a failed step left running goes first, then the window manager and the server.
    running.reset();
    for (std::unique_ptr<ChildProcess>* child : {&window_manager, &server}) {
      if (*child) {
        (*child)->Kill(SIGTERM);
        (*child)->Wait();
      }
    }
  }

  // How a program starts on the test's display, in the given working folder.
  ChildSetup OnDisplay(const std::string& folder) const {
    return {.working_folder = folder,
            .environment = {{"DISPLAY", display}, {"QT_QPA_PLATFORM", std::nullopt}},
            .own_process_group = true};
  }
  // Starts the program in the test's folder.
  ChildProcess& StartProgram(std::vector<std::string> args) {
    args.insert(args.begin(), program);
    running = std::make_unique<ChildProcess>(args, OnDisplay(work.path()));
    return *running;
  }
  // The exit status of the program, or -1 when it did not end by itself within the time
  // (it is then killed) or did not exit normally.
  int ProgramEnds(std::chrono::seconds limit) {
    const testing::ProcessResult& r = running->WaitFor(limit);
    return r.status;
  }

  // Runs xdotool on the test's display; true when it succeeded in time.
  bool Xdo(const std::string& arguments, int seconds = 5) {
    std::vector<std::string> args = {"timeout", std::to_string(seconds), "xdotool"};
    for (std::string& word : Words(arguments)) args.push_back(std::move(word));
    return testing::RunProcess(args, {.environment = {{"DISPLAY", display}}}).status == 0;
  }
  // The window id of the first visible window whose title matches, or "" when there is none.
  std::string Window(const std::string& title) {
    const testing::ProcessResult r =
        testing::RunProcess({"timeout", "5", "xdotool", "search", "--onlyvisible", "--name", title},
                            {.environment = {{"DISPLAY", display}}});
    return r.status == 0 ? r.out.substr(0, r.out.find('\n')) : "";
  }
  std::string Ini() const { return work.Name("QORVINTA.INI"); }

  // Waits until the program's first start has written the whole settings file (it writes
  // its entries one by one), at most ten seconds.
  bool SettingsFileIsComplete() const {
    for (int i = 0; i < 200; ++i) {
      const TIniFile ini(Ini());
      if (ini.ReadInteger("Location", "top", -1) != -1 &&
          ini.ReadInteger("Location", "left", -1) != -1 &&
          !ini.ReadString("Dir", "Dir", "").empty()) {
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  TempDir work;
  std::string display;
  std::string program;
  std::unique_ptr<ChildProcess> server;
  std::unique_ptr<ChildProcess> window_manager;
  std::unique_ptr<ChildProcess> running;  // the program under test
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
    StartProgram({});
    ASSERT_TRUE(Xdo("search --sync --onlyvisible --name ^コルビンタ$"));
    ASSERT_TRUE(SettingsFileIsComplete());
    // The position must be written again at the exit.
    TIniFile(Ini()).WriteInteger("Location", "top", -1);
    TIniFile(Ini()).WriteInteger("Location", "left", -1);
    const std::string folder_before = TIniFile(Ini()).ReadString("Dir", "Dir", "");
    const std::string main = Window("^コルビンタ$");
    ASSERT_NE(main, "");
    ASSERT_TRUE(Xdo("windowmove --sync " + main + " 200 150"));
    if (*c.open_keys != '\0') {
      ASSERT_TRUE(Xdo("windowactivate --sync " + main));
      ASSERT_TRUE(Xdo(std::string("key --delay 200 ") + c.open_keys));
      ASSERT_TRUE(Xdo(std::string("search --sync --onlyvisible --name ") + c.window_title));
    }
    ASSERT_TRUE(Xdo("windowactivate --sync " + main));
    ASSERT_TRUE(Xdo(std::string("key --delay 200 ") + c.close_keys));

    EXPECT_EQ(ProgramEnds(std::chrono::seconds(10)), 0);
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
  StartProgram({named});
  ASSERT_TRUE(Xdo("search --sync --onlyvisible --name ^コルビンタ$"));
  const std::string main = Window("^コルビンタ$");
  ASSERT_NE(main, "");
  ASSERT_TRUE(Xdo("windowactivate --sync " + main));
  ASSERT_TRUE(Xdo("key --delay 200 alt+f d"));  // 削除(&D)
  ASSERT_TRUE(Xdo("search --sync --onlyvisible --name ^削除$"));
  ASSERT_TRUE(Xdo("key Return"));  // Yes, the default button
  for (int i = 0; i < 100 && fs::exists(named); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_TRUE(Xdo("windowactivate --sync " + main));
  ASSERT_TRUE(Xdo("key --delay 200 alt+f x"));
  EXPECT_EQ(ProgramEnds(std::chrono::seconds(10)), 0);
  EXPECT_FALSE(fs::exists(named));
  EXPECT_EQ(testing::ReadText(twin), "keep me");
}

}  // namespace
}  // namespace qorvinta
