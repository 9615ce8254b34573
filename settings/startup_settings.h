#pragma once

#include <cstdint>
#include <string>

#include "qorvinta/version.h"
#include "settings/ini_file.h"
#include "settings/setting_keys.h"

namespace qorvinta {

// The [Version] ver value a first start writes.
inline constexpr const char* VersionStamp = ProgramVersion;

// Top-left corner of the main window's frame, in screen pixels.
struct WindowPosition {
  std::int16_t top;
  std::int16_t left;
};

inline constexpr WindowPosition DesignedPosition{TopSetting.missing, LeftSetting.missing};
inline constexpr WindowPosition FirstStartPosition{TopSetting.first_start, LeftSetting.first_start};

// The legacy file exists but cannot be read: "<path> を読み込めません".
class LegacyReadError : public SettingsReadError {
 public:
  using SettingsReadError::SettingsReadError;
};

// The low 16 bits of a stored number, as a signed position.
std::int16_t LowWord(std::int32_t value);

// The first line of the legacy file: the bytes before the first line end (CR, LF) or
// end-of-file mark (26), cut to 255 bytes; nothing after that is read. Throws LegacyReadError
// when it cannot be read or is not an ordinary file.
std::string ReadLegacyFirstLine(const std::string& path);

// The start-up steps of the settings: takes over the legacy file in `folder`, then reads the
// window position from the settings file there, or on a first start creates that file with
// the version stamp, the search folder and the first-start position. The search folder is
// the legacy file's, else the default search folder of a program in program_dir. Throws
// LegacyReadError, SettingsReadError (a settings file that is there but cannot be read) or
// SettingsWriteError; what was done before the error stands.
WindowPosition LoadStartupSettings(const std::string& folder, const std::string& program_dir);

// The exit step: stores the window's position (creating the file if it has gone). Throws
// SettingsWriteError.
void StoreWindowPosition(const std::string& folder, WindowPosition position);

}  // namespace qorvinta
