#include "cli/report.h"

#include "platform/utf8_text.h"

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

}  // namespace

std::string EscapeForMessage(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  for (std::size_t i = 0; i < name.size();) {
    const auto byte = static_cast<unsigned char>(name[i]);
    if (byte == '\n') {
      out += "\\n";
    } else if (byte == '\r') {
      out += "\\r";
    } else if (byte == '\t') {
      out += "\\t";
    } else if (byte == '\\') {
      out += "\\\\";
    } else if (byte < 0x20 || byte == 0x7F) {
      AppendHex(out, byte);
    } else if (byte >= 0x80) {
      const std::size_t length = WellFormedUtf8Length(name, i);
      // U+0080 to U+009F (C2 80 to C2 9F) are control characters too: U+009B starts a
      // terminal's control sequence.
      const bool c1_control =
          length == 2 && byte == 0xC2 && static_cast<unsigned char>(name[i + 1]) < 0xA0;
      if (c1_control) {
        AppendHex(out, byte);
        AppendHex(out, static_cast<unsigned char>(name[i + 1]));
        i += 2;
        continue;
      }
      if (length == 0) {
        AppendHex(out, byte);
      } else {
        out.append(name.substr(i, length));
        i += length;
        continue;
      }
    } else {
      out += static_cast<char>(byte);
    }
    ++i;
  }
  return out;
}

void Write(std::FILE* f, std::string_view text) {
  if (!text.empty()) std::fwrite(text.data(), 1, text.size(), f);
}

Report::Report(std::FILE* out, std::FILE* err, const Messages& messages, bool print0)
    : out_(out), err_(err), messages_(messages), record_end_(print0 ? '\0' : '\n') {
  buffer_.reserve(FlushAt + 4096);
}

void Report::Record(std::string_view text) {
  buffer_.append(text);
  EndRecord();
}

void Report::EndRecord() {
  buffer_.push_back(record_end_);
  if (buffer_.size() >= FlushAt) Flush();
}

void Report::Flush() {
  Write(out_, buffer_);
  buffer_.clear();
}

void Report::Message(std::string_view name, std::string_view message) {
  // A message must not overtake the records before it, even when both streams are one.
  Flush();
  std::fflush(out_);
  std::string line(ProgramName);
  line += ": ";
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
