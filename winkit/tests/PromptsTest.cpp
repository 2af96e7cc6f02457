// The prompt seam: scripted answers, the record of what was shown, and the
// file dialog's request as the caller made it.
#include <gtest/gtest.h>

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
    CPromptsScope scope(prompts);
    CDialog owner(kBlankTemplate);
    ASSERT_TRUE(owner.Create());
    EXPECT_EQ(owner.MessageBox("First !"), IDOK);
    MessageBeep(0);
    EXPECT_EQ(owner.MessageBox("Second", "Title"), IDOK);
    ASSERT_EQ(prompts.Shown.size(), 3u);
    EXPECT_EQ(prompts.Shown[0].Owner, &owner);
    EXPECT_EQ(prompts.Shown[0].Caption, "");
    EXPECT_EQ(prompts.Shown[1].Kind, CScriptedPrompts::EKind::Beep);
    EXPECT_EQ(prompts.Shown[2].Caption, "Title");
  }
  EXPECT_EQ(prompts.Messages(), (std::vector<std::string>{"First !", "Second"}));
  EXPECT_EQ(prompts.BeepCount(), 1);
  EXPECT_NE(&winkit::Prompts(), &prompts) << "the scope restores the default";
  winkit::UnregisterTemplate(&BlankTemplate());
}

TEST(WinkitPromptsTest, FileDialogsAnswerFromTheScript) {
  CScriptedPrompts prompts;
  CPromptsScope scope(prompts);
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
  const SFileRequest& first = prompts.Shown[0].File;
  EXPECT_EQ(prompts.Shown[0].Kind, CScriptedPrompts::EKind::FileSave);
  EXPECT_FALSE(first.Open);
  EXPECT_EQ(first.Flags, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_EXPLORER);
  EXPECT_EQ(first.Filter, filter);
  EXPECT_EQ(first.DefaultExt, "");
  EXPECT_EQ(prompts.Shown[1].Kind, CScriptedPrompts::EKind::FileOpen);
  EXPECT_EQ(prompts.Shown[1].File.Flags, OFN_EXPLORER);
  EXPECT_EQ(prompts.Shown[2].File.DefaultExt, "csv");
  EXPECT_EQ(prompts.Shown[2].File.FileName, "name");
}

}  // namespace
