#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qorvinta {

// The mounted volumes a user keeps files on, by mount point, "/" first; the kernel's own
// file systems (/proc, /sys, /dev, /run and the like) are left out.
std::vector<std::string> MountedVolumes();

// The mount point among volumes that holds the folder (the longest that is a prefix of it).
std::string VolumeOf(const std::string& folder, const std::vector<std::string>& volumes);

// Free bytes of the volume, or -1 when it cannot be used.
std::int64_t DiskFree(const std::string& volume);

}  // namespace qorvinta
