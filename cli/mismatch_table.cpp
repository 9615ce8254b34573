#include "cli/mismatch_table.h"

#include <algorithm>
#include <array>

#include "engine/name_operations.h"

namespace qorvinta {

namespace {

using namespace std::string_view_literals;

constexpr std::array TextExtensions{"txt"sv};
constexpr std::array WordExtensions{"doc"sv, "dot"sv};
constexpr std::array ExcelExtensions{"xls"sv, "xlt"sv, "xla"sv};
constexpr std::array BmpExtensions{"bmp"sv, "dib"sv};
constexpr std::array<std::string_view, 0> RupoExtensions{};
constexpr std::array ExeExtensions{"exe"sv, "com"sv, "dll"sv, "sys"sv,
                                   "drv"sv, "scr"sv, "ocx"sv, "cpl"sv};
constexpr std::array LzhExtensions{"lzh"sv, "lha"sv};
constexpr std::array JpegExtensions{"jpg"sv, "jpeg"sv, "jpe"sv, "jfif"sv};
constexpr std::array GifExtensions{"gif"sv};
constexpr std::array MakiExtensions{"mki"sv};
// ZIP and the formats that are ZIP archives inside.
constexpr std::array ZipExtensions{"zip"sv,  "jar"sv,  "war"sv,  "apk"sv,  "docx"sv, "docm"sv,
                                   "xlsx"sv, "xlsm"sv, "pptx"sv, "pptm"sv, "odt"sv,  "ods"sv,
                                   "odp"sv,  "odg"sv,  "epub"sv, "xpi"sv,  "whl"sv,  "kmz"sv,
                                   "3mf"sv,  "vsix"sv, "ipa"sv};
constexpr std::array CabExtensions{"cab"sv};

const std::array<AcceptedExtensions, 14> Table{{
    {KindText, TextExtensions},
    {101, WordExtensions},
    {102, ExcelExtensions},
    {103, BmpExtensions},
    {104, RupoExtensions},
    {105, ExeExtensions},
    {106, LzhExtensions},
    {107, JpegExtensions},
    {108, GifExtensions},
    {109, MakiExtensions},
    {110, ZipExtensions},
    {111, CabExtensions},
    {112, WordExtensions},
    {113, ExcelExtensions},
}};

bool Accepts(KindCode kind, std::string_view extension) {
  const auto accepted = ExtensionsAcceptedBy(kind);
  return std::any_of(accepted.begin(), accepted.end(),
                     [&](std::string_view e) { return SameExtension(e, extension); });
}

bool AcceptedByAnotherKind(KindCode kind, std::string_view extension) {
  return std::any_of(Table.begin(), Table.end(), [&](const AcceptedExtensions& row) {
    return row.kind != kind && Accepts(row.kind, extension);
  });
}

}  // namespace

std::span<const AcceptedExtensions> AcceptedExtensionTable() {
  return Table;
}

std::span<const std::string_view> ExtensionsAcceptedBy(KindCode kind) {
  for (const AcceptedExtensions& row : Table) {
    if (row.kind == kind) return row.extensions;
  }
  return {};
}

bool ExtensionMismatches(std::string_view name, KindCode kind) {
  std::string_view extension = ExtractFileExt(name);
  if (!extension.empty()) extension.remove_prefix(1);  // the full stop
  switch (kind) {
    case KindUnreadable:
      return false;
    case KindOther:
      return AcceptedByAnotherKind(kind, extension);
    case KindText:
    case KindOfRow(RupoRow):
      return !Accepts(kind, extension) && AcceptedByAnotherKind(kind, extension);
    default:
      return !Accepts(kind, extension);
  }
}

}  // namespace qorvinta
