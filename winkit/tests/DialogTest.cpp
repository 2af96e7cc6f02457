// Dialogs from templates on the offscreen platform: controls, geometry in
// dialog units, command routing, control operations and painting.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <vector>

#include "Application.h"
#include "Dialog.h"
#include "DialogUnits.h"
#include "PaintDC.h"
#include "TestTemplates.h"

namespace {

// Records every command it receives.
class CRecordingDialog : public CDialog {
 public:
  // The base is given only the template's id; Create can find the template only if it has been
  // registered by then.
  CRecordingDialog() : CDialog(kSampleTemplate) {}
  bool OnInitDialog() override {
    Initialised = true;
    return CDialog::OnInitDialog();
  }
  // The command is recorded before the base handles it, so the list keeps arrival order even if
  // that handling raises further commands.
  bool OnCommand(int id, int code) override {
    Commands.push_back({id, code});
    return CDialog::OnCommand(id, code);
  }
  bool Initialised = false;
  std::vector<std::pair<int, int>> Commands;
};

// Paints four coloured squares.
class CPaintingDialog : public CDialog {
 public:
  CPaintingDialog() : CDialog(kBlankTemplate) {}
  void OnPaint() override {
    CPaintDC dc(this);
    // The int form takes x, y, width and height, while CRect takes edges with right and bottom
    // exclusive. The blue area thus covers x 0 to 19 and y 10 to 19, and (19, 19) is its last
    // pixel.
    dc.FillSolidRect(0, 0, 10, 10, RGB(255, 0, 0));
    dc.FillSolidRect(10, 0, 10, 10, RGB(0, 255, 125));
    dc.FillSolidRect(CRect{0, 10, 20, 20}, RGB(0, 0, 255));
    ++Paints;
  }
  int Paints = 0;
};

// Each test gets a fresh fixture and so a fresh Dialog with a newly created window, while the
// application and the templates are shared by the suite. Dialog is destroyed with its fixture,
// before the suite unregisters the templates.
class WinkitDialogTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The application must exist before any widget is made; this call reuses one that another
    // suite has already created.
    winkit::EnsureApplication();
    winkit::RegisterTemplate(&SampleTemplate());
    winkit::RegisterTemplate(&BlankTemplate());
  }
  static void TearDownTestSuite() {
    // Each call removes one registration, the newest of that template, so these calls must balance
    // the ones in SetUpTestSuite.
    winkit::UnregisterTemplate(&SampleTemplate());
    winkit::UnregisterTemplate(&BlankTemplate());
  }
  // A fatal failure here makes the test body be skipped, so the bodies can use the window without
  // checking for it.
  void SetUp() override { ASSERT_TRUE(Dialog.Create()); }

  template <class T>
  T* Item(int id) {
    // The cast gives null for a control of another class, so a non-null result proves the
    // control's kind as well as its presence.
    return qobject_cast<T*>(Dialog.GetDlgItemWidget(id));
  }

  CRecordingDialog Dialog;
};

TEST_F(WinkitDialogTest, CreatesWindowFromTemplate) {
  EXPECT_TRUE(Dialog.Initialised);
  EXPECT_TRUE(Dialog.IsWindowVisible());
  EXPECT_EQ(Dialog.GetWindowText(), "Sample");
  EXPECT_TRUE(QApplication::topLevelWidgets().contains(Dialog.GetWidget()));
  EXPECT_FALSE(Dialog.Create()) << "a second window for the same object";
  // With this attribute off, Qt does not count the dialog among the windows whose closing ends the
  // application.
  EXPECT_FALSE(Dialog.GetWidget()->testAttribute(Qt::WA_QuitOnClose));

  // No template is registered under this id, so Create fails and the object stays usable without a
  // window.
  CDialog unknown(4242);
  EXPECT_FALSE(unknown.Create());
  EXPECT_FALSE(unknown.HasWindow());
}

