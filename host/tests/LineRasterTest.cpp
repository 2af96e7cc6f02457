#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPen>
#include <QRadialGradient>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "GuiApplication.h"
#include "LineRaster.h"

namespace {

const QColor kPaper(250, 250, 245);

QImage Paper(int width = 120, int height = 90, QImage::Format format = QImage::Format_RGB32) {
  QImage image(width, height, format);
  image.fill(kPaper);
  return image;
}

// How far from the paper a pixel was taken, as the sum of its channels' changes.
int Ink(QRgb p) {
  return std::abs(qRed(p) - kPaper.red()) + std::abs(qGreen(p) - kPaper.green()) +
         std::abs(qBlue(p) - kPaper.blue());
}

double Distance(QPointF p, QPointF a, QPointF b) {
  const QPointF e = b - a;
  const double length2 = QPointF::dotProduct(e, e);
  const double t =
      length2 > 0.0 ? std::clamp(QPointF::dotProduct(p - a, e) / length2, 0.0, 1.0) : 0.0;
  const QPointF d = p - (a + t * e);
  return std::hypot(d.x(), d.y());
}

double Distance(QPointF p, const std::vector<QPointF>& line) {
  if (line.size() == 1) return Distance(p, line[0], line[0]);
  double nearest = std::numeric_limits<double>::infinity();
  for (std::size_t k = 0; k + 1 < line.size(); ++k)
    nearest = std::min(nearest, Distance(p, line[k], line[k + 1]));
  return nearest;
}

// The same lines as Qt's antialiased stroke with round joins and caps draws
// them: nothing inked beyond the line's reach, each pixel within a third of
// full ink of Qt's, and the same ink in all (to a few percent), for lines of
// every slope, sharp turns and a line over itself (where two stretches cross,
// a pixel partly under each takes the larger share rather than their union:
// up to about half of full ink lighter there).
TEST(LineRaster, LooksAsQtsStrokeOfTheLine) {
  EnsureGuiApplication();
  const struct {
    const char* Name;
    std::vector<QPointF> Points;
    double Worst;  // the largest difference allowed, as a share of full ink
  } cases[] = {
      {"level", {{10.3, 40.5}, {110.2, 40.5}}, 1.0 / 3.0},
      {"upright", {{60.4, 5.2}, {60.4, 85.1}}, 1.0 / 3.0},
      {"shallow", {{5.5, 20.25}, {115.0, 48.7}}, 1.0 / 3.0},
      {"diagonal", {{8.1, 8.3}, {85.7, 85.2}}, 1.0 / 3.0},
      {"steep", {{40.2, 3.0}, {58.9, 87.4}}, 1.0 / 3.0},
      {"sharp turn", {{10.0, 80.0}, {60.0, 10.0}, {110.0, 80.0}}, 1.0 / 3.0},
      {"zigzag", {{10, 45}, {20, 30}, {30, 60}, {40, 30}, {50, 60}, {60, 30}, {70, 45}}, 1.0 / 3.0},
      {"over itself", {{10.5, 20.5}, {100.5, 70.5}, {100.5, 20.5}, {10.5, 70.5}}, 0.6},
  };
  for (double width : {1.5, 2.0}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.Name) + ", width " + std::to_string(width));
      const QColor colour(30, 90, 200);
      QImage ours = Paper(), qts = Paper();
      CLineRaster(ours, ours.rect()).Stroke(c.Points.data(), c.Points.size(), width, colour);
      {
        QPainter painter(&qts);
        painter.setRenderHint(QPainter::Antialiasing);
        QPen pen(colour, width);
        pen.setJoinStyle(Qt::RoundJoin);
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        painter.drawPolyline(c.Points.data(), static_cast<int>(c.Points.size()));
      }
      long inkOurs = 0, inkQts = 0;
      int worst = 0;
      for (int y = 0; y < ours.height(); ++y)
        for (int x = 0; x < ours.width(); ++x) {
          const QRgb a = ours.pixel(x, y), b = qts.pixel(x, y);
          inkOurs += Ink(a), inkQts += Ink(b);
          worst = std::max(worst, std::abs(Ink(a) - Ink(b)));
          // Nothing beyond the line's reach is touched.
          if (Distance({x + 0.5, y + 0.5}, c.Points) >= width / 2.0 + 0.5) {
            ASSERT_EQ(a, kPaper.rgb()) << "at " << x << ", " << y;
          }
        }
      const int full = Ink(colour.rgb());
      EXPECT_LE(worst, c.Worst * full);
      EXPECT_NEAR(static_cast<double>(inkOurs), static_cast<double>(inkQts), 0.04 * inkQts);
    }
  }
}

