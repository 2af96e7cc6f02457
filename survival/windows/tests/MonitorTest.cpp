// The survival monitor with real widgets: its template, the 79 texts after a
// tick, the "-" of an input that saw nothing, and closing that only hides.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QWidget>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <set>

#include "Application.h"
#include "DialogUnits.h"
#include "MonitorResources.h"
#include "MonitorSeam.h"
#include "SurvivalDlg.h"
#include "SurvivalPlugin.h"

namespace {

// Formats a number the way the monitor does, with five decimals, so that texts can be compared
// exactly.
std::string Real(double value) {
  char text[512];
  std::snprintf(text, sizeof text, "%.5f", value);
  return text;
}

// Gives each test a plug-in with its monitor already open. Tests change the records, run Tick and
// compare the fields with texts worked out from the plug-in's state.
class SurvivalMonitorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The application must exist before ShowPanel creates the first widget.
    ASSERT_NE(winkit::EnsureApplication(), nullptr);
    for (SensorRecord& s : Sensors) s.distance = 0.5;
    Plugin = new CSurvivalPlugin(Clock);
    // The records are lent before ShowPanel, which makes no monitor without them.
    Plugin->SetSensors(Sensors, 8);
    Plugin->SetBody(&Body);
    Plugin->ShowPanel();
    Monitor = Plugin->Monitor;
    ASSERT_NE(Monitor, nullptr);
  }
  void TearDown() override {
    // Deleting the plug-in also destroys its monitor. GoogleTest runs TearDown even when an
    // assertion in SetUp failed, and deleting a null Plugin is harmless.
    delete Plugin;
    winkit::FlushDestroyedWindows();
  }
  // The host's part of a tick: Step, then the outputs added to the pose.
  void Tick() {
    Plugin->Step(100);
    // Copied between Step and the additions below, because the monitor is refreshed inside Step
    // and shows the pose from before this tick's move.
    BodyAtRefresh = Body;
    Body.x += Plugin->GetMoveX();
    Body.y += Plugin->GetMoveY();
    Body.z += Plugin->GetMoveZ();
    Body.rotX += Plugin->GetTurnX();
    Body.rotY += Plugin->GetTurnY();
    Body.rotZ += Plugin->GetTurnZ();
  }
  // Every value field with the text it should show for the plug-in's state.
  std::vector<std::pair<int, std::string>> ExpectedTexts() const {
    const CNeuralNet& net = Plugin->Network;
    std::vector<std::pair<int, std::string>> texts;
    for (int i = 1; i <= 8; ++i) {
      const double input = net.GetInput(i);
      // Input 1 is field 16004, hence the base of 16003.
      texts.push_back({16003 + i, input == 1000000.0 ? "-" : Real(input)});
    }
    texts.push_back({16014, Real(net.GetOutput(1))});
    texts.push_back({16015, Real(net.GetOutput(2))});
    // One row per output, one column per input. The ids jump after the first weight of output 1
    // and before weight 9 of both rows.
    const int weightIds[2][10] = {
        {16016, 16024, 16025, 16026, 16027, 16028, 16029, 16030, 16039, 16040},
        {16031, 16032, 16033, 16034, 16035, 16036, 16037, 16038, 16041, 16042}};
    for (int j = 1; j <= 2; ++j) {
      for (int i = 1; i <= 10; ++i)
        texts.push_back({weightIds[j - 1][i - 1], Real(net.GetWeight(i, j))});
    }
    texts.push_back({16017, Real(Plugin->BeeLineDistance)});
    texts.push_back({16019, Real(Plugin->WayCompleted)});
    texts.push_back({16020, Real(Plugin->Population.GetFitness(Plugin->CurrentIndividual))});
    texts.push_back({16021, Real(BodyAtRefresh.x)});
    texts.push_back({16062, Real(BodyAtRefresh.y)});
    texts.push_back({16063, Real(BodyAtRefresh.z)});
    texts.push_back({16018, std::to_string(Plugin->Lifetime)});
    texts.push_back({16022, std::to_string(Plugin->CurrentIndividual + 1)});
    texts.push_back({16084, std::to_string(Plugin->Generation)});
    const int fitnessIds[20] = {16023, 16043, 16044, 16045, 16046, 16047, 16048,
                                16049, 16050, 16051, 16052, 16053, 16054, 16055,
                                16056, 16057, 16058, 16059, 16060, 16061};
    for (int n = 0; n < 20; ++n) {
      texts.push_back({fitnessIds[n], Real(Plugin->Population.GetFitness(n))});
      texts.push_back({16064 + n, std::to_string(Plugin->Population.GetRank(n))});
    }
    return texts;
  }
  void ExpectShown() const {
    const auto texts = ExpectedTexts();
    // 8 inputs, 2 outputs, 20 weights, 9 single values and 40 fitness and rank fields make 79.
    ASSERT_EQ(texts.size(), 79u);
    for (const auto& [id, text] : texts)
      EXPECT_EQ(Monitor->GetDlgItemText(id), text) << "field " << id;
  }

  CFixedClock Clock{12345};
  // The plug-in reads these records in place: a test changes a distance here and the next Step
  // sees it. They must outlive the plug-in, which TearDown deletes first.
  SensorRecord Sensors[8] = {};
  BodyRecord Body = {};
  CSurvivalPlugin* Plugin = nullptr;
  // Owned through the plug-in, so the fixture never deletes it.
  CSurvivalDlg* Monitor = nullptr;
  // The pose the monitor last read: during Step, before the host moves the body.
  BodyRecord BodyAtRefresh = {};
};

