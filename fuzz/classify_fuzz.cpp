// The classifier on arbitrary bytes: never a crash, the block scan of a compound file gives
// exactly what the classic 2500-byte chunk loop gives, whatever the block size and with
// every search for the markers this processor runs, and the same bytes read once through a
// descriptor, as standard input is, give the same kind.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/compound_scan.h"
#include "engine/read_kind.h"
#include "platform/stream_file_reader.h"
#include "tests/support/fake_file_reader.h"
#include "tests/support/reference_scan.h"

using namespace qorvinta;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte chooses the block size and whether the bytes follow the compound magic,
  // so that most inputs reach the scan.
  const std::uint8_t control = data[0];
  std::vector<std::uint8_t> file;
  if (control & 1) file.assign(CompoundFileMagic.begin(), CompoundFileMagic.end());
  file.insert(file.end(), data + 1, data + size);

  testing::FakeFileReader files;
  files.files["f"] = file;
  const KindCode kind = ReadKind(files, "f");
  if (files.is_open) std::abort();
  if (kind != 0 && kind != 1 && (kind < 101 || kind > 113)) std::abort();

  const int fd = ::memfd_create("stream", MFD_CLOEXEC);
  if (fd >= 0) {
    const bool written = ::write(fd, file.data(), file.size()) == static_cast<ssize_t>(file.size());
    if (written && ::lseek(fd, 0, SEEK_SET) == 0) {
      StreamFileReader stream(fd);
      if (ReadKindOfFile(stream, "") != std::optional<KindCode>(kind)) std::abort();
    }
    ::close(fd);
  }

  const FoundRows expected = testing::ReferenceChunkScan(file);
  std::vector<std::uint8_t> buffer(4096 + (control >> 1) * 97);
  for (const MarkerSearch search : AvailableMarkerSearches()) {
    if (!files.Open("f")) std::abort();
    const std::optional<FoundRows> fast = ScanCompoundFile(files, buffer, search);
    files.Close();
    if (!fast || *fast != expected) std::abort();
  }
  return 0;
}
