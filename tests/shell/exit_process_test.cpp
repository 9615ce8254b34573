// The real program under a real X server and window manager: however its main window goes,
// the program ends as 終了 ends it, with its position stored and status 0.
#include <filesystem>
#include <string>
#include <vector>

#include "settings/ini_file.h"
#include "tests/shell/x_session.h"

namespace qorvinta {
namespace {

namespace fs = std::filesystem;

class ExitProcessTest : public testing::XSessionTest {
 protected:
  // The position must be written again at the exit.
  void ForgetPosition() const {
    TIniFile(Ini()).WriteInteger("Location", "top", -1);
    TIniFile(Ini()).WriteInteger("Location", "left", -1);
  }
  void ExpectPositionStored() const {
    TIniFile ini(Ini());
    EXPECT_NE(ini.ReadInteger("Location", "top", -1), -1);
    EXPECT_NE(ini.ReadInteger("Location", "left", -1), -1);
  }
  // xdotool's arguments that type the keys one after another.
  static std::vector<std::string> Keys(const std::vector<std::string>& keys) {
    std::vector<std::string> args{"key", "--delay", "200"};
    args.insert(args.end(), keys.begin(), keys.end());
    return args;
  }
  // The main window's id for xdotool; the test fails where it does not show.
  std::string Main() const {
    const unsigned long main = MainWindow();
    EXPECT_NE(main, 0u) << "no main window";
    return std::to_string(main);
  }
};

TEST_F(ExitProcessTest, ClosingTheMainWindowEndsTheProgramWhateverDialogShows) {
  struct Case {
    const char* what;
    std::vector<std::string> open_keys;   // open the secondary window; empty: none
    const char* window_title;             // the secondary window's title
    std::vector<std::string> close_keys;  // close the main window
  };
  const Case cases[] = {
      {"About box, 終了(&X)", {"alt+h", "a"}, "^バージョン情報$", {"alt+f", "x"}},
      {"About box, Alt+F4", {"alt+h", "a"}, "^バージョン情報$", {"alt+F4"}},
      {"search-folder dialog, 終了(&X)",
       {"alt+o", "d"},
       "^検索ディレクトリの設定$",
       {"alt+f", "x"}},
      {"search-folder dialog, Alt+F4", {"alt+o", "d"}, "^検索ディレクトリの設定$", {"alt+F4"}},
      {"no dialog, Alt+F4", {}, "", {"alt+F4"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(Ini());
    StartProgram();
    ASSERT_TRUE(fs::exists(Ini()));
    ForgetPosition();
    const std::string folder_before = TIniFile(Ini()).ReadString("Dir", "Dir", "");
    ASSERT_TRUE(Xdo({"windowmove", "--sync", Main(), "200", "150"}));
    if (!c.open_keys.empty()) {
      ASSERT_TRUE(Xdo({"windowactivate", "--sync", Main()}));
      ASSERT_TRUE(Xdo(Keys(c.open_keys)));
      ASSERT_TRUE(Xdo({"search", "--sync", "--onlyvisible", "--name", c.window_title}));
    }
    ASSERT_TRUE(Xdo({"windowactivate", "--sync", Main()}));
    ASSERT_TRUE(Xdo(Keys(c.close_keys)));

    EXPECT_EQ(WaitForProgram(), 0);
    ExpectPositionStored();
    EXPECT_EQ(TIniFile(Ini()).ReadString("Dir", "Dir", ""), folder_before);
  }
}

// A close from the title bar (as wmctrl asks the window manager for it) or a window destroyed
// from outside, while a long read runs: the read is cancelled and the program ends at once,
// as on 終了. The read would take many minutes.
TEST_F(ExitProcessTest, ClosingDuringALongReadEndsTheProgramAsExitDoes) {
  const std::string big = work.Write(
      "big.doc", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(2492, '\0'));
  std::error_code error;
  fs::resize_file(big, std::uintmax_t{1} << 40, error);  // a hole: costs nothing
  if (error) GTEST_SKIP() << "no sparse file of 1 TiB here: " << error.message();
  struct Case {
    const char* what;
    std::vector<std::string> close;  // the command that closes the main window, given its id
  };
  std::vector<Case> cases = {{"xdotool windowclose", {"xdotool", "windowclose"}}};
  if (testing::OnPath("wmctrl")) cases.push_back({"wmctrl -c", {"wmctrl", "-i", "-c"}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(Ini());
    StartProgram({big});
    ForgetPosition();
    const unsigned long main = MainWindow();
    ASSERT_NE(main, 0u);
    ASSERT_TRUE(Xdo({"windowactivate", "--sync", std::to_string(main)}));
    ASSERT_TRUE(Xdo({"key", "--delay", "200", "alt+f", "j"}));  // 判別(&J)
    ASSERT_TRUE(Xdo({"search", "--sync", "--onlyvisible", "--name", "^読み込み中$"}, 10));
    std::vector<std::string> close = c.close;
    close.push_back(std::to_string(main));
    ASSERT_TRUE(Run(close));
    EXPECT_EQ(WaitForProgram(), 0);
    ExpectPositionStored();
  }
}

// Destroyed from outside, idle or with a dialog showing, the main window ends the program.
TEST_F(ExitProcessTest, AMainWindowDestroyedFromOutsideEndsTheProgram) {
  const std::vector<std::string> cases[] = {{}, {"alt+h", "a"}};
  for (const std::vector<std::string>& open_keys : cases) {
    SCOPED_TRACE(open_keys.empty() ? "idle" : "About box");
    fs::remove(Ini());
    StartProgram();
    ForgetPosition();
    const unsigned long main = MainWindow();
    ASSERT_NE(main, 0u);
    if (!open_keys.empty()) {
      ASSERT_TRUE(Xdo({"windowactivate", "--sync", std::to_string(main)}));
      ASSERT_TRUE(Xdo(Keys(open_keys)));
      ASSERT_TRUE(Xdo({"search", "--sync", "--onlyvisible", "--name", "^バージョン情報$"}));
    }
    ASSERT_TRUE(Xdo({"windowclose", std::to_string(main)}));
    EXPECT_EQ(WaitForProgram(), 0);
    ExpectPositionStored();
  }
}

TEST_F(ExitProcessTest, AFileNamedOnTheCommandLineIsUsedByteForByte) {
  // Shift-JIS names; Qt's own decoding shows both alike.
  const std::string named = work.Write("\x95\x5C.txt", std::string("delete me"));
  const std::string twin = work.Write("\x96\x5C.txt", std::string("keep me"));
  StartProgram({named});
  ASSERT_TRUE(Xdo({"windowactivate", "--sync", Main()}));
  ASSERT_TRUE(Xdo({"key", "--delay", "200", "alt+f", "d"}));  // 削除(&D)
  ASSERT_TRUE(Xdo({"search", "--sync", "--onlyvisible", "--name", "^削除$"}));
  ASSERT_TRUE(Xdo({"key", "Return"}));  // Yes, the default button
  for (int i = 0; i < 100 && fs::exists(named); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_TRUE(Xdo({"windowactivate", "--sync", Main()}));
  ASSERT_TRUE(Xdo({"key", "--delay", "200", "alt+f", "x"}));
  EXPECT_EQ(WaitForProgram(), 0);
  EXPECT_FALSE(fs::exists(named));
  EXPECT_EQ(testing::ReadText(twin), "keep me");
}

}  // namespace
}  // namespace qorvinta
