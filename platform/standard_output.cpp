#include "platform/standard_output.h"

namespace qorvinta {

bool OutputDelivered(std::FILE* out) {
  return std::fflush(out) == 0 && std::ferror(out) == 0;
}

bool StandardOutputClosedCleanly() {
  const bool seen_before = std::ferror(stdout) != 0;
  return std::fclose(stdout) == 0 || seen_before;
}

}  // namespace qorvinta
