#include "cli/mismatch_table.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>

#include "engine/name_operations.h"
#include "platform/shared_mime_database.h"

namespace qorvinta {

namespace {

// Types whose globs say nothing of what a file holds: how it came to be named (a backup, a
// download not yet complete), or that it holds bytes of some kind (*.bin).
constexpr std::array NameOnlyTypes{"application/x-trash"sv, "application/x-partial-download"sv,
                                   UnknownMimeType};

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

bool SaysNothingOfTheBytes(const std::string& type) {
  return std::find(NameOnlyTypes.begin(), NameOnlyTypes.end(), type) != NameOnlyTypes.end();
}

// What the database knows of an extension and of the file's bytes, asked only as far as
// the answer needs.
class DatabaseView {
 public:
  DatabaseView(std::string_view extension, KindCode kind, std::span<const std::uint8_t> head)
      : probe_("x." + std::string(extension)), head_(head) {
    const std::string_view mime = MimeTypeForKind(kind);
    // application/octet-stream stands for "the database has no type for this kind": every
    // type would be a subclass of it.
    if (mime != UnknownMimeType) kind_mime_.assign(mime);
  }

  // The best glob claim of the extension; empty when none speaks of the bytes.
  const NameClaim& Claim() {
    if (!claim_) {
      claim_ = TypeClaimingName(probe_);
      if (SaysNothingOfTheBytes(claim_->type)) *claim_ = NameClaim{};
    }
    return *claim_;
  }

  // A type claiming the extension is the kind's type, an alias or a subclass of it. GIO shows
  // the best claim, and where several types claim the extension, the one the bytes agree with.
  bool ClaimedByRelatedType() {
    if (kind_mime_.empty()) return false;
    if (MimeTypeIsA(Claim().type, kind_mime_)) return true;
    return Claim().several && MimeTypeIsA(TypeOfNameAndBytes(probe_, head_), kind_mime_);
  }

  // A type claiming the extension is a kind of the MIME type of a kind that the table knows by
  // its signature (image/gif, application/zip and its many formats).
  bool ClaimedByTypeOfSignedKind() {
    return std::any_of(KindTable.begin(), KindTable.end(), [&](const KindRow& row) {
      if (row.signature.pattern.empty() || row.mime == UnknownMimeType) return false;
      const std::string mime(row.mime);
      if (MimeTypeIsA(Claim().type, mime)) return true;
      return Claim().several && MimeTypeIsA(TypeOfNameAndBytes(probe_, head_), mime);
    });
  }

  // The database's magic finds in the bytes the type the extension claims, or a subclass.
  bool BytesAreOfClaimedType() {
    const std::string sniffed = TypeOfBytes(head_);
    if (sniffed == UnknownMimeType) return false;
    if (MimeTypeIsA(sniffed, Claim().type)) return true;
    return Claim().several && MimeTypeIsA(sniffed, TypeOfNameAndBytes(probe_, head_));
  }

 private:
  std::string probe_;  // a name with nothing but the extension to match
  std::span<const std::uint8_t> head_;
  std::string kind_mime_;
  std::optional<NameClaim> claim_;
};

}  // namespace

bool ExtensionMismatches(std::string_view name, KindCode kind, std::span<const std::uint8_t> head) {
  if (kind == KindUnreadable || kind == KindOther) return false;
  std::string_view extension = ExtractFileExt(name);
  if (!extension.empty()) extension.remove_prefix(1);  // the full stop
  if (extension.empty()) return kind != KindText && !ExtensionForKind(kind).empty();
  if (Accepts(kind, extension)) return false;
  DatabaseView database(extension, kind, head);
  const bool claimed_by_row = AcceptedByAnotherKind(kind, extension);
  if (database.Claim().type.empty()) return claimed_by_row;
  if (database.ClaimedByRelatedType()) return false;
  // Text is a weak finding: many formats are written in text, and the database knows of few
  // of them that they are (certificates, font metrics, linker scripts, X bitmaps). What proves
  // a text file misnamed is a claim by a format the table knows by its signature, which the
  // bytes would then hold.
  if (kind == KindText && !claimed_by_row && !database.ClaimedByTypeOfSignedKind()) {
    return false;
  }
  return !database.BytesAreOfClaimedType();
}

}  // namespace qorvinta