// One point is a dot as wide as the line, in full colour at its middle (a
// general stroker draws nothing for a line of no length).
TEST(LineRaster, OnePointIsADot) {
  QImage image = Paper();
  const QPointF dot(60.5, 45.5);
  CLineRaster(image, image.rect()).Stroke(&dot, 1, 3.0, Qt::black);
  EXPECT_EQ(image.pixel(60, 45), qRgb(0, 0, 0));
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const double d = std::hypot(x + 0.5 - dot.x(), y + 0.5 - dot.y());
      if (d <= 1.0) {
        EXPECT_EQ(image.pixel(x, y), qRgb(0, 0, 0)) << x << ", " << y;
      } else if (d >= 2.0) {
        EXPECT_EQ(image.pixel(x, y), kPaper.rgb()) << x << ", " << y;
      }
    }
}

// A translucent line is laid once where it crosses itself or turns back:
// the crossing shows as the line does elsewhere. Pixels on the line's
// middle are covered whole, in the colour at its alpha over the paper.
TEST(LineRaster, ATranslucentLineIsLaidOnceWhereItCrossesItself) {
  QImage image = Paper();
  const QColor colour(200, 40, 40, 128);
  const std::vector<QPointF> cross = {{10.5, 10.5}, {80.5, 80.5}, {80.5, 10.5}, {10.5, 80.5}};
  CLineRaster(image, image.rect()).Stroke(cross.data(), cross.size(), 2.0, colour);
  const QRgb once = image.pixel(20, 20);  // on the first stretch only
  EXPECT_EQ(image.pixel(45, 45), once);   // where the two diagonals cross
  const int expected = (200 * 128 + kPaper.red() * 127 + 127) / 255;
  EXPECT_EQ(qRed(once), expected);
}

// Only the clip's pixels change; points are moved by the offset; a segment
// with a point that is not a number is left out; an image of another format
// is left as it is.
TEST(LineRaster, KeepsToItsClipOffsetAndFormat) {
  const std::vector<QPointF> line = {{0.0, 30.0}, {120.0, 30.0}};
  QImage image = Paper();
  const QRect clip(40, 0, 30, 90);
  CLineRaster(image, clip, QPointF(0.0, 10.5)).Stroke(line.data(), line.size(), 2.0, Qt::black);
  for (int x = 0; x < image.width(); ++x) {
    SCOPED_TRACE(x);
    EXPECT_EQ(image.pixel(x, 30), kPaper.rgb());  // the line was moved down
    EXPECT_EQ(image.pixel(x, 40) != kPaper.rgb(), clip.contains(x, 40));
  }

  QImage broken = Paper();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<QPointF> gap = {{10.5, 20.5}, {nan, 40.0}, {60.5, 20.5}, {110.5, 20.5}};
  CLineRaster(broken, broken.rect()).Stroke(gap.data(), gap.size(), 2.0, Qt::black);
  EXPECT_EQ(broken.pixel(30, 20), kPaper.rgb());  // the stretches through the bad point
  EXPECT_NE(broken.pixel(85, 20), kPaper.rgb());  // the stretch after it

  QImage other = Paper(120, 90, QImage::Format_ARGB32);
  const QImage before = other;
  CLineRaster(other, other.rect()).Stroke(line.data(), line.size(), 2.0, Qt::black);
  EXPECT_EQ(other, before);
}

