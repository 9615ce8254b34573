#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace qorvinta {

// The freedesktop shared MIME database (shared-mime-info), as GLib's GIO reads it from
// $XDG_DATA_HOME/mime and $XDG_DATA_DIRS/*/mime. Every function may be called from any
// thread; GIO serialises the lookups.

// The type the database gives a file, and the type's description.
struct MimeGuess {
  std::string mime;
  std::string description;
};

// The database's type for a file of this name (empty: none known) whose head holds these
// bytes, with its description in the language of the environment (LANGUAGE, LC_ALL,
// LC_MESSAGES, LANG). The answer lives as long as the process: one per type.
const MimeGuess& GuessMimeType(std::string_view name, std::span<const std::uint8_t> head);

// What the database's globs say of a name alone: the type of the best match, empty when no
// glob matches, and whether other types match it too.
struct NameClaim {
  std::string type;
  bool several = false;
};
NameClaim TypeClaimingName(std::string_view name);

// Of the types whose globs match the name, the one the bytes agree with best (GIO's tie
// breaker): the type of a sniffed magic of high priority, else the first match that is a
// kind of the type the bytes sniff as, else the best match.
std::string TypeOfNameAndBytes(std::string_view name, std::span<const std::uint8_t> head);

// The type the database's magic finds in the bytes alone; text/plain for text that matches
// no magic, application/octet-stream when nothing is found.
std::string TypeOfBytes(std::span<const std::uint8_t> head);

// True when type is super, an alias of it, or a subclass of it (at any depth). As the
// database has it, every text/* type is a kind of text/plain and every type but inode/* of
// application/octet-stream.
bool MimeTypeIsA(const std::string& type, const std::string& super);

inline constexpr std::string_view UnknownMimeType = "application/octet-stream";

}  // namespace qorvinta
