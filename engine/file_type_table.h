#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace qorvinta {

// Outcome of one classification: -1 unreadable, 0 other, 1 text, 100 + r for signature row r.
using KindCode = std::int16_t;

inline constexpr KindCode KindUnreadable = -1;
inline constexpr KindCode KindOther = 0;
inline constexpr KindCode KindText = 1;
inline constexpr KindCode KindOfRow(int row) {
  return static_cast<KindCode>(100 + row);
}

enum class SignatureTest : std::uint8_t { FixedOffset, CompoundScan };

struct SignatureRow {
  std::string_view pattern;  // compared byte for byte; its size is the row's length
  int offset;                // 1-based position in the file of the pattern's first byte
  SignatureTest test;
};

using namespace std::string_view_literals;

// The extensions (without the full stop) that kinds accept as their own beyond what the
// shared MIME database says: the kind's own extension, and those the database has no glob
// for (or, as for .dot, several unrelated ones). Everything the database relates to the
// kind's MIME type (.docx and the other ZIP-based formats, .xlt, .jpeg) it answers itself.
inline constexpr std::array<std::string_view, 0> NoExtensions{};
inline constexpr std::array TextExtensions{"txt"sv};
inline constexpr std::array WordExtensions{"doc"sv, "dot"sv};
inline constexpr std::array ExcelExtensions{"xls"sv};
inline constexpr std::array BmpExtensions{"bmp"sv};
inline constexpr std::array ExeExtensions{"exe"sv, "com"sv, "dll"sv, "sys"sv,
                                          "drv"sv, "scr"sv, "ocx"sv, "cpl"sv};
inline constexpr std::array LzhExtensions{"lzh"sv};
inline constexpr std::array JpegExtensions{"jpg"sv, "jfif"sv};
inline constexpr std::array GifExtensions{"gif"sv};
inline constexpr std::array MakiExtensions{"mki"sv};
// ZIP, and the ZIP-based formats the database has no type for.
inline constexpr std::array ZipExtensions{"zip"sv, "war"sv, "whl"sv, "vsix"sv, "ipa"sv};
inline constexpr std::array CabExtensions{"cab"sv};

// Every fact about one kind. The locale-free names are for scripts: a stable ASCII label, and
// the MIME type the desktop's shared MIME database (shared-mime-info) gives the format, or
// application/octet-stream where it has none.
struct KindRow {
  KindCode code;
  SignatureRow signature;      // what gives the kind; an empty pattern for the kinds no row gives
  std::string_view phrase;     // "これは" + phrase + "ファイルです。"; empty for -1
  std::string_view extension;  // what change extension gives: lower-case, without the dot
  std::string_view label;
  std::string_view mime;
  std::span<const std::string_view> accepted;  // what a name of the kind may end in
};

// One row per kind: code, signature, phrase, extension, label, MIME type, accepted extensions.
// Signature rows stand in the order of their rows: row r gives kind 100 + r, and where several
// rows match, the highest wins.
// clang-format off
inline constexpr std::array<KindRow, 16> KindTable{{
    {-1, {}, ""sv, ""sv, "unreadable"sv, "application/octet-stream"sv, NoExtensions},
    {0, {}, "その他の"sv, ""sv, "other"sv, "application/octet-stream"sv, NoExtensions},
    {1, {}, "テキスト(TXT)"sv, "txt"sv, "text"sv, "text/plain"sv, TextExtensions},
    {101, {"Microsoft Word 6"sv, 2081, SignatureTest::FixedOffset},
     "Word Ver.6(DOC)の"sv, "doc"sv, "word6"sv, "application/msword"sv, WordExtensions},
    {102, {"Microsoft Excel 5"sv, 2081, SignatureTest::FixedOffset},
     "Excel Ver.5(XLS)の"sv, "xls"sv, "excel5"sv, "application/vnd.ms-excel"sv, ExcelExtensions},
    {103, {"BM"sv, 1, SignatureTest::FixedOffset},
     "画像(BMP)"sv, "bmp"sv, "bmp"sv, "image/bmp"sv, BmpExtensions},
    {104, {"TOSHIBA"sv, 1, SignatureTest::FixedOffset},
     "ルポの"sv, ""sv, "rupo"sv, "application/octet-stream"sv, NoExtensions},
    {105, {"MZ"sv, 1, SignatureTest::FixedOffset},
     "実行(EXE)"sv, "exe"sv, "exe"sv, "application/x-ms-dos-executable"sv, ExeExtensions},
    {106, {"lh5"sv, 4, SignatureTest::FixedOffset},
     "圧縮(LZH)"sv, "lzh"sv, "lzh"sv, "application/x-lha"sv, LzhExtensions},
    {107, {"JFIF"sv, 7, SignatureTest::FixedOffset},
     "画像(JPG)"sv, "jpg"sv, "jpeg"sv, "image/jpeg"sv, JpegExtensions},
    {108, {"GIF8"sv, 1, SignatureTest::FixedOffset},
     "画像(GIF)"sv, "gif"sv, "gif"sv, "image/gif"sv, GifExtensions},
    {109, {"MAKI01"sv, 1, SignatureTest::FixedOffset},
     "画像(MKI)"sv, "mki"sv, "maki"sv, "application/octet-stream"sv, MakiExtensions},
    {110, {"PK\x03\x04"sv, 1, SignatureTest::FixedOffset},
     "圧縮(ZIP)"sv, "zip"sv, "zip"sv, "application/zip"sv, ZipExtensions},
    {111, {"MSCF"sv, 1, SignatureTest::FixedOffset},
     "圧縮(CAB)"sv, "cab"sv, "cab"sv, "application/vnd.ms-cab-compressed"sv, CabExtensions},
    {112, {"Microsoft Word"sv, 2081, SignatureTest::CompoundScan},
     "Word 95/97/2000(DOC)の"sv, "doc"sv, "word97"sv, "application/msword"sv, WordExtensions},
    {113, {"Microsoft Excel"sv, 2081, SignatureTest::CompoundScan},
     "Excel 95/97/2000(XLS)の"sv, "xls"sv, "excel97"sv, "application/vnd.ms-excel"sv,
     ExcelExtensions},
}};
// clang-format on

