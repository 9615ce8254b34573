#include "settings/startup_settings.h"

#include <cstdio>
#include <optional>

#include "platform/code_page.h"
#include "platform/file_operations.h"
#include "settings/ini_file.h"
#include "settings/settings_location.h"

namespace qorvinta {

LegacyReadError::LegacyReadError(const std::string& path)
    : std::runtime_error(path + " を読み込めません") {}

std::int16_t LowWord(std::int32_t value) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint32_t>(value)));
}

std::string ReadLegacyFirstLine(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) throw LegacyReadError(path);
  std::string line;
  bool ended = false;
  char buffer[512];
  std::size_t got = 0;
  while (!ended && (got = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
    for (std::size_t i = 0; i < got; ++i) {
      const char c = buffer[i];
      if (c == '\r' || c == '\n' || c == 26) {
        ended = true;
        break;
      }
      line.push_back(c);
    }
  }
  const bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (failed) throw LegacyReadError(path);
  return std::string(CutToBytes(line, MaxNameBytes));
}

WindowPosition LoadStartupSettings(const std::string& folder, const std::string& program_dir) {
  const std::string legacy = folder + LegacyFileName;
  const std::string settings_path = folder + SettingsFileName;
  std::optional<std::string> legacy_folder;
  if (FileExists(legacy)) legacy_folder = ReadLegacyFirstLine(legacy);

  TIniFile ini(settings_path);
  if (FileExists(settings_path)) {
    if (legacy_folder) RemoveFile(legacy);  // its line is dropped; a failure is ignored
    return {LowWord(ini.ReadInteger("Location", "Top", DesignedPosition.top)),
            LowWord(ini.ReadInteger("Location", "left", DesignedPosition.left))};
  }
  ini.WriteString("Version", "ver", VersionStamp);
  ini.WriteString("Dir", "Dir", legacy_folder.value_or(program_dir));
  ini.WriteInteger("Location", "top", FirstStartPosition.top);
  ini.WriteInteger("Location", "left", FirstStartPosition.left);
  // Only now that its folder is safe in the settings file may the legacy file go.
  if (legacy_folder) RemoveFile(legacy);
  return FirstStartPosition;
}

void StoreWindowPosition(const std::string& folder, WindowPosition position) {
  TIniFile ini(folder + SettingsFileName);
  ini.WriteInteger("Location", "top", position.top);
  ini.WriteInteger("Location", "left", position.left);
}

}  // namespace qorvinta
