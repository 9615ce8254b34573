#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qorvinta {

struct CliOptions {
  bool kind = false;   // print the kind code instead of the sentence
  bool brief = false;  // leave the file name out
  bool help = false;
  std::optional<std::string> files_from;  // a list of names; "-" for standard input
  bool null_separated = false;            // names in the list end in NUL, not line feed
  unsigned jobs = 0;                      // worker threads; 0: one per core
  std::vector<std::string_view> names;    // the names on the command line
};

// Parses the arguments after argv[0]. On a usage error returns nullopt and sets error to a
// one-line description.
std::optional<CliOptions> ParseCliOptions(int argc, char** argv, std::string& error);

}  // namespace qorvinta
