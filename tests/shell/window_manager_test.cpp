// The real program's windows as a window manager frames and places them.
#include <filesystem>
#include <string>

#include "settings/ini_file.h"
#include "tests/shell/x_session.h"

namespace qorvinta {
namespace {

namespace fs = std::filesystem;
using testing::Frame;

class WindowManagerTest : public testing::XSessionTest {
 protected:
  void StorePosition(int top, int left) const {
    TIniFile(Ini()).WriteInteger("Location", "top", top);
    TIniFile(Ini()).WriteInteger("Location", "left", left);
  }
  void Quit() {
    ASSERT_TRUE(Xdo({"windowactivate", "--sync", std::to_string(MainWindow())}));
    ASSERT_TRUE(Xdo({"key", "--delay", "200", "alt+f", "x"}));
    EXPECT_EQ(WaitForProgram(), 0);
  }
  static bool WhollyOnScreen(const Frame& f) {
    return f.x >= 0 && f.y >= 0 && f.x + f.width <= ScreenWidth && f.y + f.height <= ScreenHeight;
  }
};

// Monitors change: a stored place whose title bar lies on no screen opens the window wholly
// on the screen, moved the least distance; any other stored place is used as it is.
TEST_F(WindowManagerTest, AStoredPlaceOffEveryScreenOpensTheWindowOnTheScreen) {
  struct Case {
    int top, left;
    Frame expected;
  };
  const Case cases[] = {
      {5000, -3000, {0, ScreenHeight - 233, 462, 233}},
      {100, 2000, {ScreenWidth - 462, 100, 462, 233}},
      {-40, 300, {300, 0, 462, 233}},
      {200, -100, {-100, 200, 462, 233}},  // dragged partly off the left edge: as it was
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "top=" << c.top << " left=" << c.left);
    StorePosition(c.top, c.left);
    StartProgram();
    const std::optional<Frame> frame = FrameOf(MainWindow());
    ASSERT_TRUE(frame);
    EXPECT_EQ(*frame, c.expected);
    Quit();
  }
}

// Maximised from the title bar's button, the window takes the screen's width (its height stays
// as designed); restored by the same button, it is exactly where and as large as it was. The
// button stands where openbox's default theme puts it: 28 pixels in from the frame's right
// edge, 10 below its top.
TEST_F(WindowManagerTest, MaximiseAndRestoreReturnTheExactGeometry) {
  StorePosition(120, 80);
  StartProgram();
  const unsigned long main = MainWindow();
  const std::optional<Frame> before = FrameOf(main);
  ASSERT_TRUE(before);
  ASSERT_EQ(*before, (Frame{80, 120, 462, 233}));
  auto press_maximise = [&](const Frame& f) {
    return Xdo({"mousemove", "--sync", std::to_string(f.x + f.width - 28), std::to_string(f.y + 10),
                "click", "1"});
  };

  ASSERT_TRUE(press_maximise(*before));
  const std::optional<Frame> maximised = FrameOf(main);
  ASSERT_TRUE(maximised);
  EXPECT_EQ(maximised->x, 0) << *maximised;
  EXPECT_EQ(maximised->width, ScreenWidth) << *maximised;
  EXPECT_LE(maximised->height, 233) << *maximised;
  const std::string state = Property(main, "_NET_WM_STATE");
  EXPECT_NE(state.find("_NET_WM_STATE_MAXIMIZED_HORZ"), std::string::npos) << state;

  ASSERT_TRUE(press_maximise(*maximised));
  const std::optional<Frame> restored = FrameOf(main);
  ASSERT_TRUE(restored);
  EXPECT_EQ(*restored, *before);
  EXPECT_EQ(Property(main, "_NET_WM_STATE").find("MAXIMIZED"), std::string::npos);
  Quit();
}

// The About box comes up centred on the screen by its outer size, frame included; like every
// fixed-size window of the program it asks the window manager for a title and a close button
// only (no minimise, no maximise, no resizing).
TEST_F(WindowManagerTest, TheAboutBoxIsCentredByItsOuterSizeAndAsksForTitleAndCloseOnly) {
  StartProgram();
  ASSERT_TRUE(Xdo({"windowactivate", "--sync", std::to_string(MainWindow())}));
  ASSERT_TRUE(Xdo({"key", "--delay", "200", "alt+h", "a"}));
  ASSERT_TRUE(Xdo({"search", "--sync", "--onlyvisible", "--name", "^バージョン情報$"}));
  const unsigned long about = Window("^バージョン情報$");
  const std::optional<Frame> frame = FrameOf(about);
  ASSERT_TRUE(frame);
  EXPECT_GT(frame->height, 152);  // framed: the title bar counts
  EXPECT_NEAR(frame->x, (ScreenWidth - frame->width) / 2, 1) << *frame;
  EXPECT_NEAR(frame->y, (ScreenHeight - frame->height) / 2, 1) << *frame;

  // _MOTIF_WM_HINTS: flags, functions, decorations. Functions: resize 0x2, minimise 0x8,
  // maximise 0x10; decorations: resize handles 0x4, minimise 0x20, maximise 0x40.
  const std::string hints = Property(about, "_MOTIF_WM_HINTS");
  unsigned flags = 0, functions = 0, decorations = 0;
  ASSERT_EQ(std::sscanf(hints.c_str() + hints.find('=') + 1, " %x, %x, %x", &flags, &functions,
                        &decorations),
            3)
      << hints;
  EXPECT_EQ(functions & 0x18u, 0u) << hints;
  EXPECT_EQ(decorations & 0x60u, 0u) << hints;
  ASSERT_TRUE(Xdo({"key", "Return"}));  // OK
  Quit();
}

// As a user sets it: down into a folder whose path is 261 bytes long, OK; the settings file
// holds that folder, whole.
TEST_F(WindowManagerTest, ASearchFolderLongerThan255BytesIsStoredWhole) {
  std::string parent = work.Name("検索");
  while (parent.size() < 220) parent += "/" + std::string(30, 'p');
  const std::string child = parent + "/" + std::string(261 - parent.size() - 1, 'c');
  ASSERT_EQ(child.size(), 261u);
  fs::create_directories(child);
  StartProgram();
  TIniFile(Ini()).WriteString("Dir", "Dir", parent + "/");
  ASSERT_TRUE(Xdo({"windowactivate", "--sync", std::to_string(MainWindow())}));
  ASSERT_TRUE(Xdo({"key", "--delay", "200", "alt+o", "d"}));
  ASSERT_TRUE(Xdo({"search", "--sync", "--onlyvisible", "--name", "^検索ディレクトリの設定$"}));
  // The list has the keys, on the stored folder; its only subfolder is the next row.
  ASSERT_TRUE(Xdo({"key", "--delay", "300", "Down", "Return"}));
  ASSERT_TRUE(Xdo({"key", "--delay", "300", "alt+o"}));  // &OK
  ASSERT_TRUE(Xdo({"search", "--sync", "--onlyvisible", "--name", "^設定$"}));
  ASSERT_TRUE(Xdo({"key", "Return"}));
  EXPECT_EQ(TIniFile(Ini()).ReadString("Dir", "Dir", ""), child + "/");
  Quit();
}

}  // namespace
}  // namespace qorvinta
