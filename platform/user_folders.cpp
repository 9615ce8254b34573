/*
 * Finds per-user folders from the environment. The XDG folders fall back on HomeFolder, which
 * itself falls back on the password database. Nothing is cached, so each call looks again.
 */
#include "platform/user_folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>

namespace qorvinta {

namespace {

std::string WithSlash(std::string folder) {
  if (!folder.empty() && folder.back() != '/') folder.push_back('/');
  return folder;
}

std::string BaseFolder(const char* variable, std::string_view under_home) {
  if (const char* value = std::getenv(variable); value != nullptr && value[0] == '/') {
    return WithSlash(value);
  }
  const std::string home = HomeFolder();
  // The home folder already ends in '/', so the two parts join directly. An unknown home must stay
  // empty: joined, it would give the relative path .config/.
  return home.empty() ? std::string() : home + std::string(under_home);
}

}  // namespace

std::string HomeFolder() {
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
    return WithSlash(home);
  }
  if (const passwd* entry = ::getpwuid(::getuid());
      entry != nullptr && entry->pw_dir != nullptr && entry->pw_dir[0] == '/') {
    return WithSlash(entry->pw_dir);
  }
  return {};
}

std::string ConfigHomeFolder() {
  return BaseFolder("XDG_CONFIG_HOME", ".config/");
}

std::string StateHomeFolder() {
  return BaseFolder("XDG_STATE_HOME", ".local/state/");
}

}  // namespace qorvinta
