#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace qorvinta {

// An open folder. Names looked up from its descriptor are its own entries, whatever becomes
// of the path that led to it: a folder on the way swapped for a symbolic link sends no later
// lookup elsewhere.
class OpenFolder {
 public:
  // Takes over the descriptor of an open folder.
  explicit OpenFolder(int fd) : fd_(fd) {}
  OpenFolder(const OpenFolder&) = delete;
  OpenFolder& operator=(const OpenFolder&) = delete;
  ~OpenFolder();

  int fd() const { return fd_; }

 private:
  int fd_;
};

// One open folder for everything that names entries of it; closed when the last one is done.
using SharedFolder = std::shared_ptr<const OpenFolder>;

// Opens the folder at path, symbolic links followed as in any lookup; a path longer than the
// system takes is opened one component at a time. Null when it cannot be opened.
SharedFolder OpenFolderAt(const std::string& path);

// Where the last component of a name starts: after its last '/', or 0.
std::size_t LastComponentStart(std::string_view name);

// The folder part of a name as a path to open: "." for a bare name, and the part up to and
// including its last '/' otherwise.
std::string FolderPartOf(std::string_view name);

// True for a last component that names an entry of its folder: not empty, "." or "..".
bool IsEntryName(std::string_view component);

}  // namespace qorvinta
