#pragma once

#include <string>

namespace qorvinta {

// True only for an existing ordinary file (symbolic links followed).
bool FileExists(const std::string& name);

// True when the path, less one trailing '/', names an existing folder; "/" is one, "" is not.
bool DirectoryExists(const std::string& path);

// Gives the file its new name, or fails as a whole. Never replaces an existing file: when a
// file of the new name exists, it fails and both files stay as they were.
bool RenameWithoutReplacing(const std::string& old_name, const std::string& new_name);

// Removes the file at once. False on any failure.
bool RemoveFile(const std::string& name);

}  // namespace qorvinta