TEST_F(WinkitDialogTest, SizesFollowDialogUnits) {
  // Expected sizes are computed from the font's measured units because the metrics depend on the
  // fonts installed. A horizontal dialog unit is a quarter of the base width, a vertical one an
  // eighth of the base height.
  const CBaseUnits units = winkit::DialogBaseUnits("MS Sans Serif", 8);
  ASSERT_GT(units.Width, 0);
  ASSERT_GT(units.Height, 0);
  CRect client;
  Dialog.GetClientRect(client);
  EXPECT_EQ(client.Width(), winkit::MulDiv(160, units.Width, 4));
  EXPECT_EQ(client.Height(), winkit::MulDiv(90, units.Height, 8));

  const QRect edit = Dialog.GetDlgItemWidget(kEditRight)->geometry();
  EXPECT_EQ(edit.x(), winkit::MulDiv(10, units.Width, 4));
  EXPECT_EQ(edit.y(), winkit::MulDiv(34, units.Height, 8));
  // QRect::right() and bottom() name the last pixel inside, so 1 is added to get the exclusive
  // edge. The edges are scaled separately, not the size: with a base height of 15, 34 becomes 64
  // and 46 becomes 86, a height of 22, whereas scaling the 12 units directly would give 23.
  EXPECT_EQ(edit.right() + 1, winkit::MulDiv(58, units.Width, 4));
  EXPECT_EQ(edit.bottom() + 1, winkit::MulDiv(46, units.Height, 8));

  // Four horizontal and eight vertical units make exactly one base unit, so rounding plays no part
  // here.
  CRect mapped{4, 8, 8, 16};
  Dialog.MapDialogRect(mapped);
  EXPECT_EQ(mapped.left, units.Width);
  EXPECT_EQ(mapped.top, units.Height);
}

TEST(WinkitDialogUnitsTest, MulDivRoundsHalvesAwayFromZero) {
  // The first case is 1806 / 4 = 451.5, which rounds up to 452, and -7 / 2 = -3.5 goes to -4, not
  // -3. A zero divisor answers -1 instead of dividing.
  struct CCase {
    int A, B, C, Expected;
  } cases[] = {{301, 6, 4, 452}, {169, 13, 8, 275}, {7, 1, 2, 4}, {-7, 1, 2, -4},
               {5, 3, 4, 4},     {1, 1, 0, -1},     {0, 9, 4, 0}};
  for (const CCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.A << " * " << c.B << " / " << c.C);
    EXPECT_EQ(winkit::MulDiv(c.A, c.B, c.C), c.Expected);
  }
  // At 96 dots per inch, 8 points are 8 * 96 / 72 = 10.67 pixels, which rounds to 11.
  EXPECT_EQ(winkit::FontPixelSize(8), 11);
}

TEST_F(WinkitDialogTest, ControlsHaveTheirKindsAlignmentAndStates) {
  ASSERT_NE(Item<QLabel>(kLabelLeft), nullptr);
  EXPECT_EQ(Item<QLabel>(kLabelLeft)->text(), "Left:");
  EXPECT_TRUE(Item<QLabel>(kLabelLeft)->alignment() & Qt::AlignLeft);
  ASSERT_NE(Item<QLabel>(kLabelBox), nullptr);
  // Equality pins both the horizontal and the vertical flag here, while the bit tests on the other
  // controls leave the vertical alignment open.
  EXPECT_EQ(Item<QLabel>(kLabelBox)->alignment(), Qt::AlignRight | Qt::AlignVCenter);
  EXPECT_EQ(Item<QLabel>(kLabelBox)->frameShape(), QFrame::Box);
  EXPECT_EQ(Item<QLabel>(kLabelLeft)->frameShape(), QFrame::NoFrame);
  ASSERT_NE(Item<QLineEdit>(kEditRight), nullptr);
  EXPECT_TRUE(Item<QLineEdit>(kEditRight)->alignment() & Qt::AlignRight);
  EXPECT_EQ(Item<QLineEdit>(kEditRight)->validator(), nullptr);
  // The digits-only rule is carried by a validator, so its presence on this edit and absence on
  // the other tells the two apart.
  EXPECT_NE(Item<QLineEdit>(kEditDigits)->validator(), nullptr);
  EXPECT_TRUE(Dialog.IsDlgItemEnabled(kButton));
  EXPECT_FALSE(Dialog.IsDlgItemEnabled(kDisabledButton));
  // Without BS_DEFPUSHBUTTON a push button is no default button, nor becomes one.
  for (int id : {kButton, kDisabledButton}) {
    EXPECT_FALSE(Item<QPushButton>(id)->isDefault()) << id;
    EXPECT_FALSE(Item<QPushButton>(id)->autoDefault()) << id;
  }
  ASSERT_NE(Item<QCheckBox>(kCheck), nullptr);
  EXPECT_EQ(Dialog.IsDlgButtonChecked(kCheck), BST_UNCHECKED);
  const auto groups = Dialog.GetWidget()->findChildren<QGroupBox*>();
  ASSERT_EQ(groups.size(), 1);
  EXPECT_EQ(groups.front()->title(), "Group");
}

