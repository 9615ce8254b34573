#include "cli/classify_in_folder.h"

#include "cli/batch_classifier.h"
#include "engine/read_kind.h"
#include "platform/posix_file_reader.h"

namespace qorvinta {

std::int16_t ClassifyInFolder(int folder_fd, const std::string& name) {
  // The descriptor's entry in /proc leads to the open folder whatever the length of its path.
  const std::string short_name = "/proc/self/fd/" + std::to_string(folder_fd) + "/" + name;
  PosixFileReader files;
  if (!files.IsRegularFile(short_name)) return NotAFile;
  // A name swapped for something else after the look names no file either.
  return ReadKindOfFile(files, short_name).value_or(NotAFile);
}

}  // namespace qorvinta
