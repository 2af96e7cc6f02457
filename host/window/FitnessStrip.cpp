/*
 * Paints the generation rows it was last given as a plot and stays hidden while there are none;
 * each SetRows replaces the whole list and does not append to it.
 */
#include "FitnessStrip.h"

#include <QPainter>

#include "Pictures.h"

CFitnessStrip::CFitnessStrip(QWidget* parent) : QWidget(parent) {
  setObjectName("fitnessStrip");
  setFixedHeight(220);
  hide();
}

void CFitnessStrip::SetRows(std::vector<CGenerationRow> rows) {
  Generations = std::move(rows);
  setVisible(!Generations.empty());
  update();
}

void CFitnessStrip::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::white);
  PaintFitnessPlot(painter, Generations, "fitness per generation", width(), height(),
                   QFont("DejaVu Sans", 8));
}
