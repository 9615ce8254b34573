#include "lib/name_identification.h"

#include <array>
#include <utility>

#include "engine/read_kind.h"
#include "lib/qorvinta.h"

namespace qorvinta {

namespace {

constexpr std::array<std::pair<NameStatus, int>, 4> NameErrors{{
    {NameStatus::Missing, QORVINTA_ERROR_MISSING},
    {NameStatus::Folder, QORVINTA_ERROR_FOLDER},
    {NameStatus::Special, QORVINTA_ERROR_SPECIAL},
    {NameStatus::NoAccess, QORVINTA_ERROR_NO_ACCESS},
}};

}  // namespace

int IdentifyName(PosixFileReader& files, const std::string& name, HeadBytes* head) {
  // The common case costs one lookup; only a name that fails it is looked at again, to say
  // why.
  // nullopt: no ordinary file at the lookup, or swapped for something else after it; say what
  // the name is now.
  if (const std::optional<KindCode> kind = ReadKindOfName(files, name, head)) return *kind;
  const NameStatus status = DescribeName(name);
  // Regular: it became a file between the two lookups.
  if (status == NameStatus::Regular) {
    return ReadKindOfFile(files, name, head).value_or(KindUnreadable);
  }
  for (const auto& [named, error] : NameErrors) {
    if (named == status) return error;
  }
  return QORVINTA_ERROR_MISSING;
}

std::optional<NameStatus> StatusOfNameError(int error) {
  for (const auto& [status, named] : NameErrors) {
    if (named == error) return status;
  }
  return std::nullopt;
}

}  // namespace qorvinta