TEST_F(WinkitDialogTest, GroupBoxFrameRunsThroughTheMiddleOfItsTitle) {
  const auto groups = Dialog.GetWidget()->findChildren<QGroupBox*>();
  ASSERT_EQ(groups.size(), 1);
  QGroupBox* group = groups.front();
  // Grabbing renders the widget straight into an image, so the pixels can be read without a
  // visible screen.
  const QImage image = group->grab().toImage();
  const int middle = group->fontMetrics().height() / 2;
  const QRgb frame = group->palette().color(QPalette::Mid).rgb();
  // The right and bottom lines are expected one pixel inside the widget's last column and row,
  // hence 2 is subtracted and not 1.
  const int right = group->width() - 2;
  const int bottom = group->height() - 2;
  EXPECT_EQ(image.pixel(0, middle), frame) << "left edge";
  EXPECT_NE(image.pixel(0, middle - 1), frame) << "nothing above the line";
  EXPECT_EQ(image.pixel(right - 2, middle), frame) << "top line right of the title";
  EXPECT_EQ(image.pixel(right, bottom / 2), frame) << "right edge";
  EXPECT_EQ(image.pixel(right / 2, bottom), frame) << "bottom edge";
  // One average character plus a pixel from the left lies within the gap kept for the title, at
  // the height where the line would otherwise run.
  const int titleX = group->fontMetrics().averageCharWidth() + 1;
  EXPECT_NE(image.pixel(titleX, middle), frame) << "the title interrupts the line";
}

TEST_F(WinkitDialogTest, TypingNotifiesAndDigitsOnlyEditRefusesOtherKeys) {
  // The four keys arrive one by one; the letter and the minus are refused and leave the text
  // alone, so only "1" and "2" cause a change notification.
  QTest::keyClicks(Item<QLineEdit>(kEditDigits), "1a-2");
  EXPECT_EQ(Dialog.GetDlgItemText(kEditDigits), "12");
  const auto changes = std::count(Dialog.Commands.begin(), Dialog.Commands.end(),
                                  std::make_pair(int(kEditDigits), EN_CHANGE));
  EXPECT_EQ(changes, 2);
  // Text set by the program is not filtered and notifies too.
  Dialog.Commands.clear();
  EXPECT_TRUE(Dialog.SetDlgItemText(kEditDigits, "-5"));
  EXPECT_EQ(Dialog.GetDlgItemText(kEditDigits), "-5");
  EXPECT_EQ(Dialog.Commands, (std::vector<std::pair<int, int>>{{kEditDigits, EN_CHANGE}}));
}

TEST_F(WinkitDialogTest, ClicksReachBoundHandlers) {
  int presses = 0;
  // The handler holds a reference to a local variable, so this command must not be raised after
  // the test body ends.
  Dialog.BindCommand(kButton, BN_CLICKED, [&] { ++presses; });
  QTest::mouseClick(Item<QPushButton>(kButton), Qt::LeftButton);
  // Qt ignores click() on a disabled button, so neither the count nor the recorded commands grow.
  Item<QPushButton>(kDisabledButton)->click();
  EXPECT_EQ(presses, 1);
  EXPECT_EQ(Dialog.Commands, (std::vector<std::pair<int, int>>{{kButton, BN_CLICKED}}));

  Item<QCheckBox>(kCheck)->click();
  EXPECT_EQ(Dialog.IsDlgButtonChecked(kCheck), BST_CHECKED);
  EXPECT_EQ(Dialog.Commands.back(), std::make_pair(int(kCheck), BN_CLICKED));
  Dialog.Commands.clear();
  EXPECT_TRUE(Dialog.CheckDlgButton(kCheck, BST_UNCHECKED));
  EXPECT_EQ(Dialog.IsDlgButtonChecked(kCheck), BST_UNCHECKED);
  EXPECT_TRUE(Dialog.Commands.empty()) << "setting the state is no click";
}

