#pragma once

// A real X server (Xvfb) and window manager (openbox) for tests of the real program, as a
// user meets it; the test is skipped where they are not installed. The program runs with its
// own copy in the test's folder and with home and the XDG folders there too, so that nothing
// it or Qt stores can reach the real user's files.
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace qorvinta::testing {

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
  // How long the server and the window manager may take to come on a loaded machine.
  static constexpr std::chrono::seconds StartLimit{60};

  void SetUp() override {
    for (const char* tool : {"Xvfb", "openbox", "xdotool", "xprop", "xwininfo"}) {
      if (!OnPath(tool)) GTEST_SKIP() << tool << " is not installed";
    }
    for (const char* folder : {"home", "config", "cache", "data", "state", "runtime"}) {
      std::filesystem::create_directory(work.Name(folder));
      ::chmod(work.Name(folder).c_str(), 0700);
    }
    StartServer();
    if (HasFatalFailure()) return;
    StartWindowManager();
    if (HasFatalFailure()) return;
    program = work.Name("qorvinta");
    std::filesystem::copy_file(QORVINTA_PROGRAM_PATH, program);
  }
  void TearDown() override {
    running.reset();  // left by a failed step: killed
    Stop(window_manager);
    Stop(server);
  }

  // What every process of the session sees: the display, and home and the XDG folders in the
  // test's folder; never the offscreen platform of the other tests.
  std::vector<std::pair<std::string, std::optional<std::string>>> Environment() const {
    std::vector<std::pair<std::string, std::optional<std::string>>> environment = {
        {"HOME", work.Name("home")},
        {"XDG_CONFIG_HOME", work.Name("config")},
        {"XDG_CACHE_HOME", work.Name("cache")},
        {"XDG_DATA_HOME", work.Name("data")},
        {"XDG_STATE_HOME", work.Name("state")},
        {"XDG_RUNTIME_DIR", work.Name("runtime")},
        {"QT_QPA_PLATFORM", std::nullopt}};
    if (!display.empty()) environment.emplace_back("DISPLAY", display);
    return environment;
  }

  // Starts the program (with the given arguments) and waits for its main window.
  void StartProgram(const std::vector<std::string>& arguments = {}) {
    std::vector<std::string> args{program};
    args.insert(args.end(), arguments.begin(), arguments.end());
    running = std::make_unique<ChildProcess>(args, Lasting(work.path().string()));
    EXPECT_TRUE(Xdo({"search", "--sync", "--onlyvisible", "--name", "^コルビンタ$"}, 20))
        << running->Err();
  }

  // Waits for the program to end by itself; its exit status, or -1 when it did not end by
  // itself within the time (it is then killed) or did not exit normally.
  int WaitForProgram(std::chrono::seconds limit = std::chrono::seconds(10)) {
    if (!running) return -1;
    const int status = running->WaitFor(limit).status;
    running.reset();
    return status;
  }

  // Runs a client of the test's display, killed when it takes longer than `seconds`.
  ProcessResult RunClient(const std::vector<std::string>& args, unsigned seconds = 5) const {
    return RunProcess(args, {.time_limit = seconds, .environment = Environment()});
  }
  // Runs xdotool with the arguments; true when it succeeded in time.
  bool Xdo(std::vector<std::string> arguments, unsigned seconds = 5) const {
    arguments.insert(arguments.begin(), "xdotool");
    return RunClient(arguments, seconds).status == 0;
  }
  bool Run(const std::vector<std::string>& command) const { return RunClient(command).status == 0; }

  // The visible window whose title matches, or 0.
  unsigned long Window(const std::string& title_pattern) const {
    const std::string ids =
        RunClient({"xdotool", "search", "--onlyvisible", "--name", title_pattern}).out;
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
    return RunClient({"xprop", "-id", std::to_string(window), name}).out;
  }

  std::string Ini() const { return work.Name("QORVINTA.INI"); }

  TempDir work;
  std::string display;
  std::string program;
  std::unique_ptr<ChildProcess> server;
  std::unique_ptr<ChildProcess> window_manager;
  std::unique_ptr<ChildProcess> running;  // the program under test, until it has ended

 private:
  // How the server, the window manager and the program run: in a process group of their own
  // (a kill reaches whatever they start), both output streams in one log.
  ChildSetup Lasting(const std::string& folder = "", std::vector<int> kept = {}) const {
    return {.out = Stdout::SameAsStderr,
            .working_folder = folder,
            .environment = Environment(),
            .own_process_group = true,
            .kept_descriptors = std::move(kept)};
  }

  static void Stop(std::unique_ptr<ChildProcess>& process) {
    if (!process) return;
    process->Kill(SIGTERM);
    process->WaitFor(std::chrono::seconds(10));
    process.reset();
  }

  // Asks until the answer is yes or the time is over; true when it was yes.
  static bool WaitUntil(std::chrono::seconds limit, const std::function<bool()>& done) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      if (std::chrono::steady_clock::now() >= until) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
  }

  // The server picks a free display and writes its number into a pipe once it takes clients.
  // Without -noreset it would start afresh (and compile its keymap again) each time its last
  // client leaves: every probe made before the window manager runs is that last client. On a
  // loaded machine a reset can outlast each probe's patience, and a compile that fails there (a
  // fork refused, say) ends the server for good.
  void StartServer() {
    int number_pipe[2];
    ASSERT_EQ(::pipe2(number_pipe, O_CLOEXEC), 0);
    const std::string geometry =
        std::to_string(ScreenWidth) + "x" + std::to_string(ScreenHeight) + "x24";
    try {
      server = std::make_unique<ChildProcess>(
          std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(number_pipe[1]), "-noreset",
                                   "-screen", "0", geometry, "-nolisten", "tcp"},
          Lasting("", {number_pipe[1]}));
    } catch (...) {
      ::close(number_pipe[0]);
      ::close(number_pipe[1]);
      throw;
    }
    ::close(number_pipe[1]);  // a server that ends unheard closes the pipe's last write end
    const std::string number = ReadLine(number_pipe[0], StartLimit);
    ::close(number_pipe[0]);
    ASSERT_FALSE(number.empty()) << "Xvfb did not start: " << server->Err();
    display = ":" + number;
    bool up = false;
    WaitUntil(StartLimit, [&] {
      up = Xdo({"getdisplaygeometry"});
      return up || !server->Running();
    });
    ASSERT_TRUE(up) << "no X server on " << display << ": " << server->Err();
  }

  // A machine under load may take its time; a window manager that ended will not come.
  void StartWindowManager() {
    window_manager = std::make_unique<ChildProcess>(std::vector<std::string>{"openbox"}, Lasting());
    bool managed = false;
    WaitUntil(StartLimit, [&] {
      managed = RunClient({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}).out.find("window id") !=
                std::string::npos;
      return managed || !window_manager->Running() || !server->Running();
    });
    ASSERT_TRUE(managed) << "openbox did not start: " << window_manager->Err()
                         << (server->Running() ? "" : "\nXvfb ended: " + server->Err());
  }

  // The first line read from the descriptor (without its end), or "" when the writer went
  // without one or did not write it within the time.
  static std::string ReadLine(int fd, std::chrono::seconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    std::string text;
    while (text.find('\n') == std::string::npos) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          until - std::chrono::steady_clock::now());
      if (left.count() <= 0) return "";
      pollfd ready{.fd = fd, .events = POLLIN, .revents = 0};
      const int polled = ::poll(&ready, 1, static_cast<int>(left.count()));
      if (polled < 0 && errno == EINTR) continue;
      if (polled <= 0) return "";
      char buffer[64];
      const ssize_t got = ::read(fd, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return "";
      text.append(buffer, static_cast<std::size_t>(got));
    }
    return text.substr(0, text.find('\n'));
  }

  std::optional<Frame> ReadFrame(unsigned long window) const {
    const std::string info = RunClient({"xwininfo", "-id", std::to_string(window)}).out;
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
