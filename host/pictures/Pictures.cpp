#include "Pictures.h"

#include <sys/mman.h>
#include <sys/stat.h>

#include <QFont>
#include <QFontMetricsF>
#include <QIODevice>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <functional>
#include <future>
#include <limits>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "ArenaPainter.h"
#include "GuiApplication.h"
#include "PictureThread.h"
#include "PngRows.h"

namespace {

// A file as the PNG encoder's device: the encoded bytes go straight into the
// file (no copy of the whole file in memory), and the first failed write
// keeps the system's reason.
class CFileDevice : public QIODevice {
 public:
  explicit CFileDevice(std::FILE* file) : File(file) { open(QIODevice::WriteOnly); }
  int Reason = 0;  // errno of the first failed write

 protected:
  qint64 readData(char*, qint64) override { return -1; }
  qint64 writeData(const char* data, qint64 size) override {
    errno = 0;
    if (std::fwrite(data, 1, static_cast<std::size_t>(size), File) ==
        static_cast<std::size_t>(size))
      return size;
    // Taken as written: the encoder goes on to its end (with no note of its
    // own) and the save reports this reason.
    if (!Reason) Reason = errno ? errno : EIO;
    return size;
  }

 private:
  std::FILE* File;
};

bool Save(const QImage& image, const std::string& path, std::string& error) {
  errno = 0;
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) {
    error = path + ": cannot write the picture: " + std::strerror(errno ? errno : EIO);
    return false;
  }
  struct stat st {};
  const bool regular = ::fstat(fileno(file), &st) == 0 && S_ISREG(st.st_mode);
  CFileDevice device(file);
  const bool encoded = image.save(&device, "PNG");
  int reason = device.Reason;
  errno = 0;
  if (std::fclose(file) != 0 && !reason) reason = errno ? errno : EIO;
  if (encoded && !reason) return true;
  if (regular) std::remove(path.c_str());  // never a device named as the picture
  error = path + ": cannot write the picture: " +
          (reason ? std::strerror(reason) : "it does not encode as PNG");
  return false;
}

constexpr int kArenaWidth = 900, kArenaHeader = 30, kArenaLeft = 62, kArenaRight = 12;
constexpr int kArenaAxis = 44, kArenaFooter = 50;
constexpr int kArenaSide = kArenaWidth - kArenaLeft - kArenaRight;
constexpr int kArenaHeight = kArenaHeader + kArenaSide + kArenaAxis + kArenaFooter;
const QColor kArenaGround(225, 225, 220), kAxisColour(60, 60, 60);

// A round length for the scale bar: the longest 1, 2 or 5 times a power of
// ten that fits in `fits` world units.
double ScaleBarLength(double fits) {
  const double magnitude = std::pow(10.0, std::floor(std::log10(fits)));
  return 5.0 * magnitude <= fits   ? 5.0 * magnitude
         : 2.0 * magnitude <= fits ? 2.0 * magnitude
                                   : magnitude;
}

void PaintScaleBar(QPainter& painter, const QRectF& row, double scale) {
  const double length = ScaleBarLength(120.0 / scale);
  const double bar = length * scale, right = row.right(), mid = row.center().y();
  painter.setPen(QPen(Qt::black, 2));
  painter.drawLine(QPointF(right - bar, mid + 4), QPointF(right, mid + 4));
  painter.drawLine(QPointF(right - bar, mid), QPointF(right - bar, mid + 8));
  painter.drawLine(QPointF(right, mid), QPointF(right, mid + 8));
  const int decimals = std::max(0, static_cast<int>(-std::floor(std::log10(length) + 1e-9)));
  painter.drawText(
      QRectF(right - bar - 90, row.top(), 90 - 6, row.height()), Qt::AlignRight | Qt::AlignVCenter,
      QString::fromStdString(TickLabel(length, decimals)) + (length == 1.0 ? " unit" : " units"));
}

// The legend's first row: what the marks and colours mean.
QString LegendWords(const std::vector<CRobotPath>& paths, bool visits) {
  std::size_t runs = 0;
  for (const CRobotPath& p : paths) runs += p.Runs.size();
  QString text = paths.size() > 1 ? QString(
                                        "last %1 runs of each robot, one colour per robot "
                                        "(older paler)")
                                        .arg(kArenaRuns)
                                  : QString("the last %1 of %2 run%3 in colour (newest thickest)")
                                        .arg(std::min(runs, kArenaRuns))
                                        .arg(runs)
                                        .arg(runs == 1 ? "" : "s");
  text += "; a new run at each return to the start";
  if (visits)
    text += "; grey: where the robot" + QString(paths.size() > 1 ? "s have" : " has") +
            " been, darker where more often";
  return text;
}

// Whether a run went anywhere: a run of one point, or of points all at
// its start, draws no line and gets no swatch.
bool HasPath(const std::vector<CVec2>& run) {
  for (const CVec2& p : run)
    if (p.X != run.front().X || p.Z != run.front().Z) return true;
  return false;
}

}  // namespace

