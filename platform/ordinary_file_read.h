#pragma once

#include <cstddef>
#include <string>

namespace qorvinta {

enum class FileRead {
  Done,     // the text holds the file's bytes
  Missing,  // no file of that name, a dangling link included
  Refused,  // not an ordinary file, over the limit, or it cannot be opened or read
};

// Opens the file at path for reading, or gives -1: only an ordinary file is opened, as fstat
// shows the descriptor, and the open never waits (a FIFO) or takes a terminal.
int OpenOrdinaryFile(const std::string& path);

// Reads the whole ordinary file at path into text, in one buffer the size of the file. The
// open never waits (a FIFO), and only a descriptor that fstat shows to be an ordinary file is
// read. A file larger than max_bytes is Refused without reading more than max_bytes + 1.
FileRead ReadOrdinaryFile(const std::string& path, std::size_t max_bytes, std::string& text);

// As ReadOrdinaryFile, but reads only the first max_bytes bytes of a file of any size.
FileRead ReadOrdinaryFileStart(const std::string& path, std::size_t max_bytes, std::string& text);

}  // namespace qorvinta
