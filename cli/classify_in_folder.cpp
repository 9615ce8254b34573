#include "cli/classify_in_folder.h"

#include "cli/batch_classifier.h"
#include "cli/reachable_folder.h"
#include "engine/read_kind.h"
#include "platform/posix_file_reader.h"

namespace qorvinta {

std::int16_t ClassifyInFolder(int folder_fd, const std::string& name) {
  const std::string short_name = ThroughDescriptor(folder_fd, name);
  PosixFileReader files;
  return ReadKindOfName(files, short_name).value_or(NotAFile);
}

}  // namespace qorvinta
