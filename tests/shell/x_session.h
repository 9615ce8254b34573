#pragma once

// A real X server (Xvfb) and window manager (openbox) for tests of the real program, as a
// user meets it; the test is skipped where they are not installed. The program runs with its
// own copy in the test's folder and with home and the XDG folders there too, so that nothing
// it or Qt stores can reach the real user's files.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/temp_dir.h"

namespace qorvinta::testing {

inline bool OnPath(const char* program) {
  return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

// The standard output of a shell command.
inline std::string Capture(const std::string& command) {
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    std::array<char, 4096> buffer;
    while (const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) {
      out.append(buffer.data(), n);
    }
    ::pclose(pipe);
  }
  return out;
}

// Starts a program in its own process group with the given environment additions; its output
// goes to log.
inline pid_t StartProcess(const std::vector<std::string>& args,
                          const std::vector<std::pair<std::string, std::string>>& environment,
                          const std::string& log, const std::string& folder = "") {
  const pid_t child = ::fork();
  if (child != 0) return child;
  ::setpgid(0, 0);
  if (!folder.empty() && ::chdir(folder.c_str()) != 0) ::_exit(127);
  ::unsetenv("QT_QPA_PLATFORM");
  for (const auto& [name, value] : environment) ::setenv(name.c_str(), value.c_str(), 1);
  if (std::FILE* out = std::freopen(log.c_str(), "w", stdout)) ::dup2(::fileno(out), 2);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  ::execvp(argv[0], argv.data());
  ::_exit(127);
}

// The exit status, or -1 when the process did not end by itself within the time (it is then
// killed) or did not exit normally.
inline int WaitForExit(pid_t child, std::chrono::seconds limit) {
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

inline void StopProcess(pid_t child) {
  ::kill(-child, SIGTERM);
  ::waitpid(child, nullptr, 0);
}

// A window's outer rectangle (its frame) as the window manager has placed it.
struct Frame {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const Frame&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Frame& f) {
  return out << f.width << "x" << f.height << "+" << f.x << "+" << f.y;
}

class XSessionTest : public ::testing::Test {
 protected:
  static constexpr int ScreenWidth = 1024;
  static constexpr int ScreenHeight = 768;

  void SetUp() override {
    for (const char* tool : {"Xvfb", "openbox", "xdotool", "xprop", "xwininfo"}) {
      if (!OnPath(tool)) GTEST_SKIP() << tool << " is not installed";
    }
    // The server picks a free display and writes its number into the pipe.
    int number_pipe[2];
    ASSERT_EQ(::pipe(number_pipe), 0);
    server = StartProcess({"Xvfb", "-displayfd", std::to_string(number_pipe[1]), "-screen", "0",
                           std::to_string(ScreenWidth) + "x" + std::to_string(ScreenHeight) + "x24",
                           "-nolisten", "tcp"},
                          {}, work.Name("xvfb.log"));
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
    for (const char* folder : {"home", "config", "cache", "data", "state", "runtime"}) {
      std::filesystem::create_directory(work.Name(folder));
      ::chmod(work.Name(folder).c_str(), 0700);
    }
    window_manager = StartProcess({"openbox"}, Environment(), work.Name("openbox.log"));
    // A machine under load may take its time; a window manager that ended will not come.
    bool managed = false;
    for (int i = 0; i < 600 && !managed && ::waitpid(window_manager, nullptr, WNOHANG) == 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      managed = Capture("DISPLAY=" + display + " timeout 5 xprop -root _NET_SUPPORTING_WM_CHECK")
                    .find("window id") != std::string::npos;
    }
    ASSERT_TRUE(managed) << "openbox did not start: " << ReadText(work.Name("openbox.log"));
    program = work.Name("qorvinta");
    std::filesystem::copy_file(QORVINTA_PROGRAM_PATH, program);
  }
  void TearDown() override {
    if (running > 0) WaitForExit(running, std::chrono::seconds(0));  // left by a failed step
    if (window_manager > 0) StopProcess(window_manager);
    if (server > 0) StopProcess(server);
  }

  // What every process of the session sees: the display, and home and the XDG folders in the
  // test's folder.
  std::vector<std::pair<std::string, std::string>> Environment() const {
    return {{"DISPLAY", display},
            {"HOME", work.Name("home")},
            {"XDG_CONFIG_HOME", work.Name("config")},
            {"XDG_CACHE_HOME", work.Name("cache")},
            {"XDG_DATA_HOME", work.Name("data")},
            {"XDG_STATE_HOME", work.Name("state")},
            {"XDG_RUNTIME_DIR", work.Name("runtime")}};
  }

  // Starts the program (with the given arguments) and waits for its main window.
  pid_t StartProgram(const std::vector<std::string>& arguments = {}) {
    std::vector<std::string> args{program};
    args.insert(args.end(), arguments.begin(), arguments.end());
    running = StartProcess(args, Environment(), work.Name("qorvinta.log"), work.path());
    EXPECT_TRUE(Xdo("search --sync --onlyvisible --name '^コルビンタ$'", 20))
        << testing::ReadText(work.Name("qorvinta.log"));
    return running;
  }

  // Waits for the program to end by itself; its exit status, or -1 (see WaitForExit).
  int WaitForProgram(std::chrono::seconds limit = std::chrono::seconds(10)) {
    const int status = WaitForExit(running, limit);
    running = -1;
    return status;
  }

  // Runs xdotool on the test's display; true when it succeeded in time.
  bool Xdo(const std::string& arguments, int seconds = 5) const {
    const std::string command = "DISPLAY=" + display + " timeout " + std::to_string(seconds) +
                                " xdotool " + arguments + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
  }
  bool Run(const std::string& command) const {
    return std::system(
               ("DISPLAY=" + display + " timeout 5 " + command + " >/dev/null 2>&1").c_str()) == 0;
  }

  // The visible window whose title matches, or 0.
  unsigned long Window(const std::string& title_pattern) const {
    const std::string ids =
        Capture("DISPLAY=" + display + " timeout 5 xdotool search --onlyvisible --name '" +
                title_pattern + "' 2>/dev/null");
    return std::strtoul(ids.c_str(), nullptr, 10);
  }
  unsigned long MainWindow() const { return Window("^コルビンタ$"); }

  // Waits until the window's frame stops changing and returns it.
  std::optional<Frame> FrameOf(unsigned long window) const {
    std::optional<Frame> last;
    for (int i = 0; i < 50; ++i) {
      const std::optional<Frame> now = ReadFrame(window);
      if (now && last && *now == *last) return now;
      last = now;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return last;
  }

  // A property of the window as xprop prints it.
  std::string Property(unsigned long window, const std::string& name) const {
    return Capture("DISPLAY=" + display + " timeout 5 xprop -id " + std::to_string(window) + " " +
                   name + " 2>/dev/null");
  }

  std::string Ini() const { return work.Name("QORVINTA.INI"); }

  TempDir work;
  std::string display;
  std::string program;
  pid_t server = -1;
  pid_t running = -1;  // the program under test, until it has ended
  pid_t window_manager = -1;

 private:
  std::optional<Frame> ReadFrame(unsigned long window) const {
    const std::string id = std::to_string(window);
    const std::string info =
        Capture("DISPLAY=" + display + " timeout 5 xwininfo -id " + id + " 2>/dev/null");
    const std::string extents = Property(window, "_NET_FRAME_EXTENTS");
    auto number_after = [](const std::string& text, const std::string& key) -> std::optional<int> {
      const std::size_t at = text.find(key);
      if (at == std::string::npos) return std::nullopt;
      return std::atoi(text.c_str() + at + key.size());
    };
    const auto x = number_after(info, "Absolute upper-left X:");
    const auto y = number_after(info, "Absolute upper-left Y:");
    const auto w = number_after(info, "Width:");
    const auto h = number_after(info, "Height:");
    const std::size_t equals = extents.find('=');
    if (!x || !y || !w || !h || equals == std::string::npos) return std::nullopt;
    int left = 0, right = 0, top = 0, bottom = 0;
    if (std::sscanf(extents.c_str() + equals + 1, " %d, %d, %d, %d", &left, &right, &top,
                    &bottom) != 4) {
      return std::nullopt;
    }
    return Frame{*x - left, *y - top, *w + left + right, *h + top + bottom};
  }
};

}  // namespace qorvinta::testing
