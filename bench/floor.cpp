// The floor for identifying many small files: open each named file, read up to 2500 bytes,
// close it; nothing else. Names come one per line from the list file given.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: qorvinta-floor LIST\n");
    return 2;
  }
  std::FILE* list = std::fopen(argv[1], "rb");
  if (list == nullptr) return 1;
  char* line = nullptr;
  std::size_t capacity = 0;
  ssize_t length = 0;
  unsigned long long total = 0;
  char head[2500];
  while ((length = ::getline(&line, &capacity, list)) > 0) {
    if (line[length - 1] == '\n') line[length - 1] = '\0';
    const int fd = ::open(line, O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    const ssize_t got = ::read(fd, head, sizeof head);
    if (got > 0) total += static_cast<unsigned long long>(got);
    ::close(fd);
  }
  std::free(line);
  std::fclose(list);
  std::printf("%llu\n", total);
  return 0;
}
