#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/messages.h"

namespace qorvinta {

// What each file's record says.
enum class OutputForm { Sentence, Kind, Label, MimeType, JsonLines };

struct CliOptions {
  OutputForm form = OutputForm::Sentence;
  bool brief = false;  // leave the file name out
  bool help = false;
  bool version = false;
  std::optional<std::string> files_from;  // a list of names; "-" for standard input
  bool null_separated = false;            // names in the list end in NUL, not line feed
  bool print0 = false;                    // records end in NUL, not line feed
  bool recursive = false;                 // walk the folders among the names
  bool mismatch = false;                  // only files whose extension disagrees with their kind
  bool fix = false;                       // give those files the extension of their kind
  bool dry_run = false;                   // say what fix would do, change nothing
  bool guess = false;                     // ask the shared MIME database about kind 0
  std::optional<std::string> journal;     // where fix writes its undo journal
  std::optional<std::string> undo;        // a journal to undo
  unsigned jobs = 0;                      // worker threads; 0: one per core
  std::vector<std::string_view> names;    // the names on the command line; "-" is stdin
};

// The name that stands for standard input on the command line and in the records.
inline constexpr std::string_view StandardInputName = "-";

// Parses the arguments after argv[0]. On a usage error returns nullopt and sets error to a
// one-line description in the language of messages.
std::optional<CliOptions> ParseCliOptions(int argc, char** argv, const Messages& messages,
                                          std::string& error);

}  // namespace qorvinta