std::vector<std::pair<QString, QColor>> LegendSwatches(const std::vector<CRobotPath>& paths,
                                                       const std::vector<CRunStroke>& shown) {
  std::vector<std::pair<QString, QColor>> swatches;
  if (paths.size() > 1) {
    for (std::size_t i = 0; i < paths.size() && i < 8; ++i)
      swatches.push_back({QString("robot %1").arg(i), RunColour(i)});
  } else {
    for (const CRunStroke& s : shown)
      if (HasPath(paths[s.Robot].Runs[s.Run]))
        swatches.push_back({QString("run %1").arg(s.Run + 1), s.Colour});
  }
  return swatches;
}

namespace {

// The legend's second row, in `row`: swatches of the colours (the runs'
// numbers, or the robots'), the marks, and a scale bar.
void PaintLegendKey(QPainter& painter, const QRectF& row, const QTransform& view,
                    const std::vector<CRobotPath>& paths, const std::vector<CRunStroke>& shown) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setFont(QFont("DejaVu Sans", 9));
  double x = row.left();
  const std::vector<std::pair<QString, QColor>> swatches = LegendSwatches(paths, shown);
  const QFontMetricsF metrics(painter.font());
  for (const auto& [label, colour] : swatches) {
    painter.setPen(QPen(colour, 3));
    painter.drawLine(QPointF(x, row.center().y()), QPointF(x + 16, row.center().y()));
    painter.setPen(Qt::black);
    painter.drawText(QRectF(x + 20, row.top(), 200, row.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     label);
    x += 20 + metrics.horizontalAdvance(label) + 12;
  }
  painter.drawText(QRectF(x + 8, row.top(), row.right() - 200 - x, row.height()),
                   Qt::AlignLeft | Qt::AlignVCenter, "+ start    \u25cf robot at the end");
  PaintScaleBar(painter, row, std::sqrt(std::fabs(view.determinant())));
  painter.restore();
}

// Whether a part in rectangle r (with a few pixels for its pens) can show
// in `band`: a part that misses the band draws nothing in it and is left
// out.
bool Shows(const QRectF& r, const QRectF& band) {
  return r.adjusted(-4, -4, 4, 4).intersects(band);
}

// The arena's frame and the ticks along its bottom (x) and left (z) edges.
void PaintArenaAxes(QPainter& painter, const CArenaLayout& l) {
  painter.save();
  painter.setPen(QPen(kAxisColour, 1));
  const QRectF& a = l.Area;
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(a);
  for (const auto& [value, px] : l.XTicks)
    painter.drawLine(QPointF(px, a.bottom()), QPointF(px, a.bottom() + 5));
  for (const auto& [value, py] : l.ZTicks)
    painter.drawLine(QPointF(a.left() - 5, py), QPointF(a.left(), py));
  painter.restore();
}

// A line of text on the picture's plain ground: `Words` in `Rect` (turned
// by `Turn`), in DejaVu Sans of `Size` points.
struct CTextPart {
  int Size;
  QColor Pen;
  QRectF Rect;
  int Flags;
  QString Words;
  QTransform Turn = QTransform();
  bool Smooth = false;  // drawn with the painter's antialiasing
  bool Key = false;     // the legend's key (PaintLegendKey in Rect), not words
};

// The ticks' labels in world units and the orientation said in words.
void AddAxisText(std::vector<CTextPart>& parts, const CArenaLayout& l) {
  const QRectF& a = l.Area;
  for (const auto& [value, px] : l.XTicks)
    parts.push_back({9, kAxisColour, QRectF(px - 30, a.bottom() + 5, 60, 16), Qt::AlignCenter,
                     QString::fromStdString(TickLabel(value, l.Decimals))});
  for (const auto& [value, py] : l.ZTicks)
    parts.push_back({9, kAxisColour, QRectF(a.left() - 50, py - 8, 43, 16),
                     Qt::AlignRight | Qt::AlignVCenter,
                     QString::fromStdString(TickLabel(value, l.Decimals))});
  parts.push_back({9, kAxisColour, QRectF(a.left(), a.bottom() + 22, a.width(), 18),
                   Qt::AlignCenter,
                   "x (world units, growing to the left)    seen from above as in the window: "
                   "+z up, +x left"});
  // Up the left side, centred on the area.
  QTransform up;
  up.translate(12.0, a.center().y());
  up.rotate(-90.0);
  parts.push_back({9, kAxisColour, QRectF(-a.height() * 0.5, -8, a.height(), 18), Qt::AlignCenter,
                   "z (world units, growing upwards)", up});
}

// The world values of the ticks between two pixel ends of an axis, with
// their pixels: `at` maps a world value to its pixel.
template <typename F>
std::vector<std::pair<double, double>> AxisTicks(double lo, double hi, const CAxisTicks& t, F at) {
  std::vector<std::pair<double, double>> ticks;
  for (double v : t.Values)
    if (v >= std::min(lo, hi) - 1e-9 && v <= std::max(lo, hi) + 1e-9) ticks.push_back({v, at(v)});
  return ticks;
}

// Rows of the arena picture drawn at once.
constexpr int kArenaBand = 64;

// Writes a picture's bands into its file on a thread of its own, one band
// at a time: a band is handed over once the one before is in the file, and
// stays untouched until the next is handed over. Without a thread to be had,
// each band is written when it is handed over.
class CBandWriter {
 public:
  explicit CBandWriter(CPngRows& png) : Png(png) {
    try {
      Thread = std::thread([this] { Work(); });
    } catch (const std::system_error&) {
      // written by the caller
    }
  }
  CBandWriter(const CBandWriter&) = delete;
  CBandWriter& operator=(const CBandWriter&) = delete;
  ~CBandWriter() { Finish(); }

