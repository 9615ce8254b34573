#pragma once

#include <string>
#include <string_view>

namespace qorvinta {

// The name of an entry of an open folder through the descriptor's entry in /proc
// (/proc/self/fd/N/NAME): it leads to the folder whatever the length of its path.
std::string ThroughDescriptor(int folder_fd, std::string_view name);

// Makes names of one folder usable however long the folder's path is. The system refuses a
// path of PATH_MAX bytes or more; for such a name the folder is opened one component at a
// time and the names are handed to the system through the descriptor's entry in /proc
// (/proc/self/fd/N/NAME). Shorter names pass unchanged.
class ReachableFolder {
 public:
  // name: any name in the folder; its last component is not looked at.
  explicit ReachableFolder(const std::string& name);
  ReachableFolder(const ReachableFolder&) = delete;
  ReachableFolder& operator=(const ReachableFolder&) = delete;
  ~ReachableFolder();

  // The name to give the system for a name; unchanged unless it lies in the folder.
  std::string For(const std::string& name) const;

 private:
  int folder_fd_ = -1;
  std::string folder_;  // the folder part of the name, with its final '/'
};

}  // namespace qorvinta
