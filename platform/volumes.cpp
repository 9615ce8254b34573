/*
 * Lists mount points from the process's own mount table, finds the one a folder lies on and
 * reports its free space. Paths are compared purely as text, so a symbolic link in a folder's path
 * is not followed.
 */
#include "platform/volumes.h"

#include <mntent.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <array>
#include <string_view>

namespace qorvinta {

namespace {

bool IsKernelFileSystem(std::string_view type, std::string_view dir) {
  static constexpr std::array<std::string_view, 20> kTypes = {
      "proc",    "sysfs",   "devpts",      "devtmpfs", "cgroup",     "cgroup2",   "securityfs",
      "debugfs", "tracefs", "pstore",      "bpf",      "mqueue",     "hugetlbfs", "configfs",
      "fusectl", "autofs",  "binfmt_misc", "efivarfs", "rpc_pipefs", "nsfs"};
  if (std::find(kTypes.begin(), kTypes.end(), type) != kTypes.end()) return true;
  for (const std::string_view under : {"/proc", "/sys", "/dev", "/run"}) {
    // The '/' check keeps /device from counting as under /dev. Equality is tested first, so the
    // index stays inside dir.
    if (dir == under || (dir.starts_with(under) && dir[under.size()] == '/')) return true;
  }
  return false;
}

bool IsUnder(const std::string& folder, const std::string& mount) {
  // The general test would look for a second '/' right after the first and so reject /home.
  if (mount == "/") return !folder.empty() && folder[0] == '/';
  return folder == mount || (folder.starts_with(mount) && folder[mount.size()] == '/');
}

}  // namespace

std::vector<std::string> MountedVolumes() {
  std::vector<std::string> volumes{"/"};
  if (std::FILE* table = ::setmntent("/proc/self/mounts", "r")) {
    while (const mntent* entry = ::getmntent(table)) {
      const std::string dir = entry->mnt_dir;
      if (IsKernelFileSystem(entry->mnt_type, dir)) continue;
      // The table can name one mount point several times, when file systems are mounted over each
      // other.
      if (std::find(volumes.begin(), volumes.end(), dir) == volumes.end()) volumes.push_back(dir);
    }
    ::endmntent(table);
  }
  std::sort(volumes.begin() + 1, volumes.end());
  return volumes;
}

std::string VolumeOf(const std::string& folder, const std::vector<std::string>& volumes) {
  std::string best = "/";
  for (const std::string& v : volumes) {
    // With / and /data mounted, /data/x matches both and the longer /data wins.
    if (IsUnder(folder, v) && v.size() > best.size()) best = v;
  }
  return best;
}

std::int64_t DiskFree(const std::string& volume) {
  struct statvfs st {};
  if (volume.empty() || ::statvfs(volume.c_str(), &st) != 0) return -1;
  // Blocks open to ordinary users, in units of f_frsize: 1000 blocks of 4096 bytes give 4096000.
  return static_cast<std::int64_t>(st.f_bavail) * static_cast<std::int64_t>(st.f_frsize);
}

}  // namespace qorvinta
