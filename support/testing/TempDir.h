// A fresh temporary directory that becomes the working directory for the
// lifetime of the object, so the files a plug-in writes land there.
#pragma once

#include <string>
#include <vector>

class CTempWorkingDir {
 public:
  // A new folder /tmp/PREFIX-XXXXXX; Path() is empty when it could not be
  // made or entered.
  explicit CTempWorkingDir(const std::string& prefix = "trivane-test");
  ~CTempWorkingDir();
  CTempWorkingDir(const CTempWorkingDir&) = delete;
  CTempWorkingDir& operator=(const CTempWorkingDir&) = delete;

  const std::string& Path() const { return Dir; }
  // Names of the regular files in the directory, sorted.
  std::vector<std::string> Files() const;

 private:
  std::string Dir;
  std::string Previous;
};

// Whole contents of a file, or an empty string.
std::string ReadFile(const std::string& path);
// The file's lines without their line ends.
std::vector<std::string> ReadLines(const std::string& path);
