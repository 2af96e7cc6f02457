/*
 * Shows message boxes, file dialogs and beeps through one replaceable CPrompts object. Callers get
 * it from winkit::Prompts(), which returns the object set by SetPrompts or else a CQtPrompts that
 * uses real Qt dialogs. CScriptedPrompts shows nothing: it records each request in Shown and takes
 * its file answers from a queue.
 */
#include "Prompts.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QStringList>
#include <cstdio>

#include "Application.h"
#include "Dialog.h"

namespace {

// Not owned: whoever sets it keeps it alive until it is replaced. Null means the standard prompts.
CPrompts* Replacement = nullptr;

// "Name|pattern|Name|pattern||" as Qt's "Name (patterns);;..." list.
QString QtFilter(const std::string& filter) {
  const QStringList parts = QString::fromLatin1(filter.c_str()).split(QLatin1Char('|'));
  QStringList filters;
  // Takes the parts in pairs: "Text|*.txt;*.log||" becomes "Text (*.txt *.log)". The empty name
  // after the closing bars ends the list, and a name without a pattern is dropped.
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    if (parts[i].isEmpty()) break;
    QString patterns = parts[i + 1];
    patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
    // The name usually shows the patterns already; Qt reads them from the parentheses.
    filters << (parts[i].contains(QLatin1Char('(')) ? parts[i] : parts[i] + " (" + patterns + ")");
  }
  return filters.join(QStringLiteral(";;"));
}

}  // namespace

int CQtPrompts::ShowMessage(CDialog* owner, const std::string& text, const std::string& caption,
                            unsigned) {
  if (winkit::ExistingApplication() == nullptr) {
    // No window to show it in: the text is not lost.
    std::fprintf(stderr, "%s: %s\n", caption.empty() ? "Error" : caption.c_str(), text.c_str());
    return IDOK;
  }
  QWidget* parent = owner != nullptr ? owner->GetWidget() : nullptr;
  const QString title =
      caption.empty() ? QStringLiteral("Error") : QString::fromLatin1(caption.c_str());
  // MB_OK asks for no icon.
  QMessageBox box(QMessageBox::NoIcon, title, QString::fromLatin1(text.c_str()), QMessageBox::Ok,
                  parent);
  // Blocks in a nested event loop until the box is closed. The result is IDOK however that
  // happens, as OK is the only button.
  box.exec();
  return IDOK;
}

bool CQtPrompts::ShowFileDialog(CDialog*, const CFileRequest& request, std::string& path) {
  if (winkit::ExistingApplication() == nullptr) return false;
  // No parent window of its own, as the dialogs are asked for.
  QFileDialog dialog(nullptr, QString(), QString::fromLatin1(request.FileName.c_str()),
                     QtFilter(request.Filter));
  dialog.setAcceptMode(request.Open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
  dialog.setFileMode(request.Open ? QFileDialog::AnyFile : QFileDialog::AnyFile);
  if (!request.DefaultExt.empty())
    dialog.setDefaultSuffix(QString::fromLatin1(request.DefaultExt.c_str()));
  // Qt asks before overwriting by default, so the question is switched off only for a save that
  // lacks the flag.
  if (!request.Open && (request.Flags & OFN_OVERWRITEPROMPT) == 0) {
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
  }
  // path is left untouched on cancel.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  // The path is in the local 8-bit encoding, whereas the request's texts are read as Latin-1.
  path = dialog.selectedFiles().front().toLocal8Bit().toStdString();
  return true;
}

void CQtPrompts::Beep(unsigned) {
  if (winkit::ExistingApplication() != nullptr) QApplication::beep();
}

std::vector<std::string> CScriptedPrompts::Messages() const {
  std::vector<std::string> texts;
  for (const CShown& shown : Shown) {
    if (shown.Kind == EKind::Message) texts.push_back(shown.Text);
  }
  return texts;
}

int CScriptedPrompts::BeepCount() const {
  int count = 0;
  for (const CShown& shown : Shown) count += shown.Kind == EKind::Beep ? 1 : 0;
  return count;
}

int CScriptedPrompts::ShowMessage(CDialog* owner, const std::string& text,
                                  const std::string& caption, unsigned type) {
  // Recorded with its type and owner, then answered at once with IDOK.
  CShown shown{EKind::Message, text, caption, {}, type, owner};
  Shown.push_back(shown);
  return IDOK;
}

bool CScriptedPrompts::ShowFileDialog(CDialog* owner, const CFileRequest& request,
                                      std::string& path) {
  CShown shown{request.Open ? EKind::FileOpen : EKind::FileSave, {}, {}, request, 0, owner};
  // Recorded before the answer is looked up, so cancelled requests show up too.
  Shown.push_back(shown);
  // An empty queue counts as a cancel. So does a queued answer without a value, but that one is
  // used up, and the next request gets the one behind it.
  if (FileAnswers.empty()) return false;
  const std::optional<std::string> answer = FileAnswers.front();
  FileAnswers.pop_front();
  if (!answer) return false;
  path = *answer;
  return true;
}

void CScriptedPrompts::Beep(unsigned type) {
  CShown shown{EKind::Beep, {}, {}, {}, type, nullptr};
  Shown.push_back(shown);
}

namespace winkit {

CPrompts& Prompts() {
  // Made on first use and never deleted, so it can still be called while static objects are being
  // destroyed.
  static CQtPrompts* standard = new CQtPrompts;
  return Replacement != nullptr ? *Replacement : *standard;
}

// Returns the earlier replacement, or null if there was none, so that a caller can put it back
// afterwards.
CPrompts* SetPrompts(CPrompts* prompts) {
  CPrompts* previous = Replacement;
  Replacement = prompts;
  return previous;
}

}  // namespace winkit

bool MessageBeep(unsigned type) {
  winkit::Prompts().Beep(type);
  return true;
}
