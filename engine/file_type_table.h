#pragma once

#include <array>
#include <cstdint>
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

// Row r (1 to 13) is SignatureTable[r - 1] and gives kind 100 + r.
inline constexpr std::array<SignatureRow, 13> SignatureTable{{
    {"Microsoft Word 6"sv, 2081, SignatureTest::FixedOffset},
    {"Microsoft Excel 5"sv, 2081, SignatureTest::FixedOffset},
    {"BM"sv, 1, SignatureTest::FixedOffset},
    {"TOSHIBA"sv, 1, SignatureTest::FixedOffset},
    {"MZ"sv, 1, SignatureTest::FixedOffset},
    {"lh5"sv, 4, SignatureTest::FixedOffset},
    {"JFIF"sv, 7, SignatureTest::FixedOffset},
    {"GIF8"sv, 1, SignatureTest::FixedOffset},
    {"MAKI01"sv, 1, SignatureTest::FixedOffset},
    {"PK\x03\x04"sv, 1, SignatureTest::FixedOffset},
    {"MSCF"sv, 1, SignatureTest::FixedOffset},
    {"Microsoft Word"sv, 2081, SignatureTest::CompoundScan},
    {"Microsoft Excel"sv, 2081, SignatureTest::CompoundScan},
}};

inline constexpr int FixedOffsetRows = 11;  // rows 1 to 11
inline constexpr int WordScanRow = 12;
inline constexpr int ExcelScanRow = 13;
inline constexpr int BmpRow = 3;
inline constexpr int RupoRow = 4;

inline constexpr const SignatureRow& Row(int row) {
  return SignatureTable[row - 1];
}

// Header signature of a compound (OLE2 structured storage) file.
inline constexpr std::array<std::uint8_t, 8> CompoundFileMagic{0xD0, 0xCF, 0x11, 0xE0,
                                                               0xA1, 0xB1, 0x1A, 0xE1};

// Line feed, carriage return and 32 to 255 are text; the other control bytes are not.
inline constexpr bool IsTextByte(std::uint8_t b) {
  return b >= 32 || b == 10 || b == 13;
}

struct KindInfo {
  KindCode kind;
  std::string_view phrase;     // "これは" + phrase + "ファイルです。"
  std::string_view extension;  // three lower-case letters without the dot, or empty
};

inline constexpr std::array<KindInfo, 15> KindTable{{
    {0, "その他の"sv, ""sv},
    {1, "テキスト(TXT)"sv, "txt"sv},
    {101, "Word Ver.6(DOC)の"sv, "doc"sv},
    {102, "Excel Ver.5(XLS)の"sv, "xls"sv},
    {103, "画像(BMP)"sv, "bmp"sv},
    {104, "ルポの"sv, ""sv},
    {105, "実行(EXE)"sv, "exe"sv},
    {106, "圧縮(LZH)"sv, "lzh"sv},
    {107, "画像(JPG)"sv, "jpg"sv},
    {108, "画像(GIF)"sv, "gif"sv},
    {109, "画像(MKI)"sv, "mki"sv},
    {110, "圧縮(ZIP)"sv, "zip"sv},
    {111, "圧縮(CAB)"sv, "cab"sv},
    {112, "Word 95/97/2000(DOC)の"sv, "doc"sv},
    {113, "Excel 95/97/2000(XLS)の"sv, "xls"sv},
}};

// The row of a table of kinds for a kind code, or null.
template <class Row, std::size_t N>
inline constexpr const Row* FindKindRow(const std::array<Row, N>& table, KindCode kind) {
  for (const Row& row : table) {
    if (row.kind == kind) return &row;
  }
  return nullptr;
}

inline constexpr const KindInfo* FindKind(KindCode kind) {
  return FindKindRow(KindTable, kind);
}

// The phrase of a kind, or empty for -1 and every code outside the table.
inline constexpr std::string_view PhraseForKind(KindCode kind) {
  const KindInfo* info = FindKind(kind);
  return info ? info->phrase : std::string_view{};
}

// The extension of a kind, or empty for a kind without one (and for unknown codes).
inline constexpr std::string_view ExtensionForKind(KindCode kind) {
  const KindInfo* info = FindKind(kind);
  return info ? info->extension : std::string_view{};
}

// Locale-free names of every kind code, for scripts: a stable ASCII label, and the MIME type
// the desktop's shared MIME database (shared-mime-info) gives the format, or
// application/octet-stream where it has none.
struct KindName {
  KindCode kind;
  std::string_view label;
  std::string_view mime;
};

inline constexpr std::array<KindName, 16> KindNameTable{{
    {-1, "unreadable"sv, "application/octet-stream"sv},
    {0, "other"sv, "application/octet-stream"sv},
    {1, "text"sv, "text/plain"sv},
    {101, "word6"sv, "application/msword"sv},
    {102, "excel5"sv, "application/vnd.ms-excel"sv},
    {103, "bmp"sv, "image/bmp"sv},
    {104, "rupo"sv, "application/octet-stream"sv},
    {105, "exe"sv, "application/x-ms-dos-executable"sv},
    {106, "lzh"sv, "application/x-lha"sv},
    {107, "jpeg"sv, "image/jpeg"sv},
    {108, "gif"sv, "image/gif"sv},
    {109, "maki"sv, "application/octet-stream"sv},
    {110, "zip"sv, "application/zip"sv},
    {111, "cab"sv, "application/vnd.ms-cab-compressed"sv},
    {112, "word97"sv, "application/msword"sv},
    {113, "excel97"sv, "application/vnd.ms-excel"sv},
}};

// The label of a kind, or empty for a code outside the table.
inline constexpr std::string_view LabelForKind(KindCode kind) {
  const KindName* name = FindKindRow(KindNameTable, kind);
  return name ? name->label : std::string_view{};
}

// The MIME type of a kind, or empty for a code outside the table.
inline constexpr std::string_view MimeTypeForKind(KindCode kind) {
  const KindName* name = FindKindRow(KindNameTable, kind);
  return name ? name->mime : std::string_view{};
}

}  // namespace qorvinta
