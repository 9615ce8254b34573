#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "engine/head_analysis.h"
#include "platform/file_reader.h"

namespace qorvinta {

// The classic scan walks a compound file in chunks of ChunkSize bytes from its 2081st byte on,
// each chunk starting ScanOverlap bytes before the end of the one before, and tries start
// indexes 1 to m - ScanOverlap of a chunk of m bytes. Every start position from the 2081st
// byte to the 16th byte from the end is tried once; it stops after the first chunk holding a
// hit, so a marker found only in a later chunk never counts.
inline constexpr std::uint64_t ScanStart = 2080;  // 0-based offset of the 2081st byte
inline constexpr std::size_t ChunkSize = 2500;
inline constexpr std::size_t ScanOverlap = 15;  // the longer marker's length
inline constexpr std::uint64_t ChunkStride = ChunkSize - ScanOverlap;

// Size of the block the scan reads at once.
inline constexpr std::size_t ScanBufferSize = 256 * 1024;

// How the scan looks for the markers; every search gives the same result. Fastest is the
// best one this processor runs, unless QORVINTA_MARKER_SEARCH in the environment names
// another ("avx512", "avx2", "sse2" or "portable"), so that each can be measured on one
// machine. A search the processor cannot run is replaced by the next slower one.
enum class MarkerSearch { Fastest, Avx512, Avx2, Sse2, Portable };

// The search QORVINTA_MARKER_SEARCH=name asks for; Fastest for any other name.
MarkerSearch MarkerSearchNamed(std::string_view name);

// The searches this processor runs, the portable one last.
std::span<const MarkerSearch> AvailableMarkerSearches();

// Scans the open file for the markers of rows 12 and 13 and gives exactly the rows the
// classic chunk loop finds, reading in blocks of buffer.size() bytes (at least 4 KiB).
// nullopt when a read fails.
std::optional<FoundRows> ScanCompoundFile(FileReader& file, std::span<std::uint8_t> buffer,
                                          MarkerSearch search = MarkerSearch::Fastest);

// A ScanBufferSize buffer of the calling thread, allocated on its first use.
std::span<std::uint8_t> ThreadScanBuffer();

}  // namespace qorvinta
