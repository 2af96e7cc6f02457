// The control panel with real widgets: what a new panel shows, editing and
// applying the parameters, the population commands, kill and ping, closing.
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QWidget>
#include <cstring>
#include <vector>

#include "DialogUnits.h"
#include "GenomeMapDlg.h"
#include "PanelFixture.h"
#include "PanelResources.h"
#include "PanelSeam.h"

namespace {

// The edits whose change notifications enable Apply and Reset.
constexpr int kEdits[] = {IDC_CROSSOVER,   IDC_CROSSOVER_MUTATION, IDC_MUTATION,
                          IDC_INDIVIDUALS, IDC_MAX_LIFETIME,       IDC_RUNS,
                          IDC_MAX_RUNTIME};

using GeneticControlPanelTest = PanelFixture;

TEST_F(GeneticControlPanelTest, NewPanelShowsTheRobotsState) {
  EXPECT_EQ(Panel->GetWindowText(), "Genetic Algorithm Control Panel");
  EXPECT_TRUE(Panel->IsWindowVisible());
  EXPECT_TRUE(QApplication::topLevelWidgets().contains(Panel->GetWidget()));
  // Zero-based counters appear as 1, and the rates with three decimals, so a stored 0.02 reads
  // "0.020".
  const struct {
    int Id;
    const char* Text;
  } expected[] = {{IDC_GENERATION, "1"},
                  {IDC_INDIVIDUAL, "1"},
                  {IDC_RUN, "1"},
                  {IDC_AVERAGE, "0.000"},
                  {IDC_SDEV, "0.000"},
                  {IDC_MAXIMUM, "0.000"},
                  {IDC_HALF_AVERAGE, "0.000"},
                  {IDC_HALF_SDEV, "0.000"},
                  {IDC_CROSSOVER, "0.500"},
                  {IDC_CROSSOVER_MUTATION, "0.002"},
                  {IDC_MUTATION, "0.020"},
                  {IDC_INDIVIDUALS, "4"},
                  {IDC_RUNS, "1"},
                  {IDC_MAX_RUNTIME, "1500"},
                  {IDC_MAX_LIFETIME, "3"},
                  {IDC_APPLY, "Apply"},
                  {IDC_RESET, "Reset"}};
  for (const auto& e : expected) {
    SCOPED_TRACE(e.Id);
    EXPECT_EQ(Panel->GetDlgItemText(e.Id), e.Text);
  }
  // Filling the edits while the dialog opens sends change notifications that enable both buttons,
  // so this also shows that ShowParameters disables them last.
  EXPECT_FALSE(Panel->IsDlgItemEnabled(IDC_APPLY));
  EXPECT_FALSE(Panel->IsDlgItemEnabled(IDC_RESET));
  EXPECT_EQ(Panel->IsDlgButtonChecked(IDC_PING), BST_CHECKED);
  EXPECT_EQ(Panel->GetDlgItemText(IDC_KILL), "Kill Current Individual !");

  // A horizontal dialog unit is a quarter of the font's base width, a vertical one an eighth of
  // its base height; 301 and 169 are the template's size.
  const CBaseUnits units = winkit::DialogBaseUnits("MS Sans Serif", 8);
  CRect client;
  Panel->GetClientRect(client);
  EXPECT_EQ(client.Width(), winkit::MulDiv(301, units.Width, 4));
  EXPECT_EQ(client.Height(), winkit::MulDiv(169, units.Height, 8));
  ASSERT_TRUE(Panel->SaveImage(PictureDir() + "/control-panel.png"));
}

// Every text is shown whole, and no control overlaps another or crosses the
// frame of a group box: the fonts at hand are wider than the layout's own.
TEST_F(GeneticControlPanelTest, EveryTextFitsAndNothingOverlaps) {
  // Edits are entered with an empty text, because their content may scroll and needn't fit. Group
  // marks the boxes that are meant to surround other controls.
  struct CShownControl {
    QWidget* Widget;
    QString Text;
    bool Group;
  };
  std::vector<CShownControl> controls;
  for (QWidget* w : Panel->GetWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (auto* group = qobject_cast<QGroupBox*>(w)) {
      controls.push_back({w, group->title(), true});
    } else if (auto* label = qobject_cast<QLabel*>(w)) {
      controls.push_back({w, label->text(), false});
    } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
      controls.push_back({w, button->text(), false});
    } else if (qobject_cast<QLineEdit*>(w) != nullptr) {
      controls.push_back({w, QString(), false});
    }
  }
  // Equal counts prove that no child widget fell through the casts above and escaped the checks
  // below.
  ASSERT_EQ(controls.size(), static_cast<std::size_t>(ControlPanelTemplate().ControlCount));
  const QRect client = Panel->GetWidget()->rect();
  for (const CShownControl& c : controls) {
    SCOPED_TRACE(c.Text.toStdString());
    const QRect g = c.Widget->geometry();
    EXPECT_TRUE(client.contains(g));
    // The width left for the text. For a check box, the size hint less the text's own width is
    // what the box and its spacing take up; a push button gives up two pixels for its border; the
    // rest have their full width.
    const int room = qobject_cast<QCheckBox*>(c.Widget) != nullptr
                         ? g.width() - (c.Widget->sizeHint().width() -
                                        c.Widget->fontMetrics().horizontalAdvance(c.Text))
                     : qobject_cast<QPushButton*>(c.Widget) != nullptr ? g.width() - 2
                                                                       : g.width();
    EXPECT_LE(c.Widget->fontMetrics().horizontalAdvance(c.Text), room) << "text clipped";
    // Two group boxes aren't compared with each other; a box is looked at below when another
    // control meets it.
    if (c.Group) continue;
    for (const CShownControl& other : controls) {
      if (other.Widget == c.Widget || !other.Widget->geometry().intersects(g)) continue;
      SCOPED_TRACE(other.Text.toStdString());
      if (other.Group) {
        const QRect frame = other.Widget->geometry();
        EXPECT_TRUE(frame.contains(g)) << "crosses a group box's frame";
        // The frame's top line runs through the middle of the title, half a text height below the
        // widget's top edge, so a control inside has to start lower than that.
        EXPECT_GT(g.top(), frame.top() + other.Widget->fontMetrics().height() / 2)
            << "below the frame's top line";
      } else {
        ADD_FAILURE() << "overlaps another control";
      }
    }
  }
}

