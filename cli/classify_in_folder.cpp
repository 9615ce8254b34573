#include "cli/classify_in_folder.h"

#include "cli/reachable_folder.h"
#include "platform/posix_file_reader.h"

namespace qorvinta {

FileResult ClassifyInFolder(int folder_fd, const std::string& name, Examination what) {
  const std::string short_name = ThroughDescriptor(folder_fd, name);
  PosixFileReader files;
  // The descriptor path ends in the file's own name: the mismatch rule reads the same
  // extension there.
  return ExamineName(files, short_name, what);
}

}  // namespace qorvinta