TEST(SurvivalMonitorTemplateTest, HoldsTheControlsOfTheLayout) {
  const CDialogTemplate& t = SurvivalMonitorTemplate();
  EXPECT_EQ(t.Id, 16000);
  EXPECT_STREQ(t.Caption, "Khepera Surviving");
  EXPECT_EQ(t.Cx, 560);
  EXPECT_EQ(t.Cy, 242);
  EXPECT_STREQ(t.FontName, "MS Sans Serif");
  EXPECT_EQ(t.FontPoints, 8);
  // The template leaves the window hidden when created; showing it is left to ShowPanel.
  EXPECT_EQ(t.Style & WS_VISIBLE, 0u);
  ASSERT_EQ(t.ControlCount, 110);
  std::set<int> ids;
  int labels = 0;
  for (int i = 0; i < t.ControlCount; ++i) {
    const CControlTemplate& c = t.Controls[i];
    EXPECT_EQ(c.Kind, EControlKind::Static);
    if (c.Id == IDC_STATIC) {
      ++labels;
      EXPECT_EQ(c.Style, SS_CENTER | SS_CENTERIMAGE);
      // Labels all share IDC_STATIC and vary in size, so the checks for unique ids and equal sizes
      // apply to value fields only.
      continue;
    }
    // The insertion fails when an id is already in the set, which exposes two fields with the same
    // id.
    EXPECT_TRUE(ids.insert(c.Id).second) << c.Id;
    EXPECT_EQ(c.Style, SS_RIGHT | SS_CENTERIMAGE | WS_BORDER);
    EXPECT_EQ(c.Cx, 46);
    EXPECT_EQ(c.Cy, 15);
    EXPECT_STREQ(c.Text, "");
  }
  EXPECT_EQ(labels, 31);
  EXPECT_EQ(ids.size(), 79u);
  // The ids from 16004 to 16084 span 81 numbers for 79 fields; 16012 and 16013 are not used.
  EXPECT_EQ(*ids.begin(), 16004);
  EXPECT_EQ(*ids.rbegin(), 16084);

  // Samples of label places, with both kinds of number label: "2", "12" and "17" sit at 172, one
  // unit below their row, while "7" stays at 171.
  const struct {
    const char* Text;
    int X, Y, Cx, Cy;
  } places[] = {{"actual individual:", 4, 4, 92, 15},
                {"generation", 142, 4, 92, 15},
                {"weights", 4, 49, 46, 30},
                {"all individuals fitness and rank:", 4, 141, 138, 15},
                {"2", 4, 172, 46, 15},
                {"7", 142, 171, 46, 15},
                {"12", 280, 172, 46, 15},
                {"17", 418, 172, 46, 15},
                {"20", 418, 216, 46, 15},
                {"way compl.", 188, 95, 46, 15}};
  for (const auto& p : places) {
    SCOPED_TRACE(p.Text);
    bool found = false;
    for (int i = 0; i < t.ControlCount; ++i) {
      const CControlTemplate& c = t.Controls[i];
      // Labels have no id of their own and are found by text, so each text listed above must occur
      // only once in the template.
      if (c.Id != IDC_STATIC || std::string(c.Text) != p.Text) continue;
      found = true;
      EXPECT_EQ(c.X, p.X);
      EXPECT_EQ(c.Y, p.Y);
      EXPECT_EQ(c.Cx, p.Cx);
      EXPECT_EQ(c.Cy, p.Cy);
    }
    // Without this a misspelt or missing label would pass, as none of the checks in the loop would
    // run.
    EXPECT_TRUE(found);
  }
  // Value fields keep to the row even where the label is lowered. Field 16048 is the fitness of
  // individual 7: group 1, row 1, so x = 142 + 46 = 188 and y = 171.
  const struct {
    int Id, X, Y;
  } fields[] = {{16022, 96, 4},   {16084, 234, 4},   {16011, 372, 34},  {16015, 510, 34},
                {16016, 50, 49},  {16030, 372, 49},  {16040, 510, 49},  {16031, 50, 63},
                {16042, 510, 63}, {16020, 326, 95},  {16063, 142, 111}, {16023, 50, 156},
                {16064, 96, 156}, {16061, 464, 216}, {16083, 510, 216}, {16048, 188, 171}};
  for (const auto& f : fields) {
    SCOPED_TRACE(f.Id);
    int matches = 0;
    for (int i = 0; i < t.ControlCount; ++i) {
      const CControlTemplate& c = t.Controls[i];
      if (c.Id == f.Id && c.X == f.X && c.Y == f.Y) ++matches;
    }
    EXPECT_EQ(matches, 1);
  }
}