// Minimising first makes the effect visible: the second call has to restore the existing window
// rather than create another or leave it as it is.
TEST_F(GeneticControlPanelTest, ShowPanelAgainShowsTheSameWindow) {
  Panel->ShowWindow(SW_MINIMIZE);
  ShowControlPanel(*Robot);
  EXPECT_EQ(Robot->ControlPanel, Panel);
  EXPECT_FALSE(Panel->IsIconic());
  EXPECT_TRUE(Panel->IsWindowVisible());
}

// Nothing is checked while typing: 7 is too large for a rate, yet no message appears, because
// validation waits for Apply. Reset then brings back the stored value and disables both buttons,
// so every edit starts from the same state.
TEST_F(GeneticControlPanelTest, TypingEnablesApplyAndResetResetRestores) {
  for (int id : kEdits) {
    SCOPED_TRACE(id);
    const std::string shown = Panel->GetDlgItemText(id);
    Type(id, "7");
    EXPECT_EQ(Panel->GetDlgItemText(id), "7");
    EXPECT_TRUE(Panel->IsDlgItemEnabled(IDC_APPLY));
    EXPECT_TRUE(Panel->IsDlgItemEnabled(IDC_RESET));
    Click(IDC_RESET);
    EXPECT_EQ(Panel->GetDlgItemText(id), shown);
    EXPECT_FALSE(Panel->IsDlgItemEnabled(IDC_APPLY));
    EXPECT_FALSE(Panel->IsDlgItemEnabled(IDC_RESET));
  }
  EXPECT_EQ(Population().CrossoverRate, 0.5);
  EXPECT_TRUE(Prompts.Shown.empty());
}

// The minus sign and the x are dropped one by one as they are typed, which leaves "25". The rate
// edit keeps them all, and it is for Apply to judge the result.
TEST_F(GeneticControlPanelTest, DigitsOnlyEditsRefuseTypedSigns) {
  Type(IDC_RUNS, "-2x5");
  EXPECT_EQ(Panel->GetDlgItemText(IDC_RUNS), "25");
  Type(IDC_CROSSOVER, "-0.5x");
  EXPECT_EQ(Panel->GetDlgItemText(IDC_CROSSOVER), "-0.5x");
}

// One click on Apply: what the edits hold, which message is expected and what the population holds
// afterwards. Texts follows the order in which OnApply reads the edits, so the first bad one
// decides the message.
struct CApplyCase {
  const char* Name;
  const char*
      Texts[7];  // crossover, crossover/mutation, mutation, individuals, runs, runtime, lifetime
  const char* Message;  // null when all are valid
  double Rates[3];
  int Counts[4];  // Individuals, Runs, MaxRuntime, MaxAge
};

