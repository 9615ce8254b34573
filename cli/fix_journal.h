#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/durable_file.h"

namespace qorvinta {

// One rename of a fix run: the file that was old_name, identified by its device and inode,
// is to become new_name.
struct JournalEntry {
  std::string old_name;
  std::string new_name;
  dev_t device = 0;
  ino_t inode = 0;
};

// The undo journal of a fix run, written so that a run killed at any point leaves a journal
// that undoes every rename that happened: each record is on the disk before its rename
// starts. Every record carries checksums, so that a changed byte is damage and never another
// name.
//
// Format (names are bytes, kept exactly whatever they hold; CRCs are CRC-32 in 8 lower-case
// hex digits):
//   qorvinta-identify undo journal 2\n
//   rename DEVICE INODE OLD_LENGTH NEW_LENGTH NAMES_CRC LINE_CRC\n OLD NEW \n
//       one rename, without blanks around the names; NAMES_CRC is that of OLD NEW, LINE_CRC
//       that of the first line before its last blank
//   failed LINE_CRC\n
//       the rename before did not happen; LINE_CRC is that of "failed"
// Version 1 had the same records without the CRCs.
class JournalWriter {
 public:
  // Creates the journal at path, never over an existing file. A journal whose header cannot
  // be written is removed again.
  bool Create(const std::string& path);
  // Creates a new journal with a name of its own in the folder, made if missing.
  bool CreateIn(const std::string& folder);

  bool Append(const JournalEntry& entry);
  bool AppendFailed();

  bool IsOpen() const { return file_.IsOpen(); }
  const std::string& path() const { return file_.path(); }

 private:
  AppendOnlyFile file_;
};

// Reads a journal one record at a time: however large the journal, no more than one record
// is held in memory, and a record longer than any fix writes is damage.
class JournalReader {
 public:
  JournalReader() = default;
  JournalReader(const JournalReader&) = delete;
  JournalReader& operator=(const JournalReader&) = delete;
  ~JournalReader();

  // Opens the journal and reads its header. False when the file cannot be read (a FIFO is
  // not waited on, a device not read) or is no journal.
  bool Open(const std::string& path);

  // Where the first record starts.
  std::uint64_t FirstRecord() const { return first_record_; }

  enum class Record {
    Rename,      // entry holds it
    Failed,      // the rename before it did not happen
    End,         // the journal ends here
    CutShort,    // a record cut off at the end of the journal: its rename never started
    Damaged,     // no record starts here
    Unreadable,  // reading failed
  };

  // Reads the record at offset; next is where the record after it starts.
  Record ReadAt(std::uint64_t offset, JournalEntry& entry, std::uint64_t& next);

 private:
  int fd_ = -1;
  int version_ = 0;
  std::uint64_t first_record_ = 0;
  std::string line_;   // the first line of the record in hand
  std::string names_;  // its names
};

// The folder for journals: $XDG_STATE_HOME/qorvinta/, or ~/.local/state/qorvinta/; nullopt
// when neither is known.
std::optional<std::string> DefaultJournalFolder();

}  // namespace qorvinta
