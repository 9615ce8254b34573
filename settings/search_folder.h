#pragma once

#include <string>
#include <string_view>

namespace qorvinta {

// The search folder stored in the settings file of settings_folder, whole; the default
// search folder of a program in program_dir when none is stored.
std::string StoredSearchFolder(const std::string& settings_folder, const std::string& program_dir);

// Stores the search folder, whole. Throws SettingsWriteError.
void StoreSearchFolder(const std::string& settings_folder, std::string_view folder);

}  // namespace qorvinta
