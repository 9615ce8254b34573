// GoogleTest main for the widget tests: one QApplication on the offscreen platform, with a
// home folder of the tests' own.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "tests/support/private_home.h"

int main(int argc, char** argv) {
  const qorvinta::testing::PrivateHome home;
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