  // The first `rows` rows of `band`, after the band handed over before.
  void Write(const QImage& band, int rows) {
    if (!Thread.joinable()) {
      WriteRows(band, rows);
      return;
    }
    {
      std::unique_lock lock(Lock);
      Changed.wait(lock, [&] { return !Pending; });
      Band = &band;
      Rows = rows;
      Pending = true;
    }
    Changed.notify_all();
  }

  // Waits until the last band is in the file.
  void Finish() {
    if (!Thread.joinable()) return;
    {
      std::unique_lock lock(Lock);
      Changed.wait(lock, [&] { return !Pending; });
      Done = true;
    }
    Changed.notify_all();
    Thread.join();
  }

 private:
  void WriteRows(const QImage& band, int rows) {
    for (int y = 0; y < rows; ++y)
      Png.AddRow(reinterpret_cast<const std::uint32_t*>(band.constScanLine(y)));
  }

  void Work() {
    std::unique_lock lock(Lock);
    for (;;) {
      Changed.wait(lock, [&] { return Pending || Done; });
      if (!Pending) return;
      lock.unlock();
      WriteRows(*Band, Rows);
      lock.lock();
      Pending = false;
      Changed.notify_all();
    }
  }

  CPngRows& Png;
  std::thread Thread;
  std::mutex Lock;
  std::condition_variable Changed;
  const QImage* Band = nullptr;
  int Rows = 0;
  bool Pending = false;  // a band handed over and not yet written
  bool Done = false;     // no band comes after those handed over
};

// The points of the runs the arena picture draws (RunKept, RunLines),
// worked out on the pictures' thread (on one of their own when it is not
// there: a thread made now may wait for a core while the picture draws)
// from when this is made, waited for when the first band draws the runs
// (or worked out then, without a thread).
class CArenaLines {
 public:
  CArenaLines(const std::vector<CRobotPath>& paths, const std::vector<CRunStroke>& shown,
              const QTransform& view)
      : Paths(paths), Shown(shown), View(view) {
    if (PictureThreadServing()) {
      Job.emplace([this] { Make(); });
      return;
    }
    try {
      Ahead = std::async(std::launch::async, [this] { Make(); });
    } catch (const std::system_error&) {
      // worked out when wanted
    }
  }
  CArenaLines(const CArenaLines&) = delete;
  CArenaLines& operator=(const CArenaLines&) = delete;
  ~CArenaLines() {
    if (Ahead.valid()) Ahead.wait();
  }

  const std::vector<std::vector<std::uint32_t>>& Kept() { return Ready().first; }
  const std::vector<std::vector<QPointF>>& Lines() { return Ready().second; }

 private:
  void Make() {
    Points.first = RunKept(Paths, Shown, View);
    Points.second = RunLines(Paths, Shown, Points.first, View);
  }
  const std::pair<std::vector<std::vector<std::uint32_t>>, std::vector<std::vector<QPointF>>>&
  Ready() {
    if (!Got) {
      if (Job)
        Job->Wait();
      else if (Ahead.valid())
        Ahead.get();
      else
        Make();
      Got = true;
    }
    return Points;
  }

  const std::vector<CRobotPath>& Paths;
  const std::vector<CRunStroke>& Shown;
  const QTransform View;
  std::future<void> Ahead;
  bool Got = false;
  std::pair<std::vector<std::vector<std::uint32_t>>, std::vector<std::vector<QPointF>>> Points;
  std::optional<CPictureJob> Job;  // last: waited for first
};

// The parts of the arena picture that hold text (the title, the axes'
// labels, the legend), drawn on the picture's plain ground into an image of
// their own on the pictures' thread, where the fonts are ready (on the
// caller's thread when there is none), top to bottom; kept as the pixels
// they change and laid into each band as it is drawn, once the parts that
// reach into it are done. Text lies on the plain ground only, so these are
// the pixels drawing it straight into the band gives.
class CArenaText {
 public:
  CArenaText(const CArenaLayout& layout, const std::string& title,
             const std::vector<CRobotPath>& paths, const std::vector<CRunStroke>& shown,
             bool visits)
      : Layout(layout), Paths(paths), Shown(shown) {
    Parts.push_back({11, Qt::black, QRectF(10, 0, kArenaWidth - 20, kArenaHeader),
                     Qt::AlignVCenter | Qt::AlignLeft, QString::fromStdString(title)});
    AddAxisText(Parts, layout);
    // The legend in two rows: the words, then the key.
    const QRectF footer(10, kArenaHeight - kArenaFooter, kArenaWidth - 20, kArenaFooter - 4);
    const QRectF first(footer.left(), footer.top(), footer.width(), footer.height() * 0.5);
    Parts.push_back({9, Qt::black, first, Qt::AlignLeft | Qt::AlignVCenter,
                     LegendWords(paths, visits), QTransform(), true});
    const QRectF second(footer.left(), footer.center().y(), footer.width(), footer.height() * 0.5);
    Parts.push_back({9, Qt::black, second, 0, QString(), QTransform(), true, true});
    std::stable_sort(Parts.begin(), Parts.end(), [](const CTextPart& a, const CTextPart& b) {
      return Reach(a).top() < Reach(b).top();
    });
    Ink.reserve(Parts.size());  // never moved while the bands read it
    Job.emplace([this] { Make(); });
  }

