#pragma once

#include <cstdint>
#include <string_view>

namespace qorvinta {

// The entries of the settings file, each with its defaults, in the one place they are spelled.
// Sections and keys match without regard to case, so one spelling serves reads and writes.
struct TextSetting {
  std::string_view section;
  std::string_view key;
};

struct PositionSetting {
  std::string_view section;
  std::string_view key;
  std::int16_t missing;      // what a read gives when the entry is missing or no number
  std::int16_t first_start;  // what a first start writes
};

// The version stamp (VersionStamp): written on a first start only, never read.
inline constexpr TextSetting VersionSetting{"Version", "ver"};

// The search folder. Its default is not a constant: see DefaultSearchFolder.
inline constexpr TextSetting SearchFolderSetting{"Dir", "Dir"};

// The main window's outer top-left corner. Missing, it is the designed position.
inline constexpr PositionSetting TopSetting{"Location", "top", 42, 10};
inline constexpr PositionSetting LeftSetting{"Location", "left", 51, 10};

}  // namespace qorvinta
