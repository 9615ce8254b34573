// The C entry points of libqorvinta. Nothing here outlives a call: every call makes its own
// reader, so any number of threads may call at once.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "engine/file_type_table.h"
#include "engine/kind_sentences.h"
#include "engine/read_kind.h"
#include "lib/memory_file_reader.h"
#include "lib/name_identification.h"
#include "lib/qorvinta.h"
#include "platform/posix_file_reader.h"
#include "platform/shared_mime_database.h"
#include "platform/stream_file_reader.h"
#include "qorvinta/version.h"

namespace qorvinta {
namespace {

// The tables are views of string literals; the C API hands out their data as C strings.
constexpr bool EndsInNul(std::string_view text) {
  return text.data()[text.size()] == '\0';
}
constexpr bool TablesAreCStrings() {
  for (const KindRow& row : KindTable) {
    if (!EndsInNul(row.extension) || !EndsInNul(row.label) || !EndsInNul(row.mime)) return false;
  }
  for (const SentenceText& sentence : KindSentences) {
    if (sentence.text[sizeof sentence.text - 1] != '\0') return false;
  }
  return EndsInNul(UnreadableKindSentence);
}
static_assert(TablesAreCStrings());

// qorvinta_kind_codes promises the codes in increasing order.
static_assert(std::is_sorted(KindTable.begin(), KindTable.end(),
                             [](const KindRow& a, const KindRow& b) { return a.code < b.code; }));

// Kind codes fit a KindCode; anything else is no kind.
constexpr bool InKindRange(int kind) {
  return kind >= INT16_MIN && kind <= INT16_MAX;
}

const char* OrNull(std::string_view text) {
  return text.empty() ? nullptr : text.data();
}

constexpr unsigned KnownFlags = QORVINTA_GUESS;

// Fills in the guess a result calls for: the database's type for kind 0 when asked for,
// nothing otherwise.
int WithGuess(int result, unsigned flags, std::string_view name, const HeadBytes& head,
              qorvinta_guess* guess) {
  if (guess == nullptr) return result;
  *guess = {nullptr, nullptr};
  if ((flags & QORVINTA_GUESS) != 0 && result == KindOther) {
    // The database's answers live as long as the process: the strings may be handed out.
    const MimeGuess& found = GuessMimeType(name, head.view());
    *guess = {found.mime.c_str(), found.description.c_str()};
  }
  return result;
}

int IdentifyStream(int fd, HeadBytes& head) {
  StreamFileReader stream(fd);
  return ReadKindOfFile(stream, std::string(), &head).value_or(KindUnreadable);
}

int IdentifyBytes(const void* data, size_t size, HeadBytes* head) {
  MemoryFileReader memory({static_cast<const std::uint8_t*>(data), size});
  return ReadKindOfFile(memory, std::string(), head).value_or(KindUnreadable);
}

}  // namespace
}  // namespace qorvinta

using namespace qorvinta;

extern "C" {

int qorvinta_identify(const char* name) {
  if (name == nullptr) return QORVINTA_ERROR_ARGUMENT;
  PosixFileReader files;
  return IdentifyName(files, name);
}

int qorvinta_identify_bytes(const void* data, size_t size) {
  if (data == nullptr && size != 0) return QORVINTA_ERROR_ARGUMENT;
  return IdentifyBytes(data, size, nullptr);
}

int qorvinta_identify_fd(int fd) {
  if (fd < 0) return QORVINTA_ERROR_ARGUMENT;
  HeadBytes head;
  return IdentifyStream(fd, head);
}

int qorvinta_identify_with(const char* name, unsigned flags, qorvinta_guess* guess) {
  if (guess != nullptr) *guess = {nullptr, nullptr};
  if (name == nullptr || (flags & ~KnownFlags) != 0) return QORVINTA_ERROR_ARGUMENT;
  PosixFileReader files;
  HeadBytes head;
  return WithGuess(IdentifyName(files, name, &head), flags, name, head, guess);
}

int qorvinta_identify_fd_with(int fd, unsigned flags, qorvinta_guess* guess) {
  if (guess != nullptr) *guess = {nullptr, nullptr};
  if (fd < 0 || (flags & ~KnownFlags) != 0) return QORVINTA_ERROR_ARGUMENT;
  HeadBytes head;
  return WithGuess(IdentifyStream(fd, head), flags, {}, head, guess);
}

int qorvinta_identify_bytes_with(const void* data, size_t size, unsigned flags,
                                 qorvinta_guess* guess) {
  if (guess != nullptr) *guess = {nullptr, nullptr};
  if ((data == nullptr && size != 0) || (flags & ~KnownFlags) != 0) {
    return QORVINTA_ERROR_ARGUMENT;
  }
  HeadBytes head;
  return WithGuess(IdentifyBytes(data, size, &head), flags, {}, head, guess);
}

const char* qorvinta_kind_label(int kind) {
  return InKindRange(kind) ? OrNull(LabelForKind(static_cast<KindCode>(kind))) : nullptr;
}

const char* qorvinta_kind_mime_type(int kind) {
  return InKindRange(kind) ? OrNull(MimeTypeForKind(static_cast<KindCode>(kind))) : nullptr;
}

const char* qorvinta_kind_extension(int kind) {
  if (!InKindRange(kind) || LabelForKind(static_cast<KindCode>(kind)).empty()) return nullptr;
  // Kinds without an extension (-1 among them) give the empty text.
  const std::string_view extension = ExtensionForKind(static_cast<KindCode>(kind));
  return extension.empty() ? "" : extension.data();
}

const char* qorvinta_kind_sentence(int kind) {
  return InKindRange(kind) ? SentenceForKind(static_cast<KindCode>(kind)) : nullptr;
}

size_t qorvinta_kind_codes(int* codes, size_t capacity) {
  for (std::size_t i = 0; i < KindTable.size() && i < capacity; ++i) codes[i] = KindTable[i].code;
  return KindTable.size();
}

const char* qorvinta_error_word(int error) {
  if (error == QORVINTA_ERROR_ARGUMENT) return "argument";
  const std::optional<NameStatus> status = StatusOfNameError(error);
  return status ? NameStatusWord(*status).data() : nullptr;
}

const char* qorvinta_version(void) {
  return ProgramVersion;
}

}  // extern "C"