TEST_F(SurvivalMonitorTest, FirstShowBeforeAnyTick) {
  EXPECT_EQ(Monitor->GetWindowText(), "Khepera Surviving");
  EXPECT_TRUE(Monitor->IsWindowVisible());
  // The sensors already read 0.5, yet the inputs show zero, because only Step carries the records
  // into the network.
  for (int id : {16004, 16011, 16014, 16015, 16016, 16042})
    EXPECT_EQ(Monitor->GetDlgItemText(id), "0.00000");
  EXPECT_EQ(Monitor->GetDlgItemText(IDC_LIFETIME), "0");
  EXPECT_EQ(Monitor->GetDlgItemText(IDC_INDIVIDUAL), "1");
  EXPECT_EQ(Monitor->GetDlgItemText(IDC_GENERATION), "1");
  // No Tick has run, but Body and BodyAtRefresh are both still zero, so the expected position is
  // right.
  ExpectShown();
  // Checks that the template's styles reach the real widget: right aligned, vertically centred and
  // framed.
  auto* field = qobject_cast<QLabel*>(Monitor->GetDlgItemWidget(IDC_FITNESS));
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->alignment(), Qt::AlignRight | Qt::AlignVCenter);
  EXPECT_EQ(field->frameShape(), QFrame::Box);

  const CBaseUnits units = winkit::DialogBaseUnits("MS Sans Serif", 8);
  CRect client;
  Monitor->GetClientRect(client);
  // Dialog units are a quarter of the base width and an eighth of the base height. With base units
  // of 8 by 16, the client area would be 1120 by 484 pixels.
  EXPECT_EQ(client.Width(), winkit::MulDiv(560, units.Width, 4));
  EXPECT_EQ(client.Height(), winkit::MulDiv(242, units.Height, 8));
}

TEST_F(SurvivalMonitorTest, EveryTickRewritesTheSeventyNineTexts) {
  // Nothing in range reads as input 1.0; a distance of ten million scales to
  // an input of exactly 1000000.0, which shows as a dash.
  Sensors[3].distance = kNoObstacle;
  Sensors[5].distance = 10000000.0;
  for (int tick = 0; tick < 3; ++tick) Tick();
  // A collision sets the lifetime back to 0, so this makes sure the checks below see a trial that
  // is still running.
  ASSERT_GT(Plugin->Lifetime, 0);
  // Sensor index 3 feeds input 4, field 16007; index 5 feeds input 6, field 16009.
  EXPECT_EQ(Monitor->GetDlgItemText(16007), "1.00000");
  EXPECT_EQ(Monitor->GetDlgItemText(16009), "-");
  ExpectShown();
  const std::string pictures = std::string(TRIVANE_BUILD_DIR) + "/window-pictures";
  std::filesystem::create_directories(pictures);
  // Only the saving is checked; the content of the picture is not compared.
  ASSERT_TRUE(Monitor->SaveImage(pictures + "/survival-monitor.png"));

  // A collision resets the trial: the next individual's numbers show.
  Sensors[2].distance = 0.001;
  Tick();
  EXPECT_EQ(Monitor->GetDlgItemText(IDC_INDIVIDUAL), "2");
  EXPECT_EQ(Monitor->GetDlgItemText(IDC_LIFETIME), "0");
  ExpectShown();
}

