#pragma once

#include <cstdint>
#include <string>

#include "cli/cli_options.h"
#include "cli/file_examination.h"
#include "cli/report.h"
#include "platform/open_folder.h"

namespace qorvinta {

// Turns each name's result into its record, or for a name that names no ordinary file into
// its error record or message, in the order the results come.
class ResultPrinter {
 public:
  ResultPrinter(Report& report, const CliOptions& options) : report_(report), options_(options) {}

  // folder: the open folder the name was looked up in (its last component is its name
  // there), or null for a path.
  void Print(const std::string& name, const OpenFolder* folder, const FileResult& result);

 private:
  Report& report_;
  const CliOptions& options_;
};

}  // namespace qorvinta
