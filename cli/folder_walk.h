#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "platform/open_folder.h"

namespace qorvinta {

// A file the walk found: its path from the root (its last component is its name in the
// folder), and its folder as the walk opened it. Whoever keeps the folder reads and renames
// the file where the walk found it, whatever is done meanwhile to the path.
struct WalkedFile {
  const std::string& path;
  const SharedFolder& folder;
  // A symbolic link, not followed by the walk: a file only where it leads to an ordinary
  // file, and to be passed over otherwise.
  bool link = false;
};

// Walks the folder depth first: every entry in byte order of its name, hidden ones included.
// on_file gets every ordinary file below the folder and every symbolic link (marked, for the
// caller to pass over those that lead to no ordinary file), and ends the walk by returning
// false; symbolic links to folders are not followed, and FIFOs, sockets and devices are
// passed over. on_unreadable gets the path of each folder that cannot be opened or read;
// the walk goes on with the rest. Each folder is opened relative to its parent, and only the
// folder in hand and those of the first held_levels levels are held open (from deeper ones
// the walk climbs back by ".." and checks it lands where it came from), so neither the depth
// of the tree nor the length of its paths limits the walk.
void WalkFolder(const std::string& root, const std::function<bool(const WalkedFile&)>& on_file,
                const std::function<void(const std::string&)>& on_unreadable,
                std::size_t held_levels = 0);

// How WalkFolderListedAhead shares its work out.
struct ListedAhead {
  unsigned listers = 0;         // threads that list folders besides the walk's own
  std::size_t most_ahead = 0;   // folders listed and not yet walked, each held open
  std::size_t node_levels = 0;  // levels listed ahead; each level of them is held open
  std::size_t held_levels = 0;  // as for WalkFolder, below those levels
};

// The walk of WalkFolder, its steps the same in the same order, with folders listed (opened
// relative to their parent and read) by listers ahead of the walk, as far as most_ahead
// folders, in the first node_levels levels of the tree; the walk lists a folder itself when
// it gets there first, and walks alone below those levels. Without listers it is WalkFolder;
// where no lister can be started, the walk's thread lists every folder itself.
// before_listing, where given, is called on a lister with the name of each folder it is about
// to list.
void WalkFolderListedAhead(const std::string& root,
                           const std::function<bool(const WalkedFile&)>& on_file,
                           const std::function<void(const std::string&)>& on_unreadable,
                           const ListedAhead& how,
                           const std::function<void(std::string_view)>& before_listing = {});

// How a listed walk with listers shares out the folders it may hold open, at most folders.
ListedAhead ListedAheadWithin(std::size_t folders, unsigned listers);

}  // namespace qorvinta
