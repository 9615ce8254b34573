#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

namespace qorvinta {

// The folder that holds the named file, without a final '/': "." for a bare name, "/" for a
// name in the root folder.
std::string ContainingFolder(const std::string& path);

// Makes the folder and those above it that are missing, each with the given mode. False when
// one of them cannot be made.
bool MakeFolders(const std::string& folder, mode_t mode);

// The name of the temporary file a replacement goes through: one fixed name beside the file,
// for a writer that alone works in the folder (it holds the folder's lock) and so may take
// over a temporary file that a writer killed midway left; or a name of its own.
enum class TemporaryName { Fixed, Unique };

// Replaces the small file at path by text in one step: readers see the old file or the new
// one, never a part, and after a power cut the one or the other. The text goes into a
// temporary file in the same folder, is written in full and synced, the temporary file is
// renamed over the file, and the folder is synced. The new file gets mode. False when a step
// fails; the file then stays as it was, and no temporary file is left behind.
bool ReplaceFileDurably(const std::string& path, std::string_view text, mode_t mode,
                        TemporaryName naming);

// A file that grows record by record, each on the disk before the next may depend on it: a
// journal that a crash at any moment leaves readable up to its last whole record.
class AppendOnlyFile {
 public:
  AppendOnlyFile() = default;
  AppendOnlyFile(const AppendOnlyFile&) = delete;
  AppendOnlyFile& operator=(const AppendOnlyFile&) = delete;
  ~AppendOnlyFile();

  // Creates the file at path, never over an existing file, with `first` as its first bytes;
  // they and the file's entry in its folder are on the disk when it returns true. On failure
  // nothing stays open and the file it made is removed again; errno then says why (EEXIST:
  // the name is taken).
  bool Create(const std::string& path, std::string_view first, mode_t mode);

  // Appends the bytes and waits until they are on the disk. False when they may not be.
  bool Append(std::string_view bytes);

  bool IsOpen() const { return fd_ >= 0; }
  const std::string& path() const { return path_; }

 private:
  int fd_ = -1;
  std::string path_;
};

}  // namespace qorvinta
