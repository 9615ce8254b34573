/*
 * Collects output records in one buffer and hands them to the output stream in large pieces, while
 * messages go straight to the error stream. Record and RenameRecord both finish through EndRecord,
 * which flushes once the buffer reaches FlushAt. Error and Note share Message, which empties the
 * buffer first so that the two streams keep their order. The class has no destructor that flushes,
 * so a run must end with Flush().
 */
#include "cli/report.h"

#include "cli/text_escape.h"

namespace qorvinta {

namespace {

constexpr std::string_view ProgramName = "qorvinta-identify";
constexpr std::size_t FlushAt = 1 << 16;

void AppendHex(std::string& out, unsigned char byte) {
  constexpr char Digits[] = "0123456789ABCDEF";
  out += "\\x";
  out += Digits[byte >> 4];
  out += Digits[byte & 0xF];
}

void EscapeForTerminal(std::string& out, Unwritable what, std::string_view piece) {
  switch (what) {
    case Unwritable::LineFeed:
      out += "\\n";
      return;
    case Unwritable::CarriageReturn:
      out += "\\r";
      return;
    case Unwritable::Tab:
      out += "\\t";
      return;
    case Unwritable::Backslash:
      out += "\\\\";
      return;
    case Unwritable::Quote:
      out += '"';  // a quote means nothing to a terminal
      return;
    case Unwritable::Control:
    case Unwritable::C1Control:
    case Unwritable::NotUtf8:
      // A C1 control arrives as two bytes and gives two escapes: C2 9B becomes \xC2\x9B.
      for (const char byte : piece) AppendHex(out, static_cast<unsigned char>(byte));
      return;
  }
}

}  // namespace

void AppendEscapedName(std::string& out, std::string_view name) {
  AppendEscaped(out, name, EscapeForTerminal);
}

std::string EscapeForMessage(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  AppendEscapedName(out, name);
  return out;
}

void Write(std::FILE* f, std::string_view text) {
  if (!text.empty()) std::fwrite(text.data(), 1, text.size(), f);
}

Report::Report(std::FILE* out, std::FILE* err, const Messages& messages, bool print0)
    : out_(out), err_(err), messages_(messages), record_end_(print0 ? '\0' : '\n') {
  // Between records the buffer holds fewer than FlushAt bytes, so a record of up to 4096 bytes
  // fits without a reallocation.
  buffer_.reserve(FlushAt + 4096);
}

void Report::Record(std::string_view text) {
  buffer_.append(text);
  EndRecord();
}

void Report::RenameRecord(std::string_view from, std::string_view to) {
  if (NulEnded()) {
    buffer_.append(from).push_back('\0');
    buffer_.append(to);
  } else {
    AppendEscapedName(buffer_, from);
    buffer_ += " -> ";
    AppendEscapedName(buffer_, to);
  }
  EndRecord();
}

void Report::EndRecord() {
  buffer_.push_back(record_end_);
  // Tested only after the record end is in, so a flush from here hands over whole records.
  if (buffer_.size() >= FlushAt) Flush();
}

void Report::Flush() {
  Write(out_, buffer_);
  buffer_.clear();
}

void Report::Message(std::string_view name, std::string_view message) {
  // A message must not overtake the records before it, even when both streams are one.
  Flush();
  // Flush() only moves the records into the stream's own buffer; this pushes them out before the
  // error text is written.
  std::fflush(out_);
  std::string line(ProgramName);
  line += ": ";
  // Null data, not zero length, marks a message without a name: an empty std::string still gets
  // its ": ".
  if (name.data() != nullptr) line.append(EscapeForMessage(name)).append(": ");
  line.append(message).push_back('\n');
  Write(err_, line);
}

void Report::Error(std::string_view name, std::string_view message) {
  Message(name, message);
  failed_ = true;
}

void Report::Note(std::string_view name, std::string_view message) {
  Message(name, message);
}

void Report::Error(std::string_view message) {
  Message(std::string_view(), message);
  failed_ = true;
}

}  // namespace qorvinta
