/*
 * Saves the current directory on construction and returns to it on destruction, deleting the
 * scratch folder if one was entered.
 */
#include "WorkingDirectory.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

CWorkingDirectory::CWorkingDirectory() {
  // With a null buffer getcwd allocates the result itself, so it must be freed here.
  if (char* current = ::getcwd(nullptr, 0)) {
    Saved = current;
    std::free(current);
  }
}

CWorkingDirectory::~CWorkingDirectory() {
  // Leaves the scratch folder before deleting it.
  if (!Saved.empty() && ::chdir(Saved.c_str()) != 0) {
    // Nowhere to return to; the process carries on where it is.
  }
  if (!Scratch.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(Scratch, ec);
  }
}

bool CWorkingDirectory::Enter(const std::string& dir) { return ::chdir(dir.c_str()) == 0; }

bool CWorkingDirectory::EnterScratch(const std::string& prefix) {
  std::string pattern = "/tmp/" + prefix + "-XXXXXX";
  // mkdtemp overwrites the X's in place, so it needs a writable, null-terminated copy.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (::mkdtemp(name.data()) == nullptr) return false;
  const std::string made = name.data();
  if (!Enter(made)) {
    std::error_code ec;
    std::filesystem::remove(made, ec);
    return false;
  }
  // An earlier scratch folder goes only after the new one has been entered.
  if (!Scratch.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(Scratch, ec);
  }
  Scratch = made;
  return true;
}
