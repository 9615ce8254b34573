#include "cli/mismatch_table.h"

#include <algorithm>

#include "engine/name_operations.h"

namespace qorvinta {

namespace {

bool Accepts(KindCode kind, std::string_view extension) {
  const auto accepted = ExtensionsAcceptedBy(kind);
  return std::any_of(accepted.begin(), accepted.end(),
                     [&](std::string_view e) { return EqualIgnoringAsciiCase(e, extension); });
}

bool AcceptedByAnotherKind(KindCode kind, std::string_view extension) {
  return std::any_of(KindTable.begin(), KindTable.end(), [&](const KindRow& row) {
    return row.code != kind && Accepts(row.code, extension);
  });
}

}  // namespace

bool ExtensionMismatches(std::string_view name, KindCode kind) {
  std::string_view extension = ExtractFileExt(name);
  if (!extension.empty()) extension.remove_prefix(1);  // the full stop
  switch (kind) {
    case KindUnreadable:
      return false;
    case KindOther:
      return AcceptedByAnotherKind(kind, extension);
    case KindText:
    case KindOfRow(RupoRow):
      return !Accepts(kind, extension) && AcceptedByAnotherKind(kind, extension);
    default:
      return !Accepts(kind, extension);
  }
}

}  // namespace qorvinta
