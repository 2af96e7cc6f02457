// A small live fitness plot below the arena for a plug-in that writes a
// generation log: the same plot as fitness.png, redrawn at each generation.
#pragma once

#include <QWidget>
#include <vector>

#include "GenerationLogReader.h"

class CFitnessStrip : public QWidget {
 public:
  explicit CFitnessStrip(QWidget* parent = nullptr);
  // The generations so far; shown once there is one, hidden with none.
  void SetRows(std::vector<CGenerationRow> rows);
  const std::vector<CGenerationRow>& Rows() const { return Generations; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::vector<CGenerationRow> Generations;
};
