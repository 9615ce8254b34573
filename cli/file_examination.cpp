#include "cli/file_examination.h"

#include "cli/mismatch_table.h"
#include "engine/read_kind.h"
#include "platform/stream_file_reader.h"

namespace qorvinta {

namespace {

FileResult Complete(std::optional<KindCode> kind, std::string_view name, const HeadBytes& head,
                    Examination what) {
  FileResult result;
  if (!kind) return result;
  result.kind = *kind;
  if (what.guess && *kind == KindOther) result.guess = &GuessMimeType(name, head.view());
  if (what.mismatch && !name.empty()) {
    result.misnamed = ExtensionMismatches(name, *kind, head.view());
  }
  return result;
}

}  // namespace

FileResult ExamineName(FileReader& files, const std::string& name, Examination what) {
  if (!what.guess && !what.mismatch) {
    FileResult result;
    result.kind = ReadKindOfName(files, name).value_or(NotAFile);
    return result;
  }
  // Thread-local: a head is 2.5 KB, and every worker examines one file at a time.
  thread_local HeadBytes head;
  return Complete(ReadKindOfName(files, name, &head), name, head, what);
}

FileResult ExamineStream(int fd, Examination what) {
  StreamFileReader stream(fd);
  HeadBytes head;
  // A stream that was there to read is a file; one that cannot be read is unreadable.
  const KindCode kind = ReadKindOfFile(stream, std::string(), &head).value_or(KindUnreadable);
  return Complete(kind, {}, head, what);
}

}  // namespace qorvinta