// Each case starts from rates 0.5, 0.002 and 0.02 and counts 4, 1, 1500 and 3; where an expected
// number equals its starting value although the text differs, that edit was refused or never
// reached. In the second case 0.3 and 0.001 are stored, 2 is refused, and the nines are not read.
// Rates are read up to the first character that doesn't fit, so "0.5x" counts as 0.5 and "abc" as
// 0.
const CApplyCase kApplyCases[] = {
    {"crossover too large",
     {"1.5", "0.002", "0.1", "4", "1", "1500", "3"},
     "CrossoverRate is invalid!",
     {0.5, 0.002, 0.02},
     {4, 1, 1500, 3}},
    {"mutation too large after two stored",
     {"0.3", "0.001", "2", "9", "9", "9", "9"},
     "MutationsRate is invalid!",
     {0.3, 0.001, 0.02},
     {4, 1, 1500, 3}},
    {"crossover/mutation negative",
     {"0.3", "-0.1", "0.5", "4", "1", "1500", "3"},
     "CrossoverMutationsRate is invalid!",
     {0.3, 0.002, 0.02},
     {4, 1, 1500, 3}},
    {"bounds included",
     {"0", "1", "0.5x", "5", "2", "100", "7"},
     nullptr,
     {0.0, 1.0, 0.5},
     {5, 2, 100, 7}},
    {"garbled rate reads as zero",
     {"abc", "", "0.25", "4", "1", "1500", "3"},
     nullptr,
     {0.0, 0.0, 0.25},
     {4, 1, 1500, 3}},
    {"hexadecimal, infinity and NaN read as zero",
     {"0x0.8", "inf", "nan", "4", "1", "1500", "3"},
     nullptr,
     {0.0, 0.0, 0.0},
     {4, 1, 1500, 3}},
    {"no individuals",
     {"0.4", "0.003", "0.03", "0", "1", "1500", "3"},
     "Number of Individuals is invalid!",
     {0.4, 0.003, 0.03},
     {4, 1, 1500, 3}},
    {"runs and runtime zero: only runs reported",
     {"0.5", "0.002", "0.02", "6", "0", "0", "3"},
     "Number of Runs is invalid!",
     {0.5, 0.002, 0.02},
     {6, 1, 1500, 3}},
    {"runtime negative",
     {"0.5", "0.002", "0.02", "4", "2", "-5", "3"},
     "Max Runtime is invalid!",
     {0.5, 0.002, 0.02},
     {4, 2, 1500, 3}},
    {"lifetime not a whole number",
     {"0.5", "0.002", "0.02", "4", "2", "20", "1.5"},
     "Max Age is invalid!",
     {0.5, 0.002, 0.02},
     {4, 2, 20, 3}},
};

TEST_F(GeneticControlPanelTest, ApplyChecksAndStoresInOrder) {
  for (const CApplyCase& c : kApplyCases) {
    SCOPED_TRACE(c.Name);
    CPopulation& p = Population();
    // Set afresh for every case, since an earlier one may have stored some of its values before it
    // failed.
    p.CrossoverRate = 0.5;
    p.CrossoverMutationsRate = 0.002;
    p.MutationsRate = 0.02;
    p.Individuals = 4;
    p.Runs = 1;
    p.MaxRuntime = 1500;
    p.MaxAge = 3;
    // Leaves both buttons disabled; setting the texts below enables Apply again through the change
    // notifications, without which the click would have no effect.
    Panel->ShowParameters();
    Prompts.Shown.clear();
    const int ids[7] = {IDC_CROSSOVER, IDC_CROSSOVER_MUTATION, IDC_MUTATION,    IDC_INDIVIDUALS,
                        IDC_RUNS,      IDC_MAX_RUNTIME,        IDC_MAX_LIFETIME};
    // Set as text, as pasting does: the digits-only edits take a sign too.
    for (int i = 0; i < 7; ++i) Panel->SetDlgItemText(ids[i], c.Texts[i]);
    Click(IDC_APPLY);

    // At most one message, even when several edits are invalid.
    const std::vector<std::string> expected =
        c.Message != nullptr ? std::vector<std::string>{c.Message} : std::vector<std::string>{};
    EXPECT_EQ(Prompts.Messages(), expected);
    if (!Prompts.Shown.empty()) {
      EXPECT_EQ(Prompts.Shown[0].Owner, Panel);
      EXPECT_EQ(Prompts.Shown[0].Caption, "");
      EXPECT_EQ(Prompts.Shown[0].Type, MB_OK);
    }
    EXPECT_EQ(p.CrossoverRate, c.Rates[0]);
    EXPECT_EQ(p.CrossoverMutationsRate, c.Rates[1]);
    EXPECT_EQ(p.MutationsRate, c.Rates[2]);
    EXPECT_EQ(p.Individuals, c.Counts[0]);
    EXPECT_EQ(p.Runs, c.Counts[1]);
    EXPECT_EQ(p.MaxRuntime, c.Counts[2]);
    EXPECT_EQ(p.MaxAge, c.Counts[3]);
    // After a refusal both buttons stay enabled so that the user can correct the edit or go back;
    // after success nothing is left to apply.
    EXPECT_EQ(Panel->IsDlgItemEnabled(IDC_APPLY), c.Message != nullptr);
    EXPECT_EQ(Panel->IsDlgItemEnabled(IDC_RESET), c.Message != nullptr);
    EXPECT_EQ(Panel->GetDlgItemText(IDC_CROSSOVER), c.Texts[0]) << "edits keep what was typed";
  }
}

