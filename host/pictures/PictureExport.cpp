// The picture module's one export: the table of its calls. Linked into the
// module trivane-pictures.so and into programs that draw pictures in-process
// and supply the table themselves.
#include "PictureExport.h"

#include <QFont>
#include <QImage>
#include <QPainter>

#include "BatchPlots.h"
#include "GuiApplication.h"
#include "Pictures.h"

namespace {

bool SaveArena(const CWorld& world, const std::vector<CRobotPath>& paths, const CVisitMap& visits,
               const std::vector<CRobotMark>& robots, const std::string& title,
               const std::string& path, std::string& error) {
  return SaveArenaPicture(world, paths, visits, robots, title, path, error);
}

// Qt's application, and the pictures' fonts made ready on this thread (Qt
// keeps a font's engine and its drawn glyphs for each thread): text drawn in
// them on this thread later finds them loaded.
void Start() {
  EnsureGuiApplication();
  QImage image(8, 8, QImage::Format_RGB32);
  QPainter painter(&image);
  const QString sample =
      "0123456789 -.,:;()+% abcdefghijklmnopqrstuvwxyz ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  for (int size : {9, 10, 11}) {
    painter.setFont(QFont("DejaVu Sans", size));
    painter.drawText(QPointF(0, 8), sample);
  }
}

const CPictureCalls kCalls{&SaveArena, &SaveFitnessPlot, &SaveSetFitnessPlot, &SaveFinalBestBoxPlot,
                           &Start};

}  // namespace

extern "C" __attribute__((visibility("default"))) const CPictureCalls* TrivanePictureCalls() {
  // Qt's notes that say nothing about the run stay out of its messages.
  QuietQtNotes();
  ReadFontConfiguration();
  return &kCalls;
}
