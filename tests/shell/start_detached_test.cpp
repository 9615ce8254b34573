/*
 * Runs a real cp through StartDetached and judges it by the file it leaves, then expects false
 * where nothing can be started.
 */
#include "shell/start_detached.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "tests/support/temp_dir.h"

namespace qorvinta {
namespace {

TEST(StartDetached, PassesTheArgumentsAsTheirBytesAndReportsAMissingProgram) {
  testing::TempDir dir;
  // A name that is not UTF-8 (Shift-JIS 表.html) reaches the program unchanged.
  const std::string source = dir.Write("\x95\x5C.html", std::string("page"));
  const std::string copy = dir.Name("copy");
  EXPECT_TRUE(StartDetached({"cp", source, copy}));
  // The copy may still be running after the call returns, so this polls for up to 200 × 25 ms = 5
  // s.
  for (int i = 0; i < 200 && !std::filesystem::exists(copy); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  EXPECT_EQ(testing::ReadText(copy), "page");

  EXPECT_FALSE(StartDetached({dir.Name("no such program")}));
  // An empty list names no program at all, which must also yield false.
  EXPECT_FALSE(StartDetached({}));
}

}  // namespace
}  // namespace qorvinta