// In a Qt dialog, push buttons are auto-default unless told otherwise, and Enter would then press
// one of them. The nine are the push buttons of the template; the check box isn't among them.
TEST_F(GeneticControlPanelTest, NoButtonIsADefaultButton) {
  const auto expectNoDefault = [this] {
    const QList<QPushButton*> buttons = Panel->GetWidget()->findChildren<QPushButton*>();
    ASSERT_EQ(buttons.size(), 9);
    for (const QPushButton* button : buttons) {
      SCOPED_TRACE(button->text().toStdString());
      EXPECT_FALSE(button->isDefault());
      EXPECT_FALSE(button->autoDefault());
    }
  };
  expectNoDefault();
  // Checked again with Apply enabled and pending events handled, as Qt can change the default
  // button while a dialog is in use.
  Type(IDC_CROSSOVER, "0.9");
  ASSERT_TRUE(Panel->IsDlgItemEnabled(IDC_APPLY));
  Pump();
  expectNoDefault();
}

// Enter reaches the empty OnOK, so the panel stays open and the typed 0.9 is not applied: the
// stored rate is still 0.5.
TEST_F(GeneticControlPanelTest, EnterDoesNothing) {
  Type(IDC_CROSSOVER, "0.9");
  QTest::keyClick(Panel->GetDlgItemWidget(IDC_CROSSOVER), Qt::Key_Return);
  EXPECT_EQ(Robot->ControlPanel, Panel);
  EXPECT_TRUE(Panel->IsWindowVisible());
  EXPECT_EQ(Population().CrossoverRate, 0.5);
  EXPECT_TRUE(Prompts.Shown.empty());
}

// The button raises a flag and the next Step consumes it. With one run per individual, ending that
// run moves Current from 0 to 1, shown as 2, and the new individual is at its first run.
TEST_F(GeneticControlPanelTest, KillEndsTheRunAtTheNextTick) {
  Robot->Step(100);
  EXPECT_EQ(Population().Current, 0);
  Click(IDC_KILL);
  EXPECT_TRUE(Robot->KillRequested);
  Robot->Step(100);
  EXPECT_FALSE(Robot->KillRequested);
  EXPECT_EQ(Population().Current, 1);
  EXPECT_EQ(Panel->GetDlgItemText(IDC_INDIVIDUAL), "2") << "progress follows the run's end";
  EXPECT_EQ(Panel->GetDlgItemText(IDC_RUN), "1");
}

TEST_F(GeneticControlPanelTest, PingFollowsTheCheckBox) {
  Click(IDC_PING);
  EXPECT_EQ(Panel->IsDlgButtonChecked(IDC_PING), BST_UNCHECKED);
  EXPECT_FALSE(Robot->PingOnGeneration);
  Click(IDC_PING);
  EXPECT_TRUE(Robot->PingOnGeneration);

  // A new panel shows the flag as it is.
  Robot->PingOnGeneration = false;
  // Close deletes the panel, so Panel must not be used from here on; the new one is reached
  // through the robot.
  Panel->Close();
  ShowControlPanel(*Robot);
  ASSERT_NE(Robot->ControlPanel, nullptr);
  EXPECT_EQ(Robot->ControlPanel->IsDlgButtonChecked(IDC_PING), BST_UNCHECKED);
}

TEST_F(GeneticControlPanelTest, GenerationEndUpdatesStatisticsAndBeeps) {
  // Step clears the flag, so it is raised again before each call. Every pass cuts a run short
  // until all individuals have had theirs and the generation ends, without waiting for full run
  // times.
  while (Population().Generation == 0) {
    Robot->KillRequested = true;
    Robot->Step(100);
  }
  EXPECT_EQ(Panel->GetDlgItemText(IDC_GENERATION), "2");
  char text[64];
  std::snprintf(text, sizeof text, "%.3f", Population().Max);
  EXPECT_EQ(Panel->GetDlgItemText(IDC_MAXIMUM), text);
  // One beep for the one generation completed, and none for the single runs.
  EXPECT_EQ(Prompts.BeepCount(), 1);
}

