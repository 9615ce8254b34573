#pragma once

#include <optional>
#include <string>
#include <vector>

namespace qorvinta {

// One entry of a folder: its name as bytes, and whether it leads to a folder (symbolic links
// followed).
struct FolderEntry {
  std::string name;
  bool is_folder = false;
  bool operator==(const FolderEntry&) const = default;
};

// Every entry of the folder but "." and "..", hidden ones and names that are not UTF-8
// included, in the order the system gives them; nullopt when the folder cannot be read.
std::optional<std::vector<FolderEntry>> ListFolder(const std::string& folder);

}  // namespace qorvinta