  // The text's pixels in the band whose first row is `top`.
  void Lay(QImage& band, int top) {
    const int bottom = top + band.height();
    std::size_t needed = 0;
    while (needed < Parts.size() && Reach(Parts[needed]).top() < bottom) ++needed;
    if (!Job->Posted()) Job->Wait();
    {
      std::unique_lock lock(Lock);
      Changed.wait(lock, [&] { return Ready >= needed; });
    }
    const std::uint32_t first = static_cast<std::uint32_t>(top) * kArenaWidth;
    const std::uint32_t end = static_cast<std::uint32_t>(bottom) * kArenaWidth;
    // Part after part, as they were drawn: where parts meet, the later's.
    for (std::size_t i = 0; i < needed; ++i) {
      const std::vector<CInk>& part = Ink[i];
      auto k = std::lower_bound(part.begin(), part.end(), first,
                                [](const CInk& i, std::uint32_t at) { return i.Index < at; });
      for (; k != part.end() && k->Index < end; ++k) {
        const std::uint32_t at = k->Index - first;
        reinterpret_cast<QRgb*>(
            band.scanLine(static_cast<int>(at / kArenaWidth)))[at % kArenaWidth] = k->Colour;
      }
    }
  }

  // Once the last band is laid: the drawing's failure, if it failed.
  void Finish() { Job->Wait(); }

 private:
  struct CInk {
    std::uint32_t Index;  // y * kArenaWidth + x
    QRgb Colour;
  };

  // Memory of the system's own, unmapped when done (null when not had).
  struct CMapped {
    explicit CMapped(std::size_t bytes) : Bytes(bytes) {
      void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      Data = p == MAP_FAILED ? nullptr : p;
    }
    ~CMapped() {
      if (Data) ::munmap(Data, Bytes);
    }
    CMapped(const CMapped&) = delete;
    CMapped& operator=(const CMapped&) = delete;
    std::size_t Bytes;
    void* Data = nullptr;
  };

  // Where a part may draw, in the picture's pixels.
  static QRectF Reach(const CTextPart& t) { return t.Turn.mapRect(t.Rect).adjusted(-4, -4, 4, 4); }

  void Make() {
    // However it ends, the bands waiting for parts go on.
    struct CAllReady {
      CArenaText& Text;
      ~CAllReady() { Text.Publish(Text.Parts.size()); }
    } allReady{*this};
    for (std::size_t i = 0; i < Parts.size(); ++i) {
      const CTextPart& t = Parts[i];
      if (t.Key) {
        Draw(Reach(t).toAlignedRect(),
             [&](QPainter& p) { PaintLegendKey(p, t.Rect, Layout.View, Paths, Shown); });
      } else {
        const QFont font("DejaVu Sans", t.Size);
        // The text's own extent, with room for its glyphs' edges.
        const QRectF extent = QFontMetricsF(font).boundingRect(t.Rect, t.Flags, t.Words);
        Draw(t.Turn.mapRect(extent).adjusted(-3, -3, 3, 3).toAlignedRect(), [&](QPainter& p) {
          p.setRenderHint(QPainter::Antialiasing, t.Smooth);
          p.setFont(font);
          p.setPen(t.Pen);
          p.setTransform(t.Turn, true);
          p.drawText(t.Rect, t.Flags, t.Words);
        });
      }
      Publish(i + 1);
    }
  }

  void Publish(std::size_t ready) {
    {
      std::lock_guard guard(Lock);
      Ready = std::max(Ready, ready);
    }
    Changed.notify_all();
  }