// Values close to a million on either side, and its negative, must print as numbers, so a
// comparison with a tolerance or on the absolute value would fail here.
TEST_F(SurvivalMonitorTest, AnInputOfExactlyAMillionShowsADash) {
  const struct {
    double Input;
    const char* Text;
  } cases[] = {{1000000.0, "-"},
               {999999.99999, "999999.99999"},
               {1000000.5, "1000000.50000"},
               {0.25, "0.25000"},
               {-1000000.0, "-1000000.00000"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    Plugin->Network.SetInput(3, c.Input);
    // Refreshes directly instead of through Tick, since Step would replace the input just set with
    // one from the sensors.
    MonitorRefresh(Monitor);
    EXPECT_EQ(Monitor->GetDlgItemText(16006), c.Text);
  }
}

TEST_F(SurvivalMonitorTest, ClosingHidesAndShowPanelShowsTheSameWindow) {
  // A QPointer turns null when its widget is deleted, which lets the test tell hiding from
  // destroying.
  QPointer<QWidget> widget = Monitor->GetWidget();
  enum class EClose { Escape, CloseBox, Enter };
  // Each pass ends with the window shown again, so the next way of closing starts from a visible
  // window.
  for (EClose how : {EClose::Escape, EClose::CloseBox, EClose::Enter}) {
    SCOPED_TRACE(static_cast<int>(how));
    switch (how) {
      case EClose::Escape:
        QTest::keyClick(widget, Qt::Key_Escape);
        break;
      case EClose::CloseBox:
        widget->close();
        break;
      case EClose::Enter:
        QTest::keyClick(widget, Qt::Key_Return);
        break;
    }
    QApplication::processEvents();
    ASSERT_FALSE(widget.isNull());
    EXPECT_FALSE(widget->isVisible());
    EXPECT_EQ(Plugin->Monitor, Monitor);
    Tick();  // refreshed while hidden
    Plugin->ShowPanel();
    // ShowPanel refreshes as well, after Tick has moved the body, so the pose on screen is now the
    // current one and no longer the one Tick recorded.
    BodyAtRefresh = Body;
    EXPECT_EQ(Plugin->Monitor, Monitor);
    EXPECT_EQ(Monitor->GetWidget(), widget.data());
    EXPECT_TRUE(widget->isVisible());
    ExpectShown();
  }
}

TEST_F(SurvivalMonitorTest, AMonitorWhoseWindowWasClosedAtShutdownGetsANewOne) {
  // Takes the window away but leaves the monitor object, so the plug-in's pointer stays valid and
  // ShowPanel only has to create a new window for it.
  winkit::DestroyAllWindows();
  EXPECT_FALSE(Monitor->HasWindow());
  Tick();  // refreshing a monitor without a window does nothing
  Plugin->ShowPanel();
  BodyAtRefresh = Body;
  EXPECT_EQ(Plugin->Monitor, Monitor);
  EXPECT_TRUE(Monitor->IsWindowVisible());
  ExpectShown();
}

TEST_F(SurvivalMonitorTest, DestroyingTheMonitorClearsThePlugInsPointer) {
  // The monitor's destructor clears the plug-in's pointer. From here on the fixture's Monitor
  // member is stale, so the checks go through Plugin->Monitor and ExpectShown cannot be used.
  DestroySurvivalMonitor(Monitor);
  EXPECT_EQ(Plugin->Monitor, nullptr);
  DestroySurvivalMonitor(Monitor);  // a second time: already gone, nothing happens
  // A step without a monitor must work too, and the next ShowPanel makes a new one.
  Tick();
  Plugin->ShowPanel();
  // Compared with null only, as a new monitor may well get the address of the old one.
  EXPECT_NE(Plugin->Monitor, nullptr);
}

}  // namespace
