#include <unistd.h>

#include <cstdio>

#include "cli/identify_cli.h"

int main(int argc, char** argv) {
  // Many names make many lines: write them in large blocks unless a person is watching.
  static char buffer[1 << 16];
  if (!isatty(STDOUT_FILENO)) std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
  return qorvinta::RunIdentifyCli(argc, argv, stdout, stderr);
}
