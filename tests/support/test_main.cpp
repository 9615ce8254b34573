// GoogleTest main of every test program: the tests run with a home folder of their own.
#include <gtest/gtest.h>

#include "tests/support/private_home.h"

int main(int argc, char** argv) {
  const qorvinta::testing::PrivateHome home;
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
