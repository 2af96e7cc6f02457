// Antialiased lines of a few pixels' width with round joins and caps,
// stroked straight into a 32-bit image: how much of each pixel a line covers
// is told by how far the pixel's centre lies from it (against half the
// line's width, over one pixel), the measure a general stroker's exact
// areas come to within a few levels at the edges, at a fraction of its
// cost for lines of thousands of points.
#pragma once

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRect>
#include <cstddef>
#include <cstdint>
#include <vector>

class CLineRaster {
 public:
  // Draws into `image` (Format_RGB32), into the pixels of `clip` (in the
  // image's pixels) only, each point moved by `offset` into the image; an
  // image of another format is left alone.
  CLineRaster(QImage& image, const QRect& clip, QPointF offset = {});

  // The polyline through `count` points (moved by the offset, in the
  // image's pixels: a pixel's centre lies at +0.5), `width` wide, in `colour` at its alpha: every
  // pixel it covers is laid over once, as by one stroke of the whole line,
  // so that where the line crosses itself it shows no darker. One point
  // gives a dot as wide as the line.
  void Stroke(const QPointF* points, std::size_t count, double width, const QColor& colour);

 private:
  void SetWidth(double width);
  void Segment(QPointF a, QPointF b);
  void Lay(const QColor& colour);

  QImage& Image;
  QRect Clip;
  QPointF Offset;
  bool Usable = false;
  double Width = -1.0, Half = 0.0;  // the line's width, and half of it
  float Reach = 0.0f, Most = 0.0f;  // how far a line's ink reaches; a pixel's most shade
  // A pixel of the clip: how much of it the line covers, 0-255, by its
  // index in the clip's rows (whole rows of the image, from Origin on); the
  // fours of pixels covered (their first one's index, one a four) in
  // Listed first.
  std::vector<std::uint8_t> Cover;
  std::size_t Stride = 0, Origin = 0;
  std::vector<std::uint32_t> Touched;
  std::size_t Listed = 0;
  // A segment's fours of pixels within reach: a four's index (as Touched
  // lists it), which of its bytes lie in the clip (Mask), those bytes'
  // shades once worked out (Own), where its first pixel's centre lies from
  // the segment's first point.
  struct CFour {
    std::uint32_t Index, Mask, Own;
    float Px, Py;
  };
  std::vector<CFour> Fours;
};

// A glow of `colour` fading from its alpha at `centre` to nothing at
// `radius` (in the image's pixels), as a radial gradient between the two
// draws it, laid over the pixels of `clip` whose centres lie within the
// radius. False, with nothing drawn, for an image other than Format_RGB32.
bool LayGlow(QImage& image, const QRect& clip, QPointF centre, double radius, const QColor& colour);
