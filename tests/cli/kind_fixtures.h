/*
 * Builds sample files whose bytes, not names, show their kind: filler, with a signature written
 * into it for kinds above 1. Each path is returned beside its expected code, so a test can check
 * detection or copy the content under other names.
 */
#pragma once

#include <string>
#include <vector>

#include "engine/file_type_table.h"
#include "tests/support/byte_fixtures.h"
#include "tests/support/temp_dir.h"

namespace qorvinta::testing {

struct KindFile {
  KindCode kind;
  std::string path;
};

// One small file of every kind that bytes can give (all but -1), written into the folder
// under base names that carry no extension.
inline std::vector<KindFile> WriteOneFileOfEachKind(const TempDir& dir) {
  // Base names must differ, since all files share one folder.
  const auto file = [&](const char* name, const Bytes& bytes) { return dir.Write(name, bytes); };
  // Positions count from 1, so JFIF at 7 starts at byte offset 6. The filler must reach past the
  // signature: 2081 plus 16 characters fits in 2200 bytes. Kinds 112 and 113 need the compound
  // filler.
  return {
      {0, file("other", BinaryBytes(40))},
      {1, file("text", TextBytes(40))},
      {101, file("word6", Placed(BinaryBytes(2200), 2081, "Microsoft Word 6"))},
      {102, file("excel5", Placed(BinaryBytes(2200), 2081, "Microsoft Excel 5"))},
      {103, file("bmp", Placed(BinaryBytes(40), 1, "BM"))},
      {104, file("rupo", Placed(BinaryBytes(40), 1, "TOSHIBA"))},
      {105, file("exe", Placed(BinaryBytes(40), 1, "MZ"))},
      {106, file("lzh", Placed(BinaryBytes(40), 4, "lh5"))},
      {107, file("jpeg", Placed(BinaryBytes(40), 7, "JFIF"))},
      {108, file("gif", Placed(BinaryBytes(40), 1, "GIF8"))},
      {109, file("maki", Placed(BinaryBytes(40), 1, "MAKI01"))},
      {110, file("zip", Placed(BinaryBytes(40), 1, "PK\x03\x04"))},
      {111, file("cab", Placed(BinaryBytes(40), 1, "MSCF"))},
      {112, file("word97", Placed(CompoundBytes(6000), 3000, "Microsoft Word"))},
      {113, file("excel97", Placed(CompoundBytes(6000), 3000, "Microsoft Excel"))},
  };
}

}  // namespace qorvinta::testing
