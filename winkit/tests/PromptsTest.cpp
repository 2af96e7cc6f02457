// The prompt seam: scripted answers, the record of what was shown, and the
// file dialog's request as the caller made it.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QTimer>

#include "Application.h"
#include "Dialog.h"
#include "FileDialog.h"
#include "Prompts.h"
#include "TestTemplates.h"

namespace {

TEST(WinkitPromptsTest, MessagesAndBeepsAreRecordedInOrder) {
  winkit::EnsureApplication();
  winkit::RegisterTemplate(&BlankTemplate());
  CScriptedPrompts prompts;
  {
    // The block ends the scope and destroys the owner, while prompts lives on so that its record
    // can still be read. The Owner pointer is therefore compared inside the block.
    CPromptsScope scope(prompts);
    CDialog owner(kBlankTemplate);
    ASSERT_TRUE(owner.Create());
    EXPECT_EQ(owner.MessageBox("First !"), IDOK);
    MessageBeep(0);
    EXPECT_EQ(owner.MessageBox("Second", "Title"), IDOK);
    // Two messages and one beep make three entries. The assertion stops the test before a shorter
    // record could be indexed out of range.
    ASSERT_EQ(prompts.Shown.size(), 3u);
    EXPECT_EQ(prompts.Shown[0].Owner, &owner);
    EXPECT_EQ(prompts.Shown[0].Caption, "");
    EXPECT_EQ(prompts.Shown[1].Kind, CScriptedPrompts::EKind::Beep);
    EXPECT_EQ(prompts.Shown[2].Caption, "Title");
  }
  // Messages leaves out the beep, so three recorded entries give two texts.
  EXPECT_EQ(prompts.Messages(), (std::vector<std::string>{"First !", "Second"}));
  EXPECT_EQ(prompts.BeepCount(), 1);
  EXPECT_NE(&winkit::Prompts(), &prompts) << "the scope restores the default";
  winkit::UnregisterTemplate(&BlankTemplate());
}

TEST(WinkitPromptsTest, FileDialogsAnswerFromTheScript) {
  CScriptedPrompts prompts;
  CPromptsScope scope(prompts);
  // Answers are used up in the order queued: the save dialog takes the path, the next dialog takes
  // the cancel, and the third finds nothing left.
  prompts.AnswerNextFile("/tmp/a.csv");
  prompts.CancelNextFile();
  const char* filter = "CSV (*.csv)|*.csv|All Files (*.*)|*.*||";

  CFileDialog save(false, nullptr, nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, filter);
  EXPECT_EQ(save.DoModal(), IDOK);
  EXPECT_EQ(save.GetPathName(), "/tmp/a.csv");
  CFileDialog open(true, nullptr, nullptr, 0, filter);
  EXPECT_EQ(open.DoModal(), IDCANCEL);
  CFileDialog unanswered(true, "csv", "name", 0, filter);
  EXPECT_EQ(unanswered.DoModal(), IDCANCEL) << "nothing queued cancels";

  ASSERT_EQ(prompts.Shown.size(), 3u);
  const CFileRequest& first = prompts.Shown[0].File;
  EXPECT_EQ(prompts.Shown[0].Kind, CScriptedPrompts::EKind::FileSave);
  EXPECT_FALSE(first.Open);
  // The request carries the caller's flags plus OFN_EXPLORER, which is present even when the
  // caller passes 0, as the second dialog shows.
  EXPECT_EQ(first.Flags, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_EXPLORER);
  EXPECT_EQ(first.Filter, filter);
  // A null extension arrives in the request as an empty string.
  EXPECT_EQ(first.DefaultExt, "");
  EXPECT_EQ(prompts.Shown[1].Kind, CScriptedPrompts::EKind::FileOpen);
  EXPECT_EQ(prompts.Shown[1].File.Flags, OFN_EXPLORER);
  EXPECT_EQ(prompts.Shown[2].File.DefaultExt, "csv");
  EXPECT_EQ(prompts.Shown[2].File.FileName, "name");
}

// The real prompts: what the user sees, answered by a timer inside the
// dialog's own loop.
TEST(WinkitPromptsTest, QtPromptsShowTheRequestedDialogs) {
  winkit::EnsureApplication();
  winkit::RegisterTemplate(&BlankTemplate());
  CDialog owner(kBlankTemplate);
  ASSERT_TRUE(owner.Create());
  CQtPrompts prompts;

  bool seen = false;
  // Must be queued before ShowMessage, which blocks in its own event loop; the timer fires inside
  // that loop and finds the box open.
  QTimer::singleShot(0, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    auto* box = qobject_cast<QMessageBox*>(modal);
    if (box == nullptr) {
      ADD_FAILURE() << "no message box";
      // Closes whatever other modal window is open, so that a failure does not leave the test
      // blocked.
      if (modal != nullptr) modal->close();
      return;
    }
    // Set only once the right box was found, so the check after the call catches a callback that
    // never ran.
    seen = true;
    EXPECT_EQ(box->text(), "Error while reading file /tmp/x !");
    EXPECT_EQ(box->windowTitle(), "Error") << "the default title";
    EXPECT_EQ(box->icon(), QMessageBox::NoIcon);
    EXPECT_EQ(box->parentWidget(), owner.GetWidget());
    EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
    box->button(QMessageBox::Ok)->click();
  });
  EXPECT_EQ(prompts.ShowMessage(&owner, "Error while reading file /tmp/x !", "", MB_OK), IDOK);
  EXPECT_TRUE(seen);

  const struct {
    bool Open;
    unsigned Flags;
  } files[] = {{false, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT}, {true, 0}};
  for (const auto& f : files) {
    SCOPED_TRACE(f.Open ? "open" : "save");
    // Reset for each case, otherwise the true left by the message box or the previous case would
    // hide a missing dialog.
    seen = false;
    // Capturing f and seen by reference works because the callback runs during DoModal, within the
    // same iteration.
    QTimer::singleShot(0, [&] {
      QWidget* modal = QApplication::activeModalWidget();
      auto* dialog = qobject_cast<QFileDialog*>(modal);
      if (dialog == nullptr) {
        ADD_FAILURE() << "no file dialog";
        if (modal != nullptr) modal->close();
        return;
      }
      seen = true;
      // The bar-separated filter holds two pairs of label and pattern. Only the labels, the first
      // and third fields, become name filters.
      EXPECT_EQ(dialog->nameFilters(), QStringList({"CSV (*.csv)", "All Files (*.*)"}));
      EXPECT_EQ(dialog->acceptMode(), f.Open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
      EXPECT_EQ(dialog->fileMode(), QFileDialog::AnyFile) << "a new name may be chosen";
      EXPECT_EQ(dialog->defaultSuffix(), "") << "a name is used as typed";
      EXPECT_FALSE(dialog->testOption(QFileDialog::DontConfirmOverwrite));
      // The file dialog has no Qt parent even though owner is passed to CFileDialog below.
      EXPECT_EQ(dialog->parentWidget(), nullptr);
      // Rejecting ends the modal loop, and DoModal then returns IDCANCEL.
      dialog->reject();
    });
    // Routes CFileDialog to the Qt prompts for this iteration only.
    CPromptsScope scope(prompts);
    CFileDialog dialog(f.Open, nullptr, nullptr, f.Flags, "CSV (*.csv)|*.csv|All Files (*.*)|*.*||",
                       &owner);
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_TRUE(seen);
  }
  // The window is destroyed before the template it was built from is unregistered.
  owner.DestroyWindow();
  winkit::UnregisterTemplate(&BlankTemplate());
}

}  // namespace
