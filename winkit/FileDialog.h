// CFileDialog: the common open or save dialog, shown through the prompt seam.
#pragma once

#include <string>

#include "Prompts.h"
#include "WinkitTypes.h"

class CDialog;

class WINKIT_API CFileDialog {
 public:
  // filter is "Name|pattern|...||"; defaultExt and fileName may be null.
  CFileDialog(bool openFileDialog, const char* defaultExt = nullptr, const char* fileName = nullptr,
              unsigned flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, const char* filter = nullptr,
              CDialog* parent = nullptr);
  // IDOK with a path, IDCANCEL when the user cancels.
  int DoModal();
  std::string GetPathName() const { return Path; }

 private:
  CFileRequest Request;
  CDialog* Parent;
  std::string Path;
};
