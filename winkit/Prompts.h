// The one seam for modal prompts and sounds: message boxes, file dialogs and
// the beep. The default shows real Qt dialogs; tests install CScriptedPrompts.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "WinkitTypes.h"

class CDialog;

// What a file dialog is asked to show.
struct CFileRequest {
  bool Open = true;        // open dialog, else save dialog
  std::string DefaultExt;  // empty: a name is used as typed
  std::string FileName;    // initial name
  unsigned Flags = 0;      // OFN_* options
  std::string Filter;      // "Name|pattern|Name|pattern||"
};

class WINKIT_API CPrompts {
 public:
  virtual ~CPrompts() = default;
  // Shows text; an empty caption means the system's default title. Returns the
  // button chosen (IDOK for MB_OK).
  virtual int ShowMessage(CDialog* owner, const std::string& text, const std::string& caption,
                          unsigned type) = 0;
  // Asks for a path; false when the user cancels.
  virtual bool ShowFileDialog(CDialog* owner, const CFileRequest& request, std::string& path) = 0;
  virtual void Beep(unsigned type) = 0;
};

// Message boxes and file dialogs of Qt, the application's beep.
class WINKIT_API CQtPrompts : public CPrompts {
 public:
  int ShowMessage(CDialog* owner, const std::string& text, const std::string& caption,
                  unsigned type) override;
  bool ShowFileDialog(CDialog* owner, const CFileRequest& request, std::string& path) override;
  void Beep(unsigned type) override;
};

// Scripted answers and a record of everything shown, in order.
class WINKIT_API CScriptedPrompts : public CPrompts {
 public:
  enum class EKind { Message, FileOpen, FileSave, Beep };
  struct CShown {
    EKind Kind;
    std::string Text;     // message text
    std::string Caption;  // message caption ("" for the default title)
    CFileRequest File;    // file request
    unsigned Type = 0;    // message or beep type
    CDialog* Owner = nullptr;
  };

  // The next file dialog answers with path; CancelNextFile makes it cancel.
  // With no answer queued a file dialog cancels.
  void AnswerNextFile(const std::string& path) { FileAnswers.push_back(path); }
  void CancelNextFile() { FileAnswers.push_back(std::nullopt); }

  std::vector<std::string> Messages() const;  // texts of the message boxes shown
  int BeepCount() const;

  int ShowMessage(CDialog* owner, const std::string& text, const std::string& caption,
                  unsigned type) override;
  bool ShowFileDialog(CDialog* owner, const CFileRequest& request, std::string& path) override;
  void Beep(unsigned type) override;

  std::vector<CShown> Shown;
  std::deque<std::optional<std::string>> FileAnswers;
};

namespace winkit {

// The prompts in force (CQtPrompts unless replaced).
WINKIT_API CPrompts& Prompts();
// Replaces them; null restores the default. Returns the previous replacement.
WINKIT_API CPrompts* SetPrompts(CPrompts* prompts);

}  // namespace winkit

// Installs prompts for a scope (a test) and restores the previous ones.
class CPromptsScope {
 public:
  explicit CPromptsScope(CPrompts& prompts) : Previous(winkit::SetPrompts(&prompts)) {}
  ~CPromptsScope() { winkit::SetPrompts(Previous); }
  CPromptsScope(const CPromptsScope&) = delete;
  CPromptsScope& operator=(const CPromptsScope&) = delete;

 private:
  CPrompts* Previous;
};

// The system's sound of the given type, through the seam.
WINKIT_API bool MessageBeep(unsigned type);
