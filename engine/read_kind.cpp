/*
 * Reads and analyses a file's head, scans a compound candidate for markers as well, and lets
 * DecideKind combine both results. ReadKindOfName and ReadKind wrap ReadKindOfFile and differ in
 * how they treat a name without a file. Once Open is called, every path closes the reader before
 * returning.
 */
#include "engine/read_kind.h"

#include "engine/compound_scan.h"
#include "engine/head_analysis.h"

namespace qorvinta {

std::optional<KindCode> ReadKindOfFile(FileReader& files, const std::string& name,
                                       HeadBytes* head) {
  if (head != nullptr) head->size = 0;
  // An unknown size (nullopt) does not equal 0, so such a file is still opened.
  if (files.SizeAtTest(name) == std::optional<std::uint64_t>(0)) return KindOther;
  if (!files.Open(name)) {
    files.Close();
    if (files.OpenFoundNoFile()) return std::nullopt;
    return KindUnreadable;
  }
  HeadBytes own;
  HeadBytes& read = head != nullptr ? *head : own;
  const std::ptrdiff_t n = files.ReadAt(0, read.bytes.data(), read.bytes.size());
  if (n < 0) {
    files.Close();
    return KindUnreadable;
  }
  // Set only after a good read: a failed one leaves the caller's size at 0.
  read.size = static_cast<std::size_t>(n);
  const std::span<const std::uint8_t> bytes = read.view();
  const HeadFacts facts = AnalyzeHead(bytes);

  FoundRows scan_found = 0;
  if (IsCompoundCandidate(facts, bytes)) {
    // The same descriptor serves the scan: the head and the scan see one file.
    const std::optional<FoundRows> scanned = ScanCompoundFile(files, ThreadScanBuffer());
    if (!scanned) {
      files.Close();
      return KindUnreadable;
    }
    scan_found = *scanned;
  }
  // A failed close discards the result, even when the reads succeeded.
  if (!files.Close()) return KindUnreadable;
  return DecideKind(facts, scan_found);
}

std::optional<KindCode> ReadKindOfName(FileReader& files, const std::string& name,
                                       HeadBytes* head) {
  if (head != nullptr) head->size = 0;
  if (!files.IsRegularFile(name)) return std::nullopt;
  return ReadKindOfFile(files, name, head);
}

KindCode ReadKind(FileReader& files, const std::string& name) {
  return ReadKindOfFile(files, name).value_or(KindUnreadable);
}

}  // namespace qorvinta
