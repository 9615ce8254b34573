#pragma once

#include <functional>
#include <string>

namespace qorvinta {

// Walks the folder depth first: every entry in byte order of its name, hidden ones included.
// on_file gets the path of every ordinary file below the folder (symbolic links to files
// followed); symbolic links to folders are not followed, and FIFOs, sockets, devices and
// dangling links are passed over. on_unreadable gets the path of each folder that cannot be
// opened or read; the walk goes on with the rest. Each folder is opened relative to the
// descriptor of its parent, so the walk never depends on the length of a path.
void WalkFolder(const std::string& root, const std::function<void(const std::string&)>& on_file,
                const std::function<void(const std::string&)>& on_unreadable);

}  // namespace qorvinta
