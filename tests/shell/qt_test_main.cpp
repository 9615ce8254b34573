// GoogleTest main for the widget tests: one QApplication on the offscreen platform, with the
// user's folders (home, XDG) in a temporary folder of their own, so that nothing the windows
// or Qt store can reach the real user's files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <cstdlib>
#include <string>

#include "tests/support/temp_dir.h"

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  const qorvinta::testing::TempDir user;
  const struct {
    const char* variable;
    const char* folder;
  } folders[] = {
      {"HOME", "home"},          {"XDG_CONFIG_HOME", "config"}, {"XDG_CACHE_HOME", "cache"},
      {"XDG_DATA_HOME", "data"}, {"XDG_STATE_HOME", "state"},   {"XDG_RUNTIME_DIR", "runtime"}};
  for (const auto& f : folders) {
    const std::string path = user.Name(f.folder);
    ::mkdir(path.c_str(), 0700);
    setenv(f.variable, path.c_str(), 1);
  }
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
