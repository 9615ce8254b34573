#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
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

// Reads the entries of folders already open, straight from the system (getdents64), with
// one buffer for every folder it reads: no descriptor of its own, no copy of the names.
class FolderEntryReader {
 public:
  // The name of an entry and its type as the file system tells it (a DT_ value; DT_UNKNOWN
  // where it does not).
  using Each = std::function<void(std::string_view name, unsigned char type)>;

  // Calls each for every entry of the folder open as fd but "." and "..", from the
  // descriptor's position on, in the order the system gives them. False when the folder
  // cannot be read to its end.
  bool Read(int fd, const Each& each);

 private:
  std::vector<char> buffer_;
};

}  // namespace qorvinta
