#pragma once

#include <string>
#include <string_view>

namespace qorvinta {

// What a name denotes, as a stat() that follows symbolic links sees it.
enum class NameStatus {
  Regular,   // an ordinary file
  Missing,   // nothing (also an empty name, or a name the file system cannot take)
  Folder,    // a folder
  Special,   // a FIFO, socket or device
  NoAccess,  // a folder on the way may not be searched
};

NameStatus DescribeName(const std::string& name);

// The same for an entry of an open folder, looked up from the folder's descriptor.
NameStatus DescribeNameIn(int folder_fd, const std::string& name);

// A stable ASCII word for a status that is not Regular: "missing", "folder", "special",
// "no-access" ("regular" for Regular).
std::string_view NameStatusWord(NameStatus status);

}  // namespace qorvinta
