// Windows that delete themselves, deferred deletion inside handlers, closing
// every window at shutdown, and templates leaving with their library.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include "Application.h"
#include "Dialog.h"
#include "TestTemplates.h"

namespace {

// Deletes itself on cancel and clears its owner's pointer, as the system's
// closable windows do.
class CSelfClosingDialog : public CDialog {
 public:
  // Takes the address of the owner's pointer, not its value, because callers write slot = new
  // CSelfClosingDialog(&slot): the pointer is still null during construction and receives the
  // object only after new returns. The pointed-to variable must outlive the dialog, since Close
  // writes to it.
  CSelfClosingDialog(CSelfClosingDialog** ownerSlot, int templateId = kSampleTemplate)
      : CDialog(templateId), OwnerSlot(ownerSlot) {
    // A click runs Close from inside this lambda, so the dialog is deleted while its own handler
    // is still on the stack. Nothing may use this after the call.
    BindCommand(kButton, BN_CLICKED, [this] { Close(); });
  }
  void OnCancel() override { Close(); }
  void OnForcedClose() override { Close(); }
  void Close() {
    // The order matters: the window goes while the object is still whole, then the owner's pointer
    // is cleared through a member, and only then is the object freed. No member may be touched
    // afterwards, and the dialog has to come from new.
    DestroyWindow();
    *OwnerSlot = nullptr;
    delete this;
  }

