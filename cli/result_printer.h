#pragma once

#include <cstdint>
#include <string>

#include "cli/cli_options.h"
#include "cli/file_examination.h"
#include "cli/report.h"

namespace qorvinta {

// Turns each name's result into its record, or for a name that names no ordinary file into
// its error record or message, in the order the results come.
class ResultPrinter {
 public:
  ResultPrinter(Report& report, const CliOptions& options) : report_(report), options_(options) {}

  void Print(const std::string& name, const FileResult& result);

 private:
  Report& report_;
  const CliOptions& options_;
};

}  // namespace qorvinta
