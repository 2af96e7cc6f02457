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
#include <array>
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
  static constexpr std::size_t kSteps = 1024;
  double Width = -1.0, Half = 0.0;  // the line's width, and half of it
  double PerStep = 0.0;             // Shades' steps per unit of the square distance
  std::uint8_t Shades[kSteps + 1] = {};
  std::vector<std::uint8_t> Cover;     // a pixel: how much of it the line covers, 0-255
  std::vector<std::uint32_t> Touched;  // the pixels covered, by their index, in Listed first
  std::size_t Listed = 0;
};

// A glow of `colour` fading from its alpha at `centre` to nothing at
// `radius` (in the image's pixels), as a radial gradient between the two
// draws it, laid over the pixels of `clip` whose centres lie within the
// radius. False, with nothing drawn, for an image other than Format_RGB32.
bool LayGlow(QImage& image, const QRect& clip, QPointF centre, double radius, const QColor& colour);
