/*
 * Collects the arguments into a CFileRequest, with null texts as empty ones, and hands it to the
 * current prompts when DoModal runs.
 */
#include "FileDialog.h"

CFileDialog::CFileDialog(bool openFileDialog, const char* defaultExt, const char* fileName,
                         unsigned flags, const char* filter, CDialog* parent)
    : Parent(parent) {
  Request.Open = openFileDialog;
  Request.DefaultExt = defaultExt != nullptr ? defaultExt : "";
  Request.FileName = fileName != nullptr ? fileName : "";
  Request.Flags = flags | OFN_EXPLORER;
  Request.Filter = filter != nullptr ? filter : "";
}

int CFileDialog::DoModal() {
  std::string path;
  if (!winkit::Prompts().ShowFileDialog(Parent, Request, path)) return IDCANCEL;
  // Reached only on success, so a cancelled run keeps the earlier path.
  Path = path;
  return IDOK;
}
