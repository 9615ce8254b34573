/*
 * Turns the files of the settings folder into a window position at start-up, and writes the
 * position back at exit. The legacy line is read before anything is written or removed, so a
 * failure there leaves both files as they were. Whether the settings file exists then picks the
 * path: either the position is read from it, or four entries are written and the fixed first-start
 * position is returned.
 */
#include "settings/startup_settings.h"

#include <optional>

#include "platform/code_page.h"
#include "platform/file_operations.h"
#include "platform/ordinary_file_read.h"
#include "settings/settings_location.h"

namespace qorvinta {

std::int16_t LowWord(std::int32_t value) {
  // The unsigned steps drop the high bits: 65546 gives 10, and 65535 gives -1.
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint32_t>(value)));
}

std::string ReadLegacyFirstLine(const std::string& path) {
  // Enough bytes to cut the line at MaxNameBytes without splitting its last character.
  constexpr std::size_t Enough = MaxNameBytes + 4;
  std::string start;
  if (ReadOrdinaryFileStart(path, Enough, start) != FileRead::Done) throw LegacyReadError(path);
  // With no line end in the bytes read, find_first_of gives npos and substr keeps them all.
  const std::string_view line = std::string_view(start).substr(0, start.find_first_of("\r\n\x1a"));
  return std::string(CutToBytes(line, MaxNameBytes));
}

WindowPosition LoadStartupSettings(const std::string& folder, const std::string& program_dir) {
  const std::string legacy = folder + LegacyFileName;
  const std::string settings_path = folder + SettingsFileName;
  std::optional<std::string> legacy_folder;
  // The optional tells a missing legacy file from one with an empty first line: the empty line is
  // stored as it is, and only a missing file brings in the default.
  if (FileExists(legacy)) legacy_folder = ReadLegacyFirstLine(legacy);

  TIniFile ini(settings_path, TIniFile::Unreadable::Raises);
  if (FileExists(settings_path)) {
    if (legacy_folder) RemoveFile(legacy);  // its line is dropped; a failure is ignored
    return {LowWord(ini.ReadInteger(TopSetting.section, TopSetting.key, TopSetting.missing)),
            LowWord(ini.ReadInteger(LeftSetting.section, LeftSetting.key, LeftSetting.missing))};
  }
  ini.WriteString(VersionSetting.section, VersionSetting.key, VersionStamp);
  ini.WriteString(SearchFolderSetting.section, SearchFolderSetting.key,
                  legacy_folder ? *legacy_folder : DefaultSearchFolder(folder, program_dir));
  ini.WriteInteger(TopSetting.section, TopSetting.key, TopSetting.first_start);
  ini.WriteInteger(LeftSetting.section, LeftSetting.key, LeftSetting.first_start);
  // Only now that its folder is safe in the settings file may the legacy file go.
  if (legacy_folder) RemoveFile(legacy);
  return FirstStartPosition;
}

void StoreWindowPosition(const std::string& folder, WindowPosition position) {
  TIniFile ini(folder + SettingsFileName);
  ini.WriteInteger(TopSetting.section, TopSetting.key, position.top);
  ini.WriteInteger(LeftSetting.section, LeftSetting.key, position.left);
}

}  // namespace qorvinta