  // What `paint` draws within `bounds` (in the picture's pixels) on the
  // plain ground, kept as the pixels it changed.
  void Draw(QRect bounds, const std::function<void(QPainter&)>& paint) {
    std::vector<CInk>& ink = Ink.emplace_back();
    bounds &= QRect(0, 0, kArenaWidth, kArenaHeight);
    if (bounds.isEmpty()) return;
    const std::size_t size =
        static_cast<std::size_t>(bounds.width()) * static_cast<std::size_t>(bounds.height());
    // Mapped for this part alone and given back at once: the picture's peak
    // is not raised by a buffer it no longer needs.
    const CMapped memory(size * 4);
    QImage image = memory.Data ? QImage(static_cast<uchar*>(memory.Data), bounds.width(),
                                        bounds.height(), bounds.width() * 4, QImage::Format_RGB32)
                               : QImage(bounds.size(), QImage::Format_RGB32);
    if (image.isNull()) return;
    image.fill(kArenaGround);
    QPainter painter(&image);
    painter.translate(-bounds.left(), -bounds.top());
    paint(painter);
    painter.end();
    const QRgb ground = kArenaGround.rgb();
    const QRgb* pixels = reinterpret_cast<const QRgb*>(image.constBits());
    ink.reserve(static_cast<std::size_t>(
        std::count_if(pixels, pixels + size, [ground](QRgb c) { return c != ground; })));
    for (int y = 0; y < bounds.height(); ++y) {
      const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
      const std::uint32_t at =
          static_cast<std::uint32_t>(bounds.top() + y) * kArenaWidth + bounds.left();
      for (int x = 0; x < bounds.width(); ++x)
        if (row[x] != ground) ink.push_back({at + static_cast<std::uint32_t>(x), row[x]});
    }
  }

  const CArenaLayout& Layout;
  const std::vector<CRobotPath>& Paths;
  const std::vector<CRunStroke>& Shown;
  std::vector<CTextPart> Parts;        // top to bottom
  std::vector<std::vector<CInk>> Ink;  // each part's pixels, by their index
  std::mutex Lock;
  std::condition_variable Changed;
  std::size_t Ready = 0;           // the parts done
  std::optional<CPictureJob> Job;  // last: made once all the above is there, and waited for first
};

}  // namespace

CArenaLayout LayOutArenaPicture(const CWorld& world) {
  CArenaLayout l;
  l.Area = QRectF(kArenaLeft, kArenaHeader, kArenaSide, kArenaSide);
  QTransform view = WorldToView(WorldBounds(world), kArenaSide, kArenaSide);
  view *= QTransform::fromTranslate(l.Area.left(), l.Area.top());
  l.View = view;
  // The world rectangle in view: the area's corners taken back.
  const QRectF seen = view.inverted().mapRect(l.Area);
  // One step for both axes, so that a unit is as long across as up.
  const double step = std::max(NiceTicks(seen.left(), seen.right(), 8).Step,
                               NiceTicks(seen.top(), seen.bottom(), 8).Step);
  CAxisTicks both;
  both.Step = step;
  const double lo = std::min(seen.left(), seen.top()), hi = std::max(seen.right(), seen.bottom());
  for (double v = std::ceil(lo / step) * step; v <= hi + step * 1e-9; v += step)
    both.Values.push_back(std::fabs(v) < step * 1e-9 ? 0.0 : v);
  l.Decimals = std::max(0, static_cast<int>(-std::floor(std::log10(step) + 1e-9)));
  l.XTicks = AxisTicks(seen.left(), seen.right(), both,
                       [&](double v) { return view.map(QPointF(v, seen.center().y())).x(); });
  l.ZTicks = AxisTicks(seen.top(), seen.bottom(), both,
                       [&](double v) { return view.map(QPointF(seen.center().x(), v)).y(); });
  return l;
}

bool SaveArenaPicture(const CWorld& world, const std::vector<CRobotPath>& paths,
                      const std::vector<CRobotMark>& robots, const std::string& title,
                      const std::string& path, std::string& error) {
  return SaveArenaPicture(world, paths, CVisitMap(), robots, title, path, error);
}

namespace {

// The arena picture, or the part of it in `band` (in the picture's pixels).
void PaintArenaPicture(QPainter& painter, const CWorld& world, const CArenaLayout& layout,
                       const std::vector<CRobotPath>& paths, const std::vector<CRunStroke>& shown,
                       CArenaLines& lines, const CWorldParts& parts, const CVisitMap& visits,
                       const QImage& shade, const std::vector<CRobotMark>& robots,
                       const QRectF& band) {
  const QTransform& view = layout.View;
  if (Shows(layout.Area, band)) {
    painter.save();
    painter.setClipRect(layout.Area);
    // The clip also says which pieces of the paths can show in the band.
    painter.setClipRect(band, Qt::IntersectClip);
    PaintWorld(painter, world, view, &parts);
    PaintVisits(painter, visits, view, shade);
    PaintRuns(painter, paths, shown, lines.Kept(), view, lines.Lines());
    const double radius = world.Robot.Radius * std::sqrt(std::fabs(view.determinant()));
    for (const CRobotMark& r : robots) {
      const QPointF c = view.map(QPointF(r.Center.X, r.Center.Z));
      if (Shows(QRectF(c.x() - radius, c.y() - radius, 2 * radius, 2 * radius), band))
        PaintRobot(painter, r.Center, r.Heading, world.Robot.Radius, view, QColor(200, 60, 40));
    }
    painter.restore();
  }
  PaintArenaAxes(painter, layout);
}

}  // namespace

