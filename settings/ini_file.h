#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace qorvinta {

// A settings file that cannot be written: "<path> に書き込めません".
class SettingsWriteError : public std::runtime_error {
 public:
  explicit SettingsWriteError(const std::string& path);
};

// A private-profile (INI) file. Sections and keys match without regard to ASCII case; values
// are at most 255 bytes. Nothing is cached: every read reads the file and every write
// rewrites it, atomically (a temporary file in the same folder, then a rename), keeping every
// line it does not change.
class TIniFile {
 public:
  explicit TIniFile(std::string path) : path_(std::move(path)) {}

  const std::string& FileName() const { return path_; }

  // The stored value, or default_value when the file, the section or the key is missing.
  std::string ReadString(std::string_view section, std::string_view key,
                         std::string_view default_value) const;

  // The stored value as a 32-bit integer: optional blanks, optional sign, decimal digits or
  // "$" (or a leading "0x") and hexadecimal digits. Anything else gives default_value.
  std::int32_t ReadInteger(std::string_view section, std::string_view key,
                           std::int32_t default_value) const;

  // Stores value under the key, creating the file, the section or the key as needed. Throws
  // SettingsWriteError when the file cannot be written. A line break would end the entry,
  // so a value is stored up to its first one.
  void WriteString(std::string_view section, std::string_view key, std::string_view value);

  void WriteInteger(std::string_view section, std::string_view key, std::int32_t value);

 private:
  std::string path_;
};

// Reads a stored integer's text as ReadInteger does; false when the text is no number.
bool ParseIniInteger(std::string_view text, std::int32_t& value);

// The INI text with the entry set: the pure part of WriteString.
std::string WithIniEntry(std::string_view text, std::string_view section, std::string_view key,
                         std::string_view value);

// The value of an entry in an INI text, or false when it is not there.
bool FindIniEntry(std::string_view text, std::string_view section, std::string_view key,
                  std::string& value);

}  // namespace qorvinta
