#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "cli/messages.h"

namespace qorvinta {

// A name as a message shows it: control characters as \n, \r, \t or \xHH, a backslash as \\,
// and bytes that are not UTF-8 as \xHH, so that no name can end a line, move the cursor or
// pass for another name.
std::string EscapeForMessage(std::string_view name);

// Appends the name as EscapeForMessage shows it.
void AppendEscapedName(std::string& out, std::string_view name);

// Where the records of a run go (standard output) and its messages (standard error), kept in
// the order in which they happen.
class Report {
 public:
  Report(std::FILE* out, std::FILE* err, const Messages& messages, bool print0);

  const Messages& messages() const { return messages_; }

  // Appends text and the record end. Records are written in large pieces.
  void Record(std::string_view text);
  // The record of a rename: "FROM -> TO", the names shown as messages show them; with NUL
  // record ends, the two names as they are, each ending in NUL.
  void RenameRecord(std::string_view from, std::string_view to);
  // True when records end in NUL: they then carry names as they are, not escaped.
  bool NulEnded() const { return record_end_ == '\0'; }
  // The buffer records are built in; end each with EndRecord().
  std::string& Buffer() { return buffer_; }
  void EndRecord();

  // "qorvinta-identify: NAME: MESSAGE" on the error stream, after every earlier record; the
  // run then fails.
  void Error(std::string_view name, std::string_view message);
  // The same without failing the run.
  void Note(std::string_view name, std::string_view message);
  // "qorvinta-identify: MESSAGE".
  void Error(std::string_view message);

  // Hands the buffered records to the output stream.
  void Flush();

  // True once records could not be written: nothing more of the run can be shown. Asked for
  // every name; the stream is written on the report's thread alone, so its lock, taken twice
  // a name, is not needed to read its error flag.
  bool OutputFailed() const { return ::ferror_unlocked(out_) != 0; }

  bool Failed() const { return failed_; }
  void Fail() { failed_ = true; }

 private:
  void Message(std::string_view name, std::string_view message);

  std::FILE* out_;
  std::FILE* err_;
  const Messages& messages_;
  char record_end_;
  std::string buffer_;
  bool failed_ = false;
};

// Writes text to a stream; a failure shows in the stream's error indicator.
void Write(std::FILE* f, std::string_view text);

}  // namespace qorvinta