bool SaveArenaPicture(const CWorld& world, const std::vector<CRobotPath>& paths,
                      const CVisitMap& visits, const std::vector<CRobotMark>& robots,
                      const std::string& title, const std::string& path, std::string& error) {
  // Which points of the paths are drawn, and where, and the text, are
  // worked out on other threads while this one starts Qt's application
  // (when the pictures' loader has not already), works out the rest and
  // draws the first band up to its runs.
  const CArenaLayout layout = LayOutArenaPicture(world);
  const std::vector<CRunStroke> shown = LastRuns(paths, kArenaRuns);
  CArenaLines lines(paths, shown, layout.View);
  CArenaText text(layout, title, paths, shown, !visits.Empty());
  EnsureGuiApplication();
  CPngRows png;
  if (!png.Open(path, kArenaWidth, kArenaHeight, error)) return false;
  const int bands = (kArenaHeight + kArenaBand - 1) / kArenaBand;
  const std::vector<CWorldParts> parts = WorldPartsInBands(world, layout.View, kArenaBand, bands);
  const QImage shade = visits.Empty() ? QImage() : VisitShadeImage(visits);
  // Drawn band by band into two images in turn: while one band is drawn,
  // the band before it is compressed into the file on another thread. Two
  // bands of the picture in memory instead of the whole of it.
  QImage images[2] = {QImage(kArenaWidth, kArenaBand, QImage::Format_RGB32),
                      QImage(kArenaWidth, kArenaBand, QImage::Format_RGB32)};
  CBandWriter writer(png);
  for (int top = 0, i = 0; top < kArenaHeight; top += kArenaBand, i ^= 1) {
    QImage& band = images[i];
    band.fill(kArenaGround);
    QPainter painter(&band);
    painter.translate(0, -top);
    PaintArenaPicture(painter, world, layout, paths, shown, lines,
                      parts[static_cast<std::size_t>(top / kArenaBand)], visits, shade, robots,
                      QRectF(0, top, kArenaWidth, kArenaBand));
    painter.end();
    text.Lay(band, top);
    // Once the band before is in the file, this one goes to the file while
    // the next is drawn into the other image.
    writer.Write(band, std::min(kArenaBand, kArenaHeight - top));
  }
  writer.Finish();
  text.Finish();
  return png.Finish(error);
}

namespace {

constexpr int kPlotTitleHeight = 30;
constexpr int kLegendHeight = 22;

// The band's edges: average +- SDev, with a deviation that is not a number
// taken as none.
double Deviation(const CGenerationRow& r) { return std::isfinite(r.SDev) ? r.SDev : 0.0; }

// Whether any fitness in the log is negative: otherwise fitness lies in
// [0, maximum] and neither the band nor the axis goes below 0.
bool AnyNegative(const std::vector<CGenerationRow>& rows) {
  for (const CGenerationRow& r : rows)
    if (r.Average < 0.0 || r.Max < 0.0) return true;
  return false;
}

// The band within the fitness's possible range: no individual is fitter
// than the generation's maximum, and none is below 0 when no fitness is.
double BandTop(const CGenerationRow& r) {
  const double top = r.Average + Deviation(r);
  return std::isfinite(r.Max) ? std::min(top, std::max(r.Max, r.Average)) : top;
}
double BandBottom(const CGenerationRow& r, bool negative) {
  const double bottom = r.Average - Deviation(r);
  return negative ? bottom : std::max(bottom, std::min(0.0, r.Average));
}

void GrowRange(double v, double& lo, double& hi) {
  if (!std::isfinite(v)) return;
  lo = std::min(lo, v);
  hi = std::max(hi, v);
}

// A log with more generations than the data area has pixel columns for
// two each is drawn column by column: what its curves cover in each column
// of pixels, as one filled shape. Point by point it would cost seconds to
// draw and look no different.
bool Dense(std::size_t rows, const QRectF& plot) {
  return static_cast<double>(rows) > 2.0 * plot.width();
}

// The shape the points cover, column by column across the data area, each
// column from its highest point less `pad` to its lowest plus `pad`.
QPolygonF ColumnEnvelope(const QPolygonF& points, const QRectF& plot, double pad) {
  const std::size_t columns = static_cast<std::size_t>(std::ceil(plot.width())) + 1;
  std::vector<double> top(columns, std::numeric_limits<double>::infinity());
  std::vector<double> bottom(columns, -std::numeric_limits<double>::infinity());
  for (const QPointF& p : points) {
    if (!std::isfinite(p.x()) || !std::isfinite(p.y())) continue;
    const double c = std::clamp(std::floor(p.x() - plot.left()), 0.0, double(columns - 1));
    const std::size_t k = static_cast<std::size_t>(c);
    top[k] = std::min(top[k], p.y() - pad);
    bottom[k] = std::max(bottom[k], p.y() + pad);
  }
  QPolygonF shape;
  for (std::size_t k = 0; k < columns; ++k)
    if (top[k] <= bottom[k]) shape << QPointF(plot.left() + k + 0.5, top[k]);
  for (std::size_t k = columns; k-- > 0;)
    if (top[k] <= bottom[k]) shape << QPointF(plot.left() + k + 0.5, bottom[k]);
  return shape;
}

}  // namespace

