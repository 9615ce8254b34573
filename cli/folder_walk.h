#pragma once

#include <functional>
#include <string>

#include "platform/open_folder.h"

namespace qorvinta {

// A file the walk found: its path from the root, its folder as the walk opened it, and its
// name there. Whoever keeps the folder reads and renames the file where the walk found it,
// whatever is done meanwhile to the path.
struct WalkedFile {
  const std::string& path;
  const SharedFolder& folder;
  const std::string& name;
};

// Walks the folder depth first: every entry in byte order of its name, hidden ones included.
// on_file gets every ordinary file below the folder (symbolic links to files followed), and
// ends the walk by returning false;
// symbolic links to folders are not followed, and FIFOs, sockets, devices and dangling links
// are passed over. on_unreadable gets the path of each folder that cannot be opened or read;
// the walk goes on with the rest. Each folder is opened relative to its parent, and only the
// folder in hand is held open (the walk climbs back by ".." and checks it lands where it came
// from), so neither the depth of the tree nor the length of its paths limits the walk.
void WalkFolder(const std::string& root, const std::function<bool(const WalkedFile&)>& on_file,
                const std::function<void(const std::string&)>& on_unreadable);

}  // namespace qorvinta