TEST_F(WinkitDialogTest, EscapeAndCloseBoxCancelEnterIsOk) {
  // Enter in an edit raises the OK command although no button is pressed; it arrives with the same
  // code as a click.
  QTest::keyClick(Item<QLineEdit>(kEditRight), Qt::Key_Return);
  EXPECT_EQ(Dialog.Commands.back(), std::make_pair(IDOK, BN_CLICKED));
  EXPECT_FALSE(Dialog.IsWindowVisible()) << "the base OnOK hides";
  EXPECT_TRUE(Dialog.HasWindow());

  // Each way of closing hides the window, so it is shown again before the next one is tried.
  Dialog.ShowWindow(SW_SHOW);
  QTest::keyClick(Dialog.GetWidget(), Qt::Key_Escape);
  EXPECT_EQ(Dialog.Commands.back(), std::make_pair(IDCANCEL, BN_CLICKED));
  EXPECT_FALSE(Dialog.IsWindowVisible());

  Dialog.ShowWindow(SW_SHOW);
  // Closing the widget is turned into the cancel command, and the dialog decides what happens; the
  // widget itself survives.
  Dialog.GetWidget()->close();
  EXPECT_EQ(Dialog.Commands.back(), std::make_pair(IDCANCEL, BN_CLICKED));
  EXPECT_FALSE(Dialog.IsWindowVisible());
  EXPECT_TRUE(Dialog.HasWindow()) << "the base cancel only hides";

  // Enter on a focused button presses it instead.
  Dialog.ShowWindow(SW_SHOW);
  Dialog.Commands.clear();
  Item<QPushButton>(kButton)->setFocus();
  QTest::keyClick(Item<QPushButton>(kButton), Qt::Key_Return);
  EXPECT_EQ(Dialog.Commands, (std::vector<std::pair<int, int>>{{kButton, BN_CLICKED}}));
  EXPECT_FALSE(Item<QPushButton>(kButton)->isDefault());
}

TEST_F(WinkitDialogTest, ShowWindowRestoresFromMinimised) {
  Dialog.ShowWindow(SW_MINIMIZE);
  EXPECT_TRUE(Dialog.IsIconic());
  // The result is whether the window was visible before the call, not whether the call succeeded.
  // A minimised window counts as visible, so this is true, and showing after a hide below gives
  // false.
  EXPECT_TRUE(Dialog.ShowWindow(SW_SHOWNORMAL));
  EXPECT_FALSE(Dialog.IsIconic());
  EXPECT_TRUE(Dialog.IsWindowVisible());
  EXPECT_TRUE(Dialog.ShowWindow(SW_HIDE));
  EXPECT_FALSE(Dialog.ShowWindow(SW_SHOW));
}

TEST_F(WinkitDialogTest, ReadsIntegersLikeThePlatform) {
  // Text that cannot be read as a whole yields 0 with Translated false: a fraction, trailing
  // letters, a minus when unsigned, or a value past the int range. 2147483647 is accepted and
  // 2147483648 is not. The lowest int is written as -2147483647 - 1 because 2147483648 does not
  // fit an int literal.
  struct CCase {
    const char* Text;
    bool Signed;
    bool Translated;
    int Value;
  } cases[] = {{"42", true, true, 42},         {" 7 ", true, true, 7},
               {"-3", true, true, -3},         {"-3", false, false, 0},
               {"", true, false, 0},           {"1.5", true, false, 0},
               {"12x", true, false, 0},        {"2147483647", true, true, 2147483647},
               {"2147483648", true, false, 0}, {"-2147483648", true, true, -2147483647 - 1},
               {"99999999999", true, false, 0}};
  for (const CCase& c : cases) {
    SCOPED_TRACE(c.Text);
    Dialog.SetDlgItemText(kEditRight, c.Text);
    // Starting from the opposite of the expected flag proves that the call writes it in every
    // case.
    bool translated = !c.Translated;
    EXPECT_EQ(Dialog.GetDlgItemInt(kEditRight, &translated, c.Signed), c.Value);
    EXPECT_EQ(translated, c.Translated);
  }
  bool translated = true;
  EXPECT_EQ(Dialog.GetDlgItemInt(999, &translated), 0);
  EXPECT_FALSE(translated);
  Dialog.SetDlgItemInt(kLabelBox, -12);
  EXPECT_EQ(Dialog.GetDlgItemText(kLabelBox), "-12");
}

