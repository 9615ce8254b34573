#pragma once

#include <climits>
#include <cstdint>
#include <string>

#include "platform/file_reader.h"
#include "platform/shared_mime_database.h"

namespace qorvinta {

// Result of one name: a kind code, or NotAFile for a name that denotes no ordinary file.
inline constexpr std::int16_t NotAFile = INT16_MIN;

// What a run wants to know of each file besides its kind.
struct Examination {
  bool guess = false;     // the shared MIME database's type for kind 0
  bool mismatch = false;  // whether the name is provably wrong for the kind
};

// What was found out about one name.
struct FileResult {
  std::int16_t kind = NotAFile;      // a kind code, or NotAFile
  bool misnamed = false;             // asked for with mismatch
  const MimeGuess* guess = nullptr;  // asked for with guess, and only for kind 0
};

// Classifies the named file and, from the head the classifier read, answers the rest.
FileResult ExamineName(FileReader& files, const std::string& name, Examination what);

// The same for the bytes of a descriptor read to its end, as standard input is: no name to
// go by, and never misnamed.
FileResult ExamineStream(int fd, Examination what);

}  // namespace qorvinta