 private:
  CSelfClosingDialog** OwnerSlot;
};

class WinkitLifetimeTest : public ::testing::Test {
 protected:
  // Qt needs an application object before the first widget is built, so this runs once ahead of
  // the suite's tests.
  static void SetUpTestSuite() { winkit::EnsureApplication(); }
  void SetUp() override {
    winkit::RegisterTemplate(&SampleTemplate());
    winkit::RegisterTemplate(&BlankTemplate());
  }
  // Flushing removes widgets still waiting for deletion, which a later test's CountTopLevel could
  // otherwise find.
  void TearDown() override {
    winkit::UnregisterTemplate(&SampleTemplate());
    winkit::UnregisterTemplate(&BlankTemplate());
    winkit::FlushDestroyedWindows();
  }
  // Qt's list of top-level widgets includes hidden ones, so a closed window counts until its
  // widget is really deleted.
  static int CountTopLevel(const QString& title) {
    int count = 0;
    for (QWidget* w : QApplication::topLevelWidgets()) count += w->windowTitle() == title ? 1 : 0;
    return count;
  }
};

TEST_F(WinkitLifetimeTest, ClosingByEveryRouteClearsTheOwnerAndDeletes) {
  enum class ERoute { Escape, CloseBox, Handler, ProgramClose };
  for (ERoute route : {ERoute::Escape, ERoute::CloseBox, ERoute::Handler, ERoute::ProgramClose}) {
    // The trace shows the route's number, from 0 for Escape to 3 for ProgramClose.
    SCOPED_TRACE(static_cast<int>(route));
    const int before = CountTopLevel("Sample");
    CSelfClosingDialog* slot = nullptr;
    slot = new CSelfClosingDialog(&slot);
    ASSERT_TRUE(slot->Create());
    // The address is kept apart because slot becomes null. After the switch it may only be handed
    // to IsLive, not dereferenced.
    CDialog* created = slot;
    QPointer<QWidget> widget = slot->GetWidget();
    EXPECT_EQ(CountTopLevel("Sample"), before + 1);
    switch (route) {
      case ERoute::Escape:
        QTest::keyClick(widget, Qt::Key_Escape);
        break;
      case ERoute::CloseBox:
        widget->close();
        break;
      case ERoute::Handler:
        qobject_cast<QPushButton*>(slot->GetDlgItemWidget(kButton))->click();
        break;
      case ERoute::ProgramClose:
        slot->Close();
        break;
    }
    EXPECT_EQ(slot, nullptr);
    EXPECT_FALSE(CDialog::IsLive(created));
    // Either state is accepted here, already deleted or merely hidden, because the routes may
    // differ in timing. The flush then makes deletion certain for all four.
    EXPECT_TRUE(widget.isNull() || !widget->isVisible());
    winkit::FlushDestroyedWindows();
    EXPECT_TRUE(widget.isNull());
    EXPECT_EQ(CountTopLevel("Sample"), before);
  }
}

TEST_F(WinkitLifetimeTest, DeferredDeletionAlsoHappensInTheEventLoop) {
  CSelfClosingDialog* slot = nullptr;
  slot = new CSelfClosingDialog(&slot);
  ASSERT_TRUE(slot->Create());
  QPointer<QWidget> widget = slot->GetWidget();
  QTest::keyClick(widget, Qt::Key_Escape);
  EXPECT_FALSE(widget.isNull()) << "deletion waits until the handler has returned";
  // Delivers the pending deletions to every receiver directly, without having to run an event
  // loop.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(widget.isNull());
}

TEST_F(WinkitLifetimeTest, DestroyAllWindowsClosesEveryWindow) {
  CSelfClosingDialog* closing = nullptr;
  closing = new CSelfClosingDialog(&closing);
  ASSERT_TRUE(closing->Create());
  // A plain CDialog on the stack does not delete itself, so closing all windows must leave this
  // object intact.
  CDialog keeping(kBlankTemplate);
  ASSERT_TRUE(keeping.Create());
  EXPECT_EQ(winkit::OpenWindowCount(), 2);

  winkit::DestroyAllWindows();
  EXPECT_EQ(closing, nullptr) << "a closable window closes itself";
  EXPECT_TRUE(CDialog::IsLive(&keeping)) << "others lose only their window";
  EXPECT_FALSE(keeping.HasWindow());
  EXPECT_EQ(winkit::OpenWindowCount(), 0);
  // A windowless dialog accepts every operation and does nothing.
  EXPECT_FALSE(keeping.SetDlgItemText(kLabelBox, "x"));
  EXPECT_FALSE(keeping.ShowWindow(SW_SHOW));
  EXPECT_FALSE(keeping.DestroyWindow());
}

TEST_F(WinkitLifetimeTest, ModuleRegistersItsTemplatesWhileItLives) {
  // Static storage keeps the template at one address beyond the module's life, and the lookup
  // below compares that address.
  static constexpr CDialogTemplate kModuleTemplate = {
      31002,   "Module", 40, 20, "MS Sans Serif", 8, WS_POPUP | WS_VISIBLE | WS_CAPTION,
      nullptr, 0,        0};
  EXPECT_EQ(winkit::FindTemplate(31002), nullptr);
  CSelfClosingDialog* closing = nullptr;
  CDialog* plain = nullptr;
  {
    // The end of this block is the event under test: the module's destructor runs before the
    // checks that follow.
    CTemplateModule module({&kModuleTemplate});
    EXPECT_TRUE(module.IsRegistered());
    EXPECT_EQ(winkit::FindTemplate(31002), &kModuleTemplate);
    closing = new CSelfClosingDialog(&closing, 31002);
    ASSERT_TRUE(closing->Create());
    plain = new CDialog(31002);
    ASSERT_TRUE(plain->Create());
  }
  EXPECT_EQ(winkit::FindTemplate(31002), nullptr);
  EXPECT_EQ(closing, nullptr);
  EXPECT_FALSE(CDialog::IsLive(plain)) << "the module's windows go with it";
  EXPECT_EQ(CountTopLevel("Module"), 0);
}

TEST_F(WinkitLifetimeTest, HostApplicationClosesWindowsWhenItGoes) {
  int argc = 1;
  char name[] = "host";
  char* argv[] = {name, nullptr};
  // Remembers the application that already exists, so the same pointer can be compared while the
  // host lives and after it has gone.
  QApplication* app = QApplication::instance() != nullptr
                          ? qobject_cast<QApplication*>(QApplication::instance())
                          : nullptr;
  CSelfClosingDialog* closing = nullptr;
  {
    CApplication host(argc, argv);
    EXPECT_EQ(host.GetQApplication(), app) << "an existing application is shared";
    closing = new CSelfClosingDialog(&closing);
    ASSERT_TRUE(closing->Create());
  }
  EXPECT_EQ(closing, nullptr);
  EXPECT_EQ(winkit::OpenWindowCount(), 0);
  EXPECT_EQ(QApplication::instance(), app) << "one the host did not make stays";
}

TEST_F(WinkitLifetimeTest, LatestRegistrationOfAnIdWins) {
  // Shares its id with the blank template that SetUp registered. Registering hides the older entry
  // without dropping it, so removing this one brings the blank template back.
  static constexpr CDialogTemplate kOther = {kBlankTemplate, "Other", 10, 10, "MS Sans Serif", 8, 0,
                                             nullptr,        0,       0};
  ASSERT_TRUE(winkit::RegisterTemplate(&kOther));
  EXPECT_EQ(winkit::FindTemplate(kBlankTemplate), &kOther);
  winkit::UnregisterTemplate(&kOther);
  EXPECT_EQ(winkit::FindTemplate(kBlankTemplate), &BlankTemplate());
  EXPECT_FALSE(winkit::RegisterTemplate(nullptr));
}

}  // namespace
