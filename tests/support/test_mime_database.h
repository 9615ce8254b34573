#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace qorvinta::testing {

// A shared MIME database of a few types, compiled by shared-mime-info's own
// update-mime-database into a temporary folder, so that what the database answers is fixed
// by the test and not by the host. A child process that is given Environment() sees only it.
class TestMimeDatabase {
 public:
  // types: the body of a freedesktop shared-mime-info package (the <mime-type> elements).
  explicit TestMimeDatabase(const std::string& types)
      : TestMimeDatabase(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n" +
                types + "</mime-info>\n",
            0) {}

  // A database of a whole package file as it stands.
  static std::unique_ptr<TestMimeDatabase> OfPackageFile(const std::string& path) {
    return std::unique_ptr<TestMimeDatabase>(new TestMimeDatabase(ReadText(path), 0));
  }

 private:
  TestMimeDatabase(const std::string& package, int) {
    const std::filesystem::path mime = data_.path() / "share" / "mime";
    std::filesystem::create_directories(mime / "packages");
    std::filesystem::create_directories(data_.path() / "home");
    data_.Write("share/mime/packages/test.xml", package);
    for (const char* tool : {"/usr/bin/update-mime-database", "/bin/update-mime-database"}) {
      if (!std::filesystem::exists(tool)) continue;
      built_ = RunProcess({tool, mime.string()}).status == 0 &&
               std::filesystem::exists(mime / "mime.cache");
      break;
    }
  }

 public:
  // False when shared-mime-info's compiler is missing or refused the package.
  bool built() const { return built_; }

  // The variables that make GIO read this database and no other.
  std::vector<std::pair<std::string, std::optional<std::string>>> Environment() const {
    return {{"XDG_DATA_DIRS", (data_.path() / "share").string()},
            {"XDG_DATA_HOME", (data_.path() / "home").string()}};
  }

 private:
  TempDir data_;
  bool built_ = false;
};

}  // namespace qorvinta::testing
