// The process's current directory, changed for a while. The learning
// plug-ins write their files into the current directory, so the host enters
// a run's folder around their creation and life; the guard remembers the
// directory that was current when it was made and returns there when it
// goes, however the code leaves.
#pragma once

#include <string>

class CWorkingDirectory {
 public:
  CWorkingDirectory();
  ~CWorkingDirectory();
  CWorkingDirectory(const CWorkingDirectory&) = delete;
  CWorkingDirectory& operator=(const CWorkingDirectory&) = delete;

  // Makes dir the current directory; false, staying where it is, when it
  // cannot.
  bool Enter(const std::string& dir);
  // Makes a new empty folder /tmp/PREFIX-XXXXXX the current directory; the
  // guard removes it, with whatever was written into it, when it goes.
  // False, staying where it is, when the folder cannot be made.
  bool EnterScratch(const std::string& prefix);

  // The directory that was current when the guard was made; empty when
  // there was none (it had been removed), and then the guard returns nowhere.
  const std::string& Original() const { return Saved; }

 private:
  std::string Saved;
  std::string Scratch;
};
