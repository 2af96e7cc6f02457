// A process without a Qt application, whose DISPLAY names a display that is
// not there: no call of the layer makes an application or opens the display.
// The test runs itself again as a child with that environment, so the child
// starts without the application other tests make.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "Application.h"
#include "Dialog.h"
#include "FileDialog.h"
#include "Prompts.h"
#include "TestTemplates.h"

namespace {

constexpr const char* kChildMark = "TRIVANE_WINKIT_HEADLESS_CHILD";

// Every kind of call that could want an application, in the child.
void CallEverything() {
  ASSERT_EQ(QCoreApplication::instance(), nullptr);
  winkit::RegisterTemplate(&BlankTemplate());
  MessageBeep(0);
  CQtPrompts prompts;
  EXPECT_EQ(prompts.ShowMessage(nullptr, "Error while reading file x !", "", MB_OK), IDOK);
  CFileDialog file(true, nullptr, nullptr, 0, "CSV (*.csv)|*.csv||", nullptr);
  EXPECT_EQ(file.DoModal(), IDCANCEL);
  CDialog dialog(kBlankTemplate);
  EXPECT_FALSE(dialog.Create());
  EXPECT_FALSE(dialog.HasWindow());
  EXPECT_EQ(winkit::ExistingApplication(), nullptr);
  EXPECT_EQ(QCoreApplication::instance(), nullptr);
  winkit::UnregisterTemplate(&BlankTemplate());
}

TEST(WinkitHeadless, NoCallMakesAnApplicationOrOpensAStaleDisplay) {
  if (std::getenv(kChildMark) != nullptr) {
    CallEverything();
    return;
  }
  const std::string errors =
      ::testing::TempDir() + "winkit-headless-" + std::to_string(::getpid()) + ".txt";
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::setenv(kChildMark, "1", 1);
    ::setenv("DISPLAY", ":99", 1);
    ::unsetenv("QT_QPA_PLATFORM");
    ::unsetenv("WAYLAND_DISPLAY");
    if (std::freopen(errors.c_str(), "w", stderr) == nullptr) ::_exit(90);
    ::execl("/proc/self/exe", "winkit_tests",
            "--gtest_filter=WinkitHeadless.NoCallMakesAnApplicationOrOpensAStaleDisplay",
            static_cast<char*>(nullptr));
    ::_exit(91);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  std::ifstream in(errors);
  std::stringstream text;
  text << in.rdbuf();
  std::remove(errors.c_str());
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status) << "\n" << text.str();
  EXPECT_EQ(WEXITSTATUS(status), 0) << text.str();
  EXPECT_NE(text.str().find("Error: Error while reading file x !\n"), std::string::npos)
      << "a message box without a window goes to standard error\n"
      << text.str();
}

}  // namespace