inline constexpr int FixedOffsetRows = 11;  // rows 1 to 11
inline constexpr int WordScanRow = 12;
inline constexpr int ExcelScanRow = 13;
inline constexpr int BmpRow = 3;
inline constexpr int RupoRow = 4;

// The signature rows of the kind table, by row: row r (1 to 13) is SignatureTable[r - 1].
inline constexpr std::array<SignatureRow, 13> SignatureTable = [] {
  std::array<SignatureRow, 13> rows{};
  for (const KindRow& kind : KindTable) {
    if (!kind.signature.pattern.empty())
      rows[static_cast<std::size_t>(kind.code - 101)] = kind.signature;
  }
  return rows;
}();

inline constexpr const SignatureRow& Row(int row) {
  return SignatureTable[row - 1];
}

// Each row that a signature gives is the kind of its row, in its place; the first eleven rows
// are tested at their offsets, the last two by the scan of a compound file.
static_assert([] {
  int rows = 0;
  for (const KindRow& kind : KindTable) {
    const bool signed_kind = !kind.signature.pattern.empty();
    if (signed_kind != (kind.code > 100)) return false;
    if (!signed_kind) continue;
    ++rows;
    if (kind.code != KindOfRow(rows)) return false;
    if ((kind.signature.test == SignatureTest::FixedOffset) != (rows <= FixedOffsetRows)) {
      return false;
    }
  }
  return rows == static_cast<int>(SignatureTable.size()) && rows == ExcelScanRow;
}());

// Header signature of a compound (OLE2 structured storage) file.
inline constexpr std::array<std::uint8_t, 8> CompoundFileMagic{0xD0, 0xCF, 0x11, 0xE0,
                                                               0xA1, 0xB1, 0x1A, 0xE1};

// Line feed, carriage return and 32 to 255 are text; the other control bytes are not.
inline constexpr bool IsTextByte(std::uint8_t b) {
  return b >= 32 || b == 10 || b == 13;
}

// The row of a kind code, or null for a code that is no kind.
inline constexpr const KindRow* FindKind(KindCode kind) {
  for (const KindRow& row : KindTable) {
    if (row.code == kind) return &row;
  }
  return nullptr;
}

// The phrase of a kind, or empty for -1 and every code outside the table.
inline constexpr std::string_view PhraseForKind(KindCode kind) {
  const KindRow* row = FindKind(kind);
  return row ? row->phrase : std::string_view{};
}

// The extension of a kind, or empty for a kind without one (and for unknown codes).
inline constexpr std::string_view ExtensionForKind(KindCode kind) {
  const KindRow* row = FindKind(kind);
  return row ? row->extension : std::string_view{};
}

// The label of a kind, or empty for a code outside the table.
inline constexpr std::string_view LabelForKind(KindCode kind) {
  const KindRow* row = FindKind(kind);
  return row ? row->label : std::string_view{};
}

// The MIME type of a kind, or empty for a code outside the table.
inline constexpr std::string_view MimeTypeForKind(KindCode kind) {
  const KindRow* row = FindKind(kind);
  return row ? row->mime : std::string_view{};
}

// The extensions a kind accepts; none for a code outside the table.
inline constexpr std::span<const std::string_view> ExtensionsAcceptedBy(KindCode kind) {
  const KindRow* row = FindKind(kind);
  return row ? row->accepted : std::span<const std::string_view>{};
}

}  // namespace qorvinta
