#include "platform/shared_mime_database.h"

#include <dlfcn.h>
#include <gio/gio.h>

#include <map>
#include <memory>
#include <mutex>

namespace qorvinta {

namespace {

// GIO is loaded the first time the database is asked, not at start: linked, its libraries
// and their constructors cost each run of the command line milliseconds, and most runs never
// ask. Without GLib installed the database answers as an empty one would.
struct Gio {
  decltype(&g_content_type_guess) guess = nullptr;
  decltype(&g_content_type_get_description) describe = nullptr;
  decltype(&g_content_type_is_a) is_a = nullptr;
  decltype(&g_free) free = nullptr;
};

const Gio* LoadGio() {
  static const Gio gio = [] {
    Gio loaded;
    // Never closed: GIO keeps the database mapped and its answers are handed out.
    void* library = ::dlopen("libgio-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return loaded;
    loaded.guess =
        reinterpret_cast<decltype(loaded.guess)>(::dlsym(library, "g_content_type_guess"));
    loaded.describe = reinterpret_cast<decltype(loaded.describe)>(
        ::dlsym(library, "g_content_type_get_description"));
    loaded.is_a = reinterpret_cast<decltype(loaded.is_a)>(::dlsym(library, "g_content_type_is_a"));
    loaded.free = reinterpret_cast<decltype(loaded.free)>(::dlsym(library, "g_free"));
    if (!loaded.guess || !loaded.describe || !loaded.is_a || !loaded.free) loaded = Gio{};
    return loaded;
  }();
  return gio.guess != nullptr ? &gio : nullptr;
}

// GIO hands out copies for the caller to free.
std::string Take(const Gio& gio, char* text) {
  if (text == nullptr) return {};
  std::string copy(text);
  gio.free(text);
  return copy;
}

// GIO's answer for an optional name and optional bytes; empty without GIO. GIO wants a
// pointer for bytes even when there are none.
std::string Guess(const char* name, std::span<const std::uint8_t> head, bool with_bytes,
                  bool* uncertain) {
  const Gio* gio = LoadGio();
  if (gio == nullptr) {
    if (uncertain != nullptr) *uncertain = true;
    return {};
  }
  static const guchar nothing = 0;
  const guchar* data = !with_bytes ? nullptr : head.empty() ? &nothing : head.data();
  gboolean unsure = FALSE;
  std::string type = Take(*gio, gio->guess(name, data, head.size(), &unsure));
  if (uncertain != nullptr) *uncertain = unsure != FALSE;
  return type;
}

}  // namespace

const MimeGuess& GuessMimeType(std::string_view name, std::span<const std::uint8_t> head) {
  const std::string terminated(name);
  std::string mime = Guess(name.empty() ? nullptr : terminated.c_str(), head, true, nullptr);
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
  if (const Gio* gio = LoadGio()) guess->description = Take(*gio, gio->describe(mime.c_str()));
  guess->mime = std::move(mime);
  const std::lock_guard lock(mutex);
  const auto [it, added] = known.try_emplace(guess->mime, std::move(guess));
  return *it->second;
}

NameClaim TypeClaimingName(std::string_view name) {
  const std::string terminated(name);
  bool uncertain = false;
  NameClaim claim;
  claim.type = Guess(terminated.c_str(), {}, false, &uncertain);
  // Without bytes, GIO is certain exactly when one glob matched; no glob at all gives the
  // unknown type, uncertain.
  if (uncertain && claim.type == UnknownMimeType) claim.type.clear();
  claim.several = uncertain && !claim.type.empty();
  return claim;
}

std::string TypeOfNameAndBytes(std::string_view name, std::span<const std::uint8_t> head) {
  const std::string terminated(name);
  return Guess(terminated.c_str(), head, true, nullptr);
}

std::string TypeOfBytes(std::span<const std::uint8_t> head) {
  std::string type = Guess(nullptr, head, true, nullptr);
  return type.empty() ? std::string(UnknownMimeType) : type;
}

bool MimeTypeIsA(const std::string& type, const std::string& super) {
  const Gio* gio = LoadGio();
  if (gio == nullptr) return type == super;
  return gio->is_a(type.c_str(), super.c_str()) != FALSE;
}

}  // namespace qorvinta
