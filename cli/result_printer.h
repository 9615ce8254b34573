#pragma once

#include <cstdint>
#include <string>

#include "cli/cli_options.h"
#include "cli/extension_fixer.h"
#include "cli/file_examination.h"
#include "cli/report.h"

namespace qorvinta {

// Turns each name's result into its record, its message or its rename, in the order the
// results come.
class ResultPrinter {
 public:
  // fixer: renames the files that --mismatch selects; null to print them instead.
  ResultPrinter(Report& report, const CliOptions& options, ExtensionFixer* fixer)
      : report_(report), options_(options), fixer_(fixer) {}

  void Print(const std::string& name, const FileResult& result);

 private:
  Report& report_;
  const CliOptions& options_;
  ExtensionFixer* fixer_;
};

}  // namespace qorvinta