// Within any clip (its edges at any column, as wide as the image or a
// pixel, at the image's last column) the lines and the glow draw there what
// they draw without one (to a level a channel: the line's pixels are worked
// out four at a time from the clip's first column), and nothing beyond it;
// a line from far outside the image draws what its part near the image does.
TEST(LineRaster, AClipCutsTheDrawingAndNothingElse) {
  const std::vector<QPointF> zigzag = {{-3.0, 20.2}, {23.7, 3.1},  {31.2, 28.6},
                                       {5.3, 27.9},  {29.9, 14.5}, {31.6, -2.0}};
  const QColor translucent(200, 40, 40, 150);
  const auto draw = [&](QImage& image, const QRect& clip) {
    CLineRaster raster(image, clip);
    raster.Stroke(zigzag.data(), zigzag.size(), 2.0, Qt::black);
    raster.Stroke(zigzag.data() + 1, 3, 1.5, translucent);
    LayGlow(image, clip, {20.3, 17.8}, 11.0, QColor(255, 230, 90, 150));
  };
  QImage whole = Paper(30, 30);
  draw(whole, whole.rect());
  const QRect clips[] = {{0, 0, 30, 30}, {0, 0, 29, 30},  {1, 0, 29, 30},  {3, 5, 22, 9},
                         {5, 2, 1, 25},  {6, 0, 2, 30},   {7, 3, 3, 20},   {26, 0, 4, 30},
                         {29, 0, 1, 30}, {10, 27, 17, 3}, {-5, -5, 50, 50}};
  for (const QRect& clip : clips) {
    SCOPED_TRACE(std::to_string(clip.left()) + "," + std::to_string(clip.top()) + " " +
                 std::to_string(clip.width()) + "x" + std::to_string(clip.height()));
    QImage cut = Paper(30, 30);
    draw(cut, clip);
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 30; ++x) {
        const QRgb a = cut.pixel(x, y), b = clip.contains(x, y) ? whole.pixel(x, y) : kPaper.rgb();
        ASSERT_LE(std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                            std::abs(qBlue(a) - qBlue(b))}),
                  clip.contains(x, y) ? 1 : 0)
            << x << ", " << y;
      }
  }

  // Lines down the clip's last columns and the first (the image's rows
  // run on from one to the next), in either order: both are laid in full.
  const std::vector<QPointF> sides[] = {{{28.5, -2.0}, {28.5, 32.0}, {1.0, 32.0}, {1.0, -2.0}},
                                        {{1.0, -2.0}, {1.0, 32.0}, {28.5, 32.0}, {28.5, -2.0}}};
  for (const std::vector<QPointF>& line : sides)
    for (int width : {29, 30}) {
      QImage image = Paper(30, 30);
      CLineRaster(image, QRect(0, 0, width, 30)).Stroke(line.data(), line.size(), 2.0, Qt::black);
      for (int y = 0; y < 30; ++y) {
        ASSERT_EQ(image.pixel(0, y), qRgb(0, 0, 0)) << width << ", " << y;
        ASSERT_EQ(image.pixel(28, y), qRgb(0, 0, 0)) << width << ", " << y;
      }
    }

  QImage near = Paper(), far = Paper();
  const std::vector<QPointF> shortLine = {{-10.0, 40.3}, {130.0, 52.3}};
  const std::vector<QPointF> longLine = {{-1e7 - 10.0, 40.3 - 1e7 * 12.0 / 140.0},
                                         {1e7 + 130.0, 52.3 + 1e7 * 12.0 / 140.0}};
  CLineRaster(near, near.rect()).Stroke(shortLine.data(), 2, 2.0, Qt::black);
  CLineRaster(far, far.rect()).Stroke(longLine.data(), 2, 2.0, Qt::black);
  int worst = 0;
  for (int y = 0; y < near.height(); ++y)
    for (int x = 0; x < near.width(); ++x)
      worst = std::max(worst, std::abs(Ink(near.pixel(x, y)) - Ink(far.pixel(x, y))));
  EXPECT_LE(worst, 3 * 2);  // a level or two a channel
  EXPECT_NE(far.pixel(60, 45), kPaper.rgb());

  // Ends so far apart that the segment's length overflows, or huge: nothing
  // drawn beyond the image, nothing crashes.
  QImage huge = Paper();
  const double most = std::numeric_limits<double>::max();
  const std::vector<QPointF> wild = {{-most, 10.0}, {most, 20.0}, {1e300, -1e300}, {50.5, 40.5}};
  CLineRaster(huge, huge.rect()).Stroke(wild.data(), wild.size(), 3.0, Qt::black);
  EXPECT_TRUE(LayGlow(huge, huge.rect(), {1e300, 1e300}, 1e300, Qt::black));
}

// A glow looks as Qt's radial gradient from the colour to nothing draws it
// (within two levels a channel), touches nothing beyond its radius or its
// clip, and leaves an image of another format as it is.
TEST(LineRaster, AGlowIsQtsRadialGradient) {
  EnsureGuiApplication();
  const QColor colour(255, 230, 90, 150);
  const struct {
    QPointF Centre;
    double Radius;
  } cases[] = {{{60.5, 45.5}, 30.0}, {{10.25, 80.75}, 70.3}, {{200.0, 45.0}, 100.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Radius);
    QImage ours = Paper(), qts = Paper();
    EXPECT_TRUE(LayGlow(ours, ours.rect(), c.Centre, c.Radius, colour));
    {
      QPainter painter(&qts);
      painter.setRenderHint(QPainter::Antialiasing);
      painter.setPen(Qt::NoPen);
      QRadialGradient glow(c.Centre, c.Radius);
      glow.setColorAt(0.0, colour);
      glow.setColorAt(1.0, QColor(255, 230, 90, 0));
      painter.setBrush(glow);
      painter.drawEllipse(c.Centre, c.Radius, c.Radius);
    }
    int worst = 0;
    for (int y = 0; y < ours.height(); ++y)
      for (int x = 0; x < ours.width(); ++x) {
        const QRgb a = ours.pixel(x, y), b = qts.pixel(x, y);
        worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                          std::abs(qBlue(a) - qBlue(b))});
        if (std::hypot(x + 0.5 - c.Centre.x(), y + 0.5 - c.Centre.y()) >= c.Radius) {
          ASSERT_EQ(a, kPaper.rgb()) << x << ", " << y;
        }
      }
    EXPECT_LE(worst, 2);
  }

  QImage clipped = Paper();
  const QRect clip(50, 40, 20, 10);
  LayGlow(clipped, clip, {60.5, 45.5}, 30.0, colour);
  for (int y = 0; y < clipped.height(); ++y)
    for (int x = 0; x < clipped.width(); ++x) {
      ASSERT_EQ(clipped.pixel(x, y) != kPaper.rgb(), clip.contains(x, y)) << x << ", " << y;
    }

  QImage other = Paper(120, 90, QImage::Format_ARGB32);
  const QImage before = other;
  EXPECT_FALSE(LayGlow(other, other.rect(), {60.5, 45.5}, 30.0, colour));
  EXPECT_EQ(other, before);
}

}  // namespace