CFitnessPlotLayout LayOutFitnessPlot(const std::vector<CGenerationRow>& rows, const QFont& font,
                                     int width, int height) {
  EnsureGuiApplication();  // font metrics need it
  CFitnessPlotLayout l;
  double lo = std::numeric_limits<double>::infinity(), hi = -lo;
  int g0 = rows.empty() ? 1 : rows.front().Generation, g1 = g0;
  // Fitness that is never negative gets an axis from 0.
  const bool negative = AnyNegative(rows);
  for (const CGenerationRow& r : rows) {
    GrowRange(BandBottom(r, negative), lo, hi);
    GrowRange(BandTop(r), lo, hi);
    GrowRange(r.Max, lo, hi);
    g0 = std::min(g0, r.Generation);
    g1 = std::max(g1, r.Generation);
  }
  if (!(lo <= hi)) lo = 0.0, hi = 1.0;
  if (!negative) lo = std::max(lo, 0.0);
  l.Y = NiceTicks(lo, hi, 6);

  const QFontMetricsF metrics(font);
  double labelWidth = 0.0;
  for (double v : l.Y.Values)
    labelWidth = std::max(
        labelWidth, metrics.horizontalAdvance(QString::fromStdString(TickLabel(v, l.Y.Decimals))));
  // Room on the left for the axis title, then the widest label.
  const double left = 10.0 + metrics.height() + 8.0 + labelWidth + 8.0;
  const double top = kPlotTitleHeight + kLegendHeight + 12.0;
  const double bottom = height - (2.0 * metrics.height() + 20.0);
  l.Plot = QRectF(left, top, std::max(10.0, width - 25.0 - left), std::max(10.0, bottom - top));
  l.Legend = QRectF(l.Plot.left(), kPlotTitleHeight, l.Plot.width(), kLegendHeight);
  for (double v : l.Y.Values) {
    const double y = l.Plot.bottom() - (v - l.Y.Lo) / (l.Y.Hi - l.Y.Lo) * l.Plot.height();
    l.YLabels.push_back(
        QRectF(left - 8.0 - labelWidth, y - metrics.height() * 0.5, labelWidth, metrics.height()));
  }

  if (g1 == g0) {
    l.G0 = g0 - 0.5;
    l.G1 = g0 + 0.5;
    l.XTicks.push_back(g0);
  } else {
    l.G0 = g0;
    l.G1 = g1;
    // In 64 bits: near the ends of int's range the next tick overflows it.
    const long long step = std::max(1LL, static_cast<long long>(NiceTicks(g0, g1, 10, true).Step));
    l.XTicks.push_back(g0);
    for (long long g = (g0 / step + 1) * step; g <= g1; g += step)
      if (g - l.XTicks.back() >= (step + 1) / 2) l.XTicks.push_back(static_cast<int>(g));
  }
  return l;
}

