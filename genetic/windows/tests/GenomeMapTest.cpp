// The genome map: byte colours, the picture it paints, its size for the
// population, and opening, restoring and closing it from the panel.
#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QTest>
#include <QWidget>

#include "GenomeMapDlg.h"
#include "PanelFixture.h"
#include "PanelResources.h"

namespace {

// Byte is written signed and cast to unsigned char where it is used, so -1 stands for byte 255 and
// -128 for byte 128.
struct CColourCase {
  int Byte;
  int Red, Green, Blue;
};

// One channel moves by 5 per byte step: 25 gives green 25 * 5 = 125, and 76 gives red 255 - (76 -
// 51) * 5 = 130. The two middle bytes, 127 and -128, share a colour.
const CColourCase kColours[] = {
    {0, 255, 0, 0},      {1, 255, 5, 0},      {25, 255, 125, 0},  {51, 255, 255, 0},
    {76, 130, 255, 0},   {102, 0, 255, 0},    {127, 0, 255, 125}, {-128, 0, 255, 125},
    {-127, 0, 255, 130}, {-102, 0, 255, 255}, {-76, 0, 125, 255}, {-51, 0, 0, 255},
    {-26, 125, 0, 255},  {-1, 250, 0, 255},
};

TEST(GeneticGenomeColourTest, HueScaleOfTheBytes) {
  for (const CColourCase& c : kColours) {
    SCOPED_TRACE(c.Byte);
    const COLORREF colour = GenomeByteColour(static_cast<unsigned char>(c.Byte));
    EXPECT_EQ(GetRValue(colour), c.Red);
    EXPECT_EQ(GetGValue(colour), c.Green);
    EXPECT_EQ(GetBValue(colour), c.Blue);
  }
}

class GeneticGenomeMapTest : public PanelFixture {
 protected:
  // Returns null when the click opened no map, which the tests check before they use it. The paint
  // settles the deferred resize, so sizes measured afterwards are the final ones.
  CGenomeMapDlg* OpenMap() {
    Click(IDC_SHOW_INDIVIDUALS);
    CGenomeMapDlg* map = Panel->GenomeMap;
    if (map != nullptr) Paint(map);
    return map;
  }
  // A paint, then the deferred resize it asked for, then a paint of the new size.
  static QImage Paint(CGenomeMapDlg* map) {
    map->GetWidget()->grab();
    Pump();
    return map->GetWidget()->grab().toImage();
  }
  static CRect Client(CDialog* dialog) {
    CRect client;
    dialog->GetClientRect(client);
    return client;
  }
};

TEST_F(GeneticGenomeMapTest, PaintsEveryByteOfEveryMember) {
  CGenomeMapDlg* map = OpenMap();
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(map->GetWindowText(), "Data");
  // Member 0 shows the table's bytes; the others their random genes.
  unsigned char* data = GenomeOf(0).Data;
  for (std::size_t j = 0; j < std::size(kColours); ++j)
    data[j] = static_cast<unsigned char>(kColours[j].Byte);
  map->Refresh();
  const QImage image = Paint(map);
  // 164 bytes at 4 pixels each make 656 columns; 20 members at 6 rows each make 120 rows.
  ASSERT_EQ(image.width(), 656);
  ASSERT_EQ(image.height(), 120);
  for (std::size_t j = 0; j < std::size(kColours); ++j) {
    SCOPED_TRACE(kColours[j].Byte);
    const QColor expected(kColours[j].Red, kColours[j].Green, kColours[j].Blue);
    // Byte j fills columns 4j to 4j + 3 and rows 0 to 3; two opposite corners of that block are
    // probed.
    const int x = 4 * static_cast<int>(j);
    EXPECT_EQ(image.pixelColor(x, 0), expected);
    EXPECT_EQ(image.pixelColor(x + 3, 3), expected);
    EXPECT_EQ(image.pixelColor(x + 1, 4), QColor(0, 0, 0)) << "two black rows under each member";
    EXPECT_EQ(image.pixelColor(x + 1, 5), QColor(0, 0, 0));
  }
  for (int i = 0; i < Population().Count; ++i) {
    const unsigned char last = GenomeOf(i).Data[163];
    const COLORREF c = GenomeByteColour(last);
    // Column 655 is 4 * 163 + 3, the right edge of the last byte; for member 19 the row is 6 * 19
    // + 2 = 116.
    EXPECT_EQ(image.pixelColor(655, 6 * i + 2), QColor(GetRValue(c), GetGValue(c), GetBValue(c)));
  }
  ASSERT_TRUE(map->SaveImage(PictureDir() + "/genome-map.png"));
}

TEST_F(GeneticGenomeMapTest, ClientAreaFollowsThePopulation) {
  CGenomeMapDlg* map = OpenMap();
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(Client(map).Width(), 656);
  EXPECT_EQ(Client(map).Height(), 120);
  // Half of the client area in each direction: 656 / 2 and 120 / 2.
  EXPECT_EQ(map->LastWidth, 328);
  EXPECT_EQ(map->LastHeight, 60);
  CRect outer;
  map->GetWindowRect(outer);

  Population().Individuals = 5;
  // The new Individuals value is checked after a change of generation, so a kill is requested
  // before each step until Generation leaves 0.
  while (Population().Generation == 0) {
    Robot->KillRequested = true;
    Robot->Step(100);
  }
  ASSERT_EQ(Population().Count, 30);
  const QImage image = Paint(map);
  EXPECT_EQ(Client(map).Width(), 656);
  EXPECT_EQ(Client(map).Height(), 180);
  EXPECT_EQ(image.height(), 180);
  CRect after;
  map->GetWindowRect(after);
  EXPECT_EQ(after.left, outer.left) << "the window keeps its place";
  EXPECT_EQ(after.top, outer.top);
}

TEST_F(GeneticGenomeMapTest, ShowIndividualsRestoresOrReopens) {
  CGenomeMapDlg* map = OpenMap();
  ASSERT_NE(map, nullptr);
  map->ShowWindow(SW_MINIMIZE);
  ASSERT_TRUE(map->IsIconic());
  Click(IDC_SHOW_INDIVIDUALS);
  EXPECT_EQ(Panel->GenomeMap, map) << "the open map is shown, not a second one";
  EXPECT_FALSE(map->IsIconic());

  QTest::keyClick(map->GetWidget(), Qt::Key_Escape);
  // The pointer is cleared while the key is handled, before Pump lets the window itself be
  // deleted.
  EXPECT_EQ(Panel->GenomeMap, nullptr);
  EXPECT_EQ(Robot->ControlPanel, Panel) << "the panel stays";
  Pump();
  int maps = 0;
  // Hidden windows are counted too, so a map that was hidden instead of deleted would show up
  // here.
  for (QWidget* w : QApplication::topLevelWidgets()) maps += w->windowTitle() == "Data" ? 1 : 0;
  EXPECT_EQ(maps, 0);

  CGenomeMapDlg* again = OpenMap();
  ASSERT_NE(again, nullptr);
  EXPECT_TRUE(again->IsWindowVisible());
  // Closing the window itself must clear the pointer just as Escape does.
  again->GetWidget()->close();
  EXPECT_EQ(Panel->GenomeMap, nullptr);
}

}  // namespace
