#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "tests/cli/cli_runner.h"
#include "tests/support/byte_fixtures.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace qorvinta::testing {

// Every file below a folder and its contents, by path relative to the folder.
inline std::map<std::string, std::string> Snapshot(const std::filesystem::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) {
      files[std::filesystem::relative(entry.path(), folder).string()] =
          ReadText(entry.path().string());
    }
  }
  return files;
}

// A tree of files whose extensions disagree with their kinds, and of some that are left as
// they are (a clash, kinds without an extension, files that agree), in a temporary folder;
// journals go to a state folder of their own.
class FixTree : public ::testing::Test {
 protected:
  void SetUp() override {
    tree = dir.Name("tree");
    std::filesystem::create_directories(tree + "/sub");
    Put("REPORT.TXT", Placed(BinaryBytes(2200), 2081, "Microsoft Word 6"));
    Put("photo.jpg", TextBytes(30));
    Put("sub/LIB.png", Placed(BinaryBytes(40), 1, "MZ"));
    Put("sub/book", Placed(CompoundBytes(6000), 3000, "Microsoft Excel"));
    Put("odd\nname \xff.jpg", TextBytes(12));
    Put("clash.txt", Placed(BinaryBytes(40), 1, "GIF89a"));
    Put("clash.gif", Placed(BinaryBytes(50), 1, "GIF87a"));  // stands where clash.txt would go
    Put("blob.txt", BinaryBytes(40));  // kind 0: nothing proves its name wrong
    Put("letter.doc", Placed(BinaryBytes(40), 1, "TOSHIBA"));
    Put("fine.gif", Placed(BinaryBytes(40), 1, "GIF89a"));
    Put("README", TextBytes(20));
    before = Snapshot(tree);
  }
  void TearDown() override { std::filesystem::current_path(start); }

  void Put(const std::string& name, const Bytes& bytes) { dir.Write("tree/" + name, bytes); }
  std::string In(const std::string& name) const { return tree + "/" + name; }

  // The renames the tree calls for, in the order of the walk, as a terminal shows them.
  std::string Plan() const {
    return In("REPORT.TXT") + " -> " + In("REPORT.doc") + "\n" + In("odd\\nname \\xFF.jpg") +
           " -> " + In("odd\\nname \\xFF.txt") + "\n" + In("photo.jpg") + " -> " + In("photo.txt") +
           "\n" + In("sub/LIB.png") + " -> " + In("sub/LIB.exe") + "\n" + In("sub/book") + " -> " +
           In("sub/book.xls") + "\n";
  }
  // What is left, and why.
  std::string Reasons() const {
    return "qorvinta-identify: " + In("clash.txt") +
           ": not renamed, this name is taken: " + In("clash.gif") +
           "\nqorvinta-identify: " + In("letter.doc") +
           ": not renamed, its kind has no extension\n";
  }

  const std::filesystem::path start = std::filesystem::current_path();
  Locale english{"C.UTF-8"};
  TempDir dir;
  TempDir state;
  ScopedEnv state_home{"XDG_STATE_HOME", state.path().string()};
  std::string tree;
  std::map<std::string, std::string> before;
};

}  // namespace qorvinta::testing