namespace {

const QColor kMaxColour(200, 50, 40), kAverageColour(40, 80, 200), kBandColour(70, 120, 220, 60);

// Generation and fitness to pixels in the plot's data area.
struct CPlotMap {
  const CFitnessPlotLayout& L;
  double X(double g) const { return L.Plot.left() + (g - L.G0) / (L.G1 - L.G0) * L.Plot.width(); }
  double Y(double f) const {
    return L.Plot.bottom() - (f - L.Y.Lo) / (L.Y.Hi - L.Y.Lo) * L.Plot.height();
  }
};

// The grid, the fitness and generation ticks and the axis titles.
void PaintPlotAxes(QPainter& painter, const CPlotMap& m, const QFontMetricsF& metrics) {
  const CFitnessPlotLayout& l = m.L;
  const QRectF& plot = l.Plot;
  for (std::size_t k = 0; k < l.Y.Values.size(); ++k) {
    const double y = m.Y(l.Y.Values[k]);
    painter.setPen(QPen(QColor(225, 225, 225), 1));
    painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
    painter.setPen(Qt::black);
    painter.drawText(l.YLabels[k], Qt::AlignRight | Qt::AlignVCenter,
                     QString::fromStdString(TickLabel(l.Y.Values[k], l.Y.Decimals)));
  }
  painter.save();
  painter.translate(12.0, plot.center().y());
  painter.rotate(-90.0);
  painter.drawText(QRectF(-plot.height() * 0.5, 0, plot.height(), 20), Qt::AlignCenter, "fitness");
  painter.restore();
  for (int g : l.XTicks) {
    painter.drawLine(QPointF(m.X(g), plot.bottom()), QPointF(m.X(g), plot.bottom() + 4));
    painter.drawText(QRectF(m.X(g) - 40, plot.bottom() + 5, 80, metrics.height()), Qt::AlignCenter,
                     QString::number(g));
  }
  painter.drawText(
      QRectF(plot.left(), plot.bottom() + 8 + metrics.height(), plot.width(), metrics.height()),
      Qt::AlignCenter, "generation");
}

// The band of average +- SDev, then the average and maximum lines (with
// dots while there are few generations; as column envelopes when there are
// more generations than pixels).
void PaintPlotData(QPainter& painter, const CPlotMap& m, const std::vector<CGenerationRow>& rows) {
  if (rows.empty()) return;
  painter.save();
  painter.setClipRect(m.L.Plot);
  const bool negative = AnyNegative(rows);
  QPolygonF band;
  for (const CGenerationRow& r : rows) band << QPointF(m.X(r.Generation), m.Y(BandTop(r)));
  for (auto it = rows.rbegin(); it != rows.rend(); ++it)
    band << QPointF(m.X(it->Generation), m.Y(BandBottom(*it, negative)));
  painter.setPen(Qt::NoPen);
  painter.setBrush(kBandColour);
  const bool dense = Dense(rows.size(), m.L.Plot);
  if (dense) band = ColumnEnvelope(band, m.L.Plot, 0.0);
  if (rows.size() == 1) {
    // One generation: the band as a bar, since it has no width.
    const CGenerationRow& r = rows.front();
    painter.drawRect(QRectF(QPointF(m.X(r.Generation) - 8, m.Y(BandTop(r))),
                            QPointF(m.X(r.Generation) + 8, m.Y(BandBottom(r, negative)))));
  }
  painter.drawPolygon(band);
  painter.restore();
  auto line = [&](auto value, const QColor& colour) {
    QPolygonF poly;
    for (const CGenerationRow& r : rows)
      if (std::isfinite(value(r))) poly << QPointF(m.X(r.Generation), m.Y(value(r)));
    if (dense) {
      painter.setPen(Qt::NoPen);
      painter.setBrush(colour);
      painter.drawPolygon(ColumnEnvelope(poly, m.L.Plot, 1.0));  // a pen 2 pixels wide
      return;
    }
    painter.setPen(QPen(colour, 2));
    painter.setBrush(colour);
    painter.drawPolyline(poly);
    if (poly.size() <= 60)
      for (const QPointF& p : poly) painter.drawEllipse(p, 2.5, 2.5);
  };
  line([](const CGenerationRow& r) { return r.Average; }, kAverageColour);
  line([](const CGenerationRow& r) { return r.Max; }, kMaxColour);
}

// The legend: one row above the data area, centred.
void PaintPlotLegend(QPainter& painter, const QRectF& legend, const QFontMetricsF& metrics) {
  struct CEntry {
    QString Text;
    QColor Colour;
    bool Band;
  };
  const CEntry entries[] = {{"maximum", kMaxColour, false},
                            {"average", kAverageColour, false},
                            {"average \u00b1 SDev", kBandColour, true}};
  double total = 0.0;
  for (const CEntry& e : entries) total += 30.0 + metrics.horizontalAdvance(e.Text) + 24.0;
  double x = legend.center().x() - total * 0.5;
  const double mid = legend.center().y();
  for (const CEntry& e : entries) {
    if (e.Band) {
      painter.setPen(Qt::NoPen);
      painter.setBrush(e.Colour);
      painter.drawRect(QRectF(x, mid - 6, 24, 12));
    } else {
      painter.setPen(QPen(e.Colour, 2));
      painter.drawLine(QPointF(x, mid), QPointF(x + 24, mid));
    }
    painter.setPen(Qt::black);
    painter.drawText(QRectF(x + 30, legend.top(), 400, legend.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, e.Text);
    x += 30.0 + metrics.horizontalAdvance(e.Text) + 24.0;
  }
}

}  // namespace

bool SaveFitnessPlot(const std::vector<CGenerationRow>& rows, const std::string& title,
                     const std::string& path, std::string& error) {
  EnsureGuiApplication();
  const int width = 900, height = 560;
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  PaintFitnessPlot(painter, rows, title, width, height, QFont("DejaVu Sans", 10));
  painter.end();
  return Save(image, path, error);
}

void PaintFitnessPlot(QPainter& painter, const std::vector<CGenerationRow>& rows,
                      const std::string& title, int width, int height, const QFont& font) {
  const CFitnessPlotLayout l = LayOutFitnessPlot(rows, font, width, height);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setFont(font);
  painter.drawText(QRectF(0, 5, width, kPlotTitleHeight - 5), Qt::AlignCenter,
                   QString::fromStdString(title));
  const CPlotMap map{l};
  const QFontMetricsF metrics(font);
  PaintPlotAxes(painter, map, metrics);
  PaintPlotData(painter, map, rows);
  painter.setPen(Qt::black);
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(l.Plot);
  PaintPlotLegend(painter, l.Legend, metrics);
  painter.restore();
}
