/*
 * Turns one classification result into output through the shared Report. A result other than
 * NotAFile becomes a record in the report's buffer; NotAFile makes Print look at the name again to
 * find the reason, which goes out as a JSON error record or as a message.
 */
#include "cli/result_printer.h"

#include "cli/record_format.h"
#include "platform/name_status.h"

namespace qorvinta {

namespace {

std::string_view Reason(NameStatus status, const Messages& messages) {
  switch (status) {
    case NameStatus::Folder:
      return messages.folder;
    case NameStatus::Special:
      return messages.special;
    case NameStatus::NoAccess:
      return messages.no_access;
    case NameStatus::Missing:
    case NameStatus::Regular:
      break;
  }
  return messages.missing;
}

}  // namespace

void ResultPrinter::Print(const std::string& name, const OpenFolder* folder,
                          const FileResult& outcome) {
  const std::int16_t result = outcome.kind;
  if (result == NotAFile) {
    // With an open folder only the last component is looked up, relative to its descriptor.
    NameStatus status = folder == nullptr
                            ? DescribeName(name)
                            : DescribeNameIn(folder->fd(), name.substr(LastComponentStart(name)));
    // An ordinary file now, but not when it was classified: it came after the look.
    if (status == NameStatus::Regular) status = NameStatus::Missing;
    if (options_.form == OutputForm::JsonLines) {
      AppendJsonErrorRecord(report_.Buffer(), name, status);
      report_.EndRecord();
      // The JSON error record goes among the ordinary records, not through Error(), so the run has
      // to be marked as failed here.
      report_.Fail();
    } else {
      report_.Error(name, Reason(status, report_.messages()));
    }
    return;
  }
  AppendRecord(report_.Buffer(), options_.form, options_.brief, name, result,
               report_.NulEnded() ? NameShown::AsItIs : NameShown::Escaped, outcome.guess);
  report_.EndRecord();
}

}  // namespace qorvinta
