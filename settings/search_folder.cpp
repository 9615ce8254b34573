/*
 * Reads and writes the search folder entry through a TIniFile built anew for each call. The file
 * name is simply appended, so settings_folder must end in '/'.
 */
#include "settings/search_folder.h"

#include "settings/ini_file.h"
#include "settings/setting_keys.h"
#include "settings/settings_location.h"

namespace qorvinta {

std::string StoredSearchFolder(const std::string& settings_folder, const std::string& program_dir) {
  // The default is worked out before ReadString runs, even when a folder is stored.
  return TIniFile(settings_folder + SettingsFileName)
      .ReadString(SearchFolderSetting.section, SearchFolderSetting.key,
                  DefaultSearchFolder(settings_folder, program_dir));
}

void StoreSearchFolder(const std::string& settings_folder, std::string_view folder) {
  TIniFile(settings_folder + SettingsFileName)
      .WriteString(SearchFolderSetting.section, SearchFolderSetting.key, folder);
}

}  // namespace qorvinta