TEST_F(WinkitDialogTest, TextsOfEveryKindAndBoundedCopies) {
  EXPECT_TRUE(Dialog.SetDlgItemText(kLabelBox, "0.500"));
  EXPECT_TRUE(Dialog.SetDlgItemText(kButton, "Pressed"));
  EXPECT_FALSE(Dialog.SetDlgItemText(999, "x"));
  EXPECT_EQ(Dialog.GetDlgItemText(kLabelBox), "0.500");
  EXPECT_EQ(Dialog.GetDlgItemText(kButton), "Pressed");
  EXPECT_EQ(Dialog.GetDlgItemText(999), "");
  // Four bytes hold three characters and the terminator, so "0.500" is cut to "0.5" and the
  // returned length of 3 leaves the terminator out.
  char buffer[4];
  EXPECT_EQ(Dialog.GetDlgItemText(kLabelBox, buffer, sizeof buffer), 3);
  EXPECT_STREQ(buffer, "0.5");
  EXPECT_EQ(Dialog.GetDlgItemText(kLabelBox, buffer, 0), 0);
  EXPECT_TRUE(Dialog.EnableDlgItem(kDisabledButton, true));
  EXPECT_TRUE(Dialog.IsDlgItemEnabled(kDisabledButton));
  // False does not mean failure here: the control was enabled before the call and is disabled
  // after it.
  EXPECT_FALSE(Dialog.EnableDlgItem(kDisabledButton, false));
  EXPECT_FALSE(Dialog.IsDlgItemEnabled(kDisabledButton));
}

TEST_F(WinkitDialogTest, SetWindowPosSizesTheOuterRectangle) {
  CRect outer;
  CRect client;
  Dialog.GetWindowRect(outer);
  Dialog.GetClientRect(client);
  // The frame's share is measured, not assumed, because it depends on the platform. Adding it to
  // 300 by 200 makes the client area come out at exactly that size.
  const int extraWidth = outer.Width() - client.Width();
  const int extraHeight = outer.Height() - client.Height();
  ASSERT_TRUE(Dialog.SetWindowPos(nullptr, 0, 0, 300 + extraWidth, 200 + extraHeight,
                                  SWP_NOMOVE | SWP_NOZORDER));
  Dialog.GetClientRect(client);
  EXPECT_EQ(client.Width(), 300);
  EXPECT_EQ(client.Height(), 200);
  CRect after;
  Dialog.GetWindowRect(after);
  // SWP_NOMOVE makes the call ignore its zero position, so the top left corner must stay where it
  // was.
  EXPECT_EQ(after.left, outer.left);
  EXPECT_EQ(after.top, outer.top);
}

TEST(WinkitPaintTest, FillsRectanglesAndSavesPng) {
  // This test does not use the fixture, so it makes sure of the application and registers and
  // unregisters the template itself.
  winkit::EnsureApplication();
  winkit::RegisterTemplate(&BlankTemplate());
  CPaintingDialog dialog;
  ASSERT_TRUE(dialog.Create());
  EXPECT_FALSE(dialog.IsWindowVisible()) << "the template is not visible";
  dialog.ShowWindow(SW_SHOW);
  {
    // Outside a paint event the drawing context is inactive, and filling through it must be
    // harmless.
    CPaintDC outside(&dialog);
    EXPECT_FALSE(outside.IsPainting());
    outside.FillSolidRect(0, 0, 5, 5, RGB(1, 2, 3));
  }
  const QImage image = dialog.GetWidget()->grab().toImage();
  // Qt may paint more than once, on showing and on grabbing, so only a minimum is checked.
  EXPECT_GE(dialog.Paints, 1);
  EXPECT_EQ(image.pixelColor(5, 5), QColor(255, 0, 0));
  EXPECT_EQ(image.pixelColor(15, 5), QColor(0, 255, 125));
  EXPECT_EQ(image.pixelColor(19, 19), QColor(0, 0, 255));

  const std::string path = std::string(TRIVANE_BUILD_DIR) + "/winkit-paint-test.png";
  // An image left by an earlier run would hide a failed save; removing a file that does not exist
  // is no error.
  std::filesystem::remove(path);
  ASSERT_TRUE(dialog.SaveImage(path));
  QImage saved(QString::fromStdString(path));
  CRect client;
  dialog.GetClientRect(client);
  EXPECT_EQ(saved.width(), client.Width());
  EXPECT_EQ(saved.height(), client.Height());
  dialog.DestroyWindow();
  winkit::UnregisterTemplate(&BlankTemplate());
}

}  // namespace
