// The Qt window behind a CDialog (private to the layer): forwards keys, the
// close box and painting to its CDialog, and holds the template's controls.
#pragma once

#include <QDialog>
#include <QRect>
#include <optional>

class CDialog;
class QPainter;

class CDialogWidget : public QDialog {
 public:
  explicit CDialogWidget(CDialog* owner);

  CDialog* Owner() const { return OwnerDialog; }
  void Detach() { OwnerDialog = nullptr; }
  QPainter* CurrentPainter() const { return Painter; }
  void SetCurrentPainter(QPainter* painter) { Painter = painter; }
  bool IsPainting() const { return InPaint; }
  // Applies outer geometry now, or after the paint in progress.
  void RequestOuterGeometry(const QRect& outer);

  void reject() override;
  void accept() override;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void ApplyOuterGeometry(const QRect& outer);
  void Command(int id, int code);

  CDialog* OwnerDialog;
  QPainter* Painter = nullptr;
  bool InPaint = false;
};
