#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "engine/file_type_table.h"
#include "engine/head_analysis.h"
#include "platform/file_reader.h"

namespace qorvinta {

// The head of a file as the classifier read it, for a second look that wants the same bytes.
struct HeadBytes {
  std::array<std::uint8_t, HeadSize> bytes;
  std::size_t size = 0;

  std::span<const std::uint8_t> view() const { return {bytes.data(), size}; }
};

// Decides the kind of the named file from its bytes alone: no memory, no messages. The
// caller has just made sure the name denotes an ordinary file. A file that was empty at that
// test is kind 0 without being opened. KindUnreadable when opening, reading or closing
// fails; nullopt when, at the open, the name no longer denoted that ordinary file (it was
// swapped in between), which then names no file. The file is left closed in every case.
// With head, the bytes of the head read land there (none for a file that was not read).
std::optional<KindCode> ReadKindOfFile(FileReader& files, const std::string& name,
                                       HeadBytes* head = nullptr);

// The existence test and ReadKindOfFile in one: nullopt when the name names no ordinary file,
// at the test or at the open.
std::optional<KindCode> ReadKindOfName(FileReader& files, const std::string& name,
                                       HeadBytes* head = nullptr);

// ReadKindOfFile for callers that have no answer of their own for a name swapped between the
// existence test and the open: such a name counts as unreadable.
KindCode ReadKind(FileReader& files, const std::string& name);

}  // namespace qorvinta
