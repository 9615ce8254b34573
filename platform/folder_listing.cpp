#include "platform/folder_listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>

namespace qorvinta {

namespace {

// Large enough for a folder of about a thousand short names in one call.
constexpr std::size_t ListingBufferSize = 64 * 1024;

}  // namespace

std::optional<std::vector<FolderEntry>> ListFolder(const std::string& folder) {
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::vector<FolderEntry> entries;
  FolderEntryReader reader;
  // A read that fails part of the way keeps what it read, as a listing of the folder so far.
  reader.Read(fd, [&](std::string_view name, unsigned char type) {
    FolderEntry& entry = entries.emplace_back(FolderEntry{std::string(name), type == DT_DIR});
    if (type == DT_LNK || type == DT_UNKNOWN) {
      struct stat st {};
      entry.is_folder = ::fstatat(fd, entry.name.c_str(), &st, 0) == 0 && S_ISDIR(st.st_mode);
    }
  });
  ::close(fd);
  return entries;
}

bool FolderEntryReader::Read(int fd, const Each& each) {
  if (buffer_.empty()) buffer_.resize(ListingBufferSize);
  for (;;) {
    const ssize_t got = ::getdents64(fd, buffer_.data(), buffer_.size());
    if (got == 0) return true;
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    for (std::size_t offset = 0; offset < static_cast<std::size_t>(got);) {
      // The system aligns each record for dirent64, as readdir reads them.
      const auto* record = reinterpret_cast<const dirent64*>(buffer_.data() + offset);
      const std::size_t length = record->d_reclen;
      if (length <= offsetof(dirent64, d_name) || offset + length > static_cast<std::size_t>(got)) {
        errno = EIO;
        return false;
      }
      const std::string_view entry(record->d_name,
                                   ::strnlen(record->d_name, length - offsetof(dirent64, d_name)));
      offset += length;
      if (entry == "." || entry == "..") continue;
      each(entry, record->d_type);
    }
  }
}

}  // namespace qorvinta
