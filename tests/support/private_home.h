#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace qorvinta::testing {

// A home of the test's own: HOME and the XDG base folders lead into a fresh temporary folder
// for the life of the object, so that nothing a test runs (Qt's ~/.config/QtProject.conf and
// /tmp/runtime-$USER, a window manager's ~/.cache, a journal's ~/.local/state) lands in the
// user's own. The search lists XDG_CONFIG_DIRS and XDG_DATA_DIRS are unset: the system's
// defaults, never folders of the user's session.
class PrivateHome {
 public:
  PrivateHome() {
    const std::filesystem::path& home = dir_.path();
    const std::pair<const char*, std::filesystem::path> folders[] = {
        {"HOME", home},
        {"XDG_CONFIG_HOME", home / ".config"},
        {"XDG_CACHE_HOME", home / ".cache"},
        {"XDG_DATA_HOME", home / ".local/share"},
        {"XDG_STATE_HOME", home / ".local/state"},
        {"XDG_RUNTIME_DIR", home / "runtime"},
    };
    for (const auto& [name, folder] : folders) {
      std::filesystem::create_directories(folder);
      ::chmod(folder.c_str(), 0700);
      env_.push_back(std::make_unique<ScopedEnv>(name, folder.string()));
    }
    for (const char* list : {"XDG_CONFIG_DIRS", "XDG_DATA_DIRS"}) {
      env_.push_back(std::make_unique<ScopedEnv>(list, nullptr));
    }
  }

  const std::filesystem::path& path() const { return dir_.path(); }

 private:
  TempDir dir_;
  std::vector<std::unique_ptr<ScopedEnv>> env_;
};

}  // namespace qorvinta::testing
