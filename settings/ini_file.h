#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/ordinary_file_read.h"
#include "settings/ini_text.h"

namespace qorvinta {

// Largest settings file that is read or rewritten: far beyond any real one, small enough that
// a file grown without bound (or a link to /dev/zero) costs nothing.
inline constexpr std::size_t SettingsFileCap = 1024 * 1024;

// A settings file that cannot be written: "<path> に書き込めません".
class SettingsWriteError : public std::runtime_error {
 public:
  explicit SettingsWriteError(const std::string& path);
};

// A settings file that is there but cannot be read: "<path> を読み込めません".
class SettingsReadError : public std::runtime_error {
 public:
  explicit SettingsReadError(const std::string& path);
};

// A private-profile (INI) file. Sections and keys match without regard to ASCII case; a value
// is read whole (a stored folder longer than 255 bytes is that folder, not its prefix). Nothing is
// cached: every read reads the file and every write rewrites it, atomically (a temporary file in
// the same folder, then a rename), keeping every line it does not change, a UTF-8 byte-order mark
// included.
//
// Only an ordinary file of at most SettingsFileCap bytes is read or written: anything else
// standing at the path (a FIFO, a device, a folder, a file grown huge) is never waited on,
// read in full or replaced.
class TIniFile {
 public:
  // What a read makes of a file that is there but cannot be read: the defaults (as the
  // private-profile functions give), or a SettingsReadError, for the caller that reports it.
  enum class Unreadable { GivesDefaults, Raises };

  explicit TIniFile(std::string path, Unreadable unreadable = Unreadable::GivesDefaults)
      : path_(std::move(path)), unreadable_(unreadable) {}

  const std::string& FileName() const { return path_; }

  // The stored value, or default_value when the file, the section or the key is missing.
  std::string ReadString(std::string_view section, std::string_view key,
                         std::string_view default_value) const;

  // The stored value as a 32-bit integer: optional blanks, optional sign, decimal digits or
  // "$" (or a leading "0x") and hexadecimal digits. Anything else gives default_value.
  std::int32_t ReadInteger(std::string_view section, std::string_view key,
                           std::int32_t default_value) const;

  // Stores value under the key, creating the file, the section or the key as needed; through
  // a symbolic link, where it points, even when nothing is there yet. Throws
  // SettingsWriteError when the file cannot be written or cannot be read in full first. A
  // line break would end the entry, so a value is stored up to its first one.
  void WriteString(std::string_view section, std::string_view key, std::string_view value);

  void WriteInteger(std::string_view section, std::string_view key, std::int32_t value);

 private:
  std::string path_;
  Unreadable unreadable_;
};

}  // namespace qorvinta
