#include "platform/shared_mime_database.h"

#include <gio/gio.h>

#include <map>
#include <memory>
#include <mutex>

namespace qorvinta {

namespace {

// GIO hands out copies for the caller to free.
struct GFreeDeleter {
  void operator()(char* text) const { g_free(text); }
};
using GText = std::unique_ptr<char, GFreeDeleter>;

std::string Take(char* text) {
  const GText owned(text);
  return owned ? std::string(owned.get()) : std::string();
}

// GIO wants NUL-terminated names and, for the bytes, a pointer even when there are none.
std::string Terminated(std::string_view name) {
  return std::string(name);
}

const guchar* DataOf(std::span<const std::uint8_t> head) {
  static const guchar nothing = 0;
  return head.empty() ? &nothing : head.data();
}

}  // namespace

const MimeGuess& GuessMimeType(std::string_view name, std::span<const std::uint8_t> head) {
  const std::string terminated = Terminated(name);
  std::string mime = Take(g_content_type_guess(name.empty() ? nullptr : terminated.c_str(),
                                               DataOf(head), head.size(), nullptr));
  if (mime.empty()) mime = UnknownMimeType;

  // One entry per type, kept for the life of the process: the types the database knows are a
  // few thousand at most, and callers keep the reference.
  static std::mutex mutex;
  static std::map<std::string, std::unique_ptr<MimeGuess>, std::less<>> known;
  {
    const std::lock_guard lock(mutex);
    if (const auto it = known.find(mime); it != known.end()) return *it->second;
  }
  auto guess = std::make_unique<MimeGuess>();
  guess->description = Take(g_content_type_get_description(mime.c_str()));
  guess->mime = std::move(mime);
  const std::lock_guard lock(mutex);
  const auto [it, added] = known.try_emplace(guess->mime, std::move(guess));
  return *it->second;
}

NameClaim TypeClaimingName(std::string_view name) {
  const std::string terminated = Terminated(name);
  gboolean uncertain = FALSE;
  NameClaim claim;
  claim.type = Take(g_content_type_guess(terminated.c_str(), nullptr, 0, &uncertain));
  // Without bytes, GIO is certain exactly when one glob matched; no glob at all gives the
  // unknown type, uncertain.
  if (uncertain && claim.type == UnknownMimeType) claim.type.clear();
  claim.several = uncertain && !claim.type.empty();
  return claim;
}

std::string TypeOfNameAndBytes(std::string_view name, std::span<const std::uint8_t> head) {
  const std::string terminated = Terminated(name);
  return Take(g_content_type_guess(terminated.c_str(), DataOf(head), head.size(), nullptr));
}

std::string TypeOfBytes(std::span<const std::uint8_t> head) {
  std::string type = Take(g_content_type_guess(nullptr, DataOf(head), head.size(), nullptr));
  return type.empty() ? std::string(UnknownMimeType) : type;
}

bool MimeTypeIsA(const std::string& type, const std::string& super) {
  return g_content_type_is_a(type.c_str(), super.c_str()) != FALSE;
}

}  // namespace qorvinta