// Copies the bytes out, so the result keeps its values when the genome changes later.
std::vector<unsigned char> Bytes(CWeightGenome& genome) {
  return {genome.Data, genome.Data + genome.GetSizeInBytes()};
}

TEST_F(GeneticControlPanelTest, ResetAllAndMutateAll) {
  CPopulation& p = Population();
  std::vector<std::vector<unsigned char>> before;
  for (int m = 0; m < p.Count; ++m) {
    auto* member = Robot->Population.RobotMember(m);
    // Values that a reset has to change, so that leftovers would be noticed.
    member->Fitness = 5.0;
    member->RunsDone = 2;
    member->Age = 1;
    before.push_back(Bytes(GenomeOf(m)));
  }
  Click(IDC_MUTATE_ALL);
  int mutated = 0;
  for (int m = 0; m < p.Count; ++m) {
    auto* member = Robot->Population.RobotMember(m);
    EXPECT_EQ(member->Fitness, -1e10);
    EXPECT_EQ(member->RunsDone, 0);
    EXPECT_EQ(member->Age, 0);
    mutated += Bytes(GenomeOf(m)) != before[m] ? 1 : 0;
    // Taken again, with a new fitness, so that the second command is judged by its own effect and
    // not by that of the first.
    before[m] = Bytes(GenomeOf(m));
    member->Fitness = 3.0;
  }
  // Mutation is random and may leave a genome as it was, so more than half of the members have to
  // differ, not all of them: at least 3 of 4.
  EXPECT_GT(mutated, p.Count / 2) << "rate 0.01 flips about 6 of 1312 bits per genome";

  Click(IDC_RESET_ALL);
  for (int m = 0; m < p.Count; ++m) {
    SCOPED_TRACE(m);
    EXPECT_EQ(Robot->Population.RobotMember(m)->Fitness, -1e10);
    EXPECT_NE(Bytes(GenomeOf(m)), before[m]) << "new random genes";
    // The top byte of a freshly drawn gene is 0x00 or 0x80, which puts it between -1 and 1.
    for (int i = 0; i < GenomeOf(m).GeneCount; ++i) {
      EXPECT_TRUE(GenomeOf(m).Data[4 * i] == 0x00 || GenomeOf(m).Data[4 * i] == 0x80);
    }
  }
}

TEST_F(GeneticControlPanelTest, ClosingByUserClosesMapAndClearsTheRobotsPointer) {
  Click(IDC_SHOW_INDIVIDUALS);
  ASSERT_NE(Panel->GenomeMap, nullptr);
  // A QPointer turns null when its widget is destroyed, so it can be tested safely after the map
  // object itself is gone.
  QPointer<QWidget> mapWidget = Panel->GenomeMap->GetWidget();
  QTest::keyClick(Panel->GetWidget(), Qt::Key_Escape);
  EXPECT_EQ(Robot->ControlPanel, nullptr);
  // Lets deletions that Qt has postponed take place before the widgets are looked for.
  Pump();
  EXPECT_TRUE(mapWidget.isNull());
  for (QWidget* w : QApplication::topLevelWidgets()) {
    EXPECT_NE(w->windowTitle(), "Data");
    EXPECT_NE(w->windowTitle(), "Genetic Algorithm Control Panel");
  }
  ShowControlPanel(*Robot);
  ASSERT_NE(Robot->ControlPanel, nullptr);
  // The new panel starts without a map; the old one's was closed along with it.
  EXPECT_EQ(Robot->ControlPanel->GenomeMap, nullptr);
  // The close box does the same.
  Robot->ControlPanel->GetWidget()->close();
  EXPECT_EQ(Robot->ControlPanel, nullptr);
}

TEST_F(GeneticControlPanelTest, ReleasingTheRobotClosesBoth) {
  Click(IDC_SHOW_INDIVIDUALS);
  // Releasing the robot has to close the panel, and the panel's Close takes the map with it, so
  // neither window can outlive the population it shows.
  Robot->Release();
  // The released robot must not be touched again, so the fixture's pointer is cleared.
  Robot = nullptr;
  Pump();
  for (QWidget* w : QApplication::topLevelWidgets()) {
    EXPECT_NE(w->windowTitle(), "Data");
    EXPECT_NE(w->windowTitle(), "Genetic Algorithm Control Panel");
  }
}

}  // namespace
