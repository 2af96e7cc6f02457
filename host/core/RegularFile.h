// Reading a file the program's records name: only a regular file is read
// (a FIFO, a device or a folder is refused without blocking), and no more
// than a given number of bytes of it.
#pragma once

#include <cstddef>
#include <string>

// Why a file was not read: Opened is false when it could not be opened
// (Errno says why); else What says why ("not a regular file", ...).
struct CReadProblem {
  bool Opened = false;
  int Errno = 0;
  std::string What;
};

// The whole file into text; false with the problem when it cannot be opened,
// is not a regular file, is larger than maxBytes or cannot be read.
bool ReadRegularFile(const std::string& path, std::size_t maxBytes, std::string& text,
                     CReadProblem& problem);

// Opens path for reading only when it is a regular file; the descriptor
// (blocking), or -1 with the problem.
int OpenRegularFile(const std::string& path, CReadProblem& problem);

// True when path, with every link followed, lies inside folder.
bool InsideFolder(const std::string& path, const std::string& folder);
