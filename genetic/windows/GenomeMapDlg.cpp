/*
 * Paints the genomes of a population as rows of coloured squares. Refresh marks the window for
 * repainting; OnPaint then fits the window to the population and reads the genome bytes afresh,
 * keeping no copy. Close ends the window and the object together.
 */
#include "GenomeMapDlg.h"

#include <cmath>

#include "PaintDC.h"
#include "PanelResources.h"
#include "Population.h"

namespace {

int Level(double u) {
  if (u < 1.0) return static_cast<int>(u * 255);
  if (u < 3.0) return 255;
  if (u < 4.0) return static_cast<int>((4.0 - u) * 255);
  return 0;
}

}  // namespace

// The byte is taken as signed, divided by 255 and wrapped into 0 to 1, then spread over five of
// the six hue sections. 0x00 gives h = 0 and pure red; 0xFF is -1, so h is about 4.98, close to
// magenta.
COLORREF GenomeByteColour(unsigned char byte) {
  const int v = static_cast<signed char>(byte);
  const double t = v * 0.00392156862745098;
  const double h = (t - std::floor(t)) * 5.0;
  int levels[3];
  double position = h;
  for (int k = 0; k < 3; ++k) {
    levels[k] = Level(std::fmod(position, 6.0));
    position = position + 2.0;
  }
  return RGB(levels[1], levels[0], levels[2]);
}

CGenomeMapDlg::CGenomeMapDlg(CPopulation* population, CGenomeMapDlg** ownerSlot)
    : CDialog(IDD_GENOME_MAP), OwnerSlot(ownerSlot), Population(population) {}

void CGenomeMapDlg::Refresh() { InvalidateRect(nullptr, true); }

void CGenomeMapDlg::OnPaint() {
  const CIndividual* current = Population->Member(Population->Current);
  const int w =
      2 *
      (current != nullptr && current->Genome != nullptr ? current->Genome->GetSizeInBytes() : 0);
  const int h = 3 * Population->Count;
  // Resizes when the wanted size changes, not at every paint. The client area becomes four pixels
  // per byte and six per member: 164 bytes and 4 members make 656 by 24, plus the frame.
  if (w != LastWidth || h != LastHeight) {
    CRect outer;
    CRect client;
    GetWindowRect(outer);
    GetClientRect(client);
    SetWindowPos(nullptr, 0, 0, 2 * w + (outer.Width() - client.Width()),
                 2 * h + (outer.Height() - client.Height()), SWP_NOMOVE | SWP_NOZORDER);
    LastWidth = w;
    LastHeight = h;
  }
  CPaintDC dc(this);
  CRect client;
  GetClientRect(client);
  dc.FillSolidRect(client, RGB(0, 0, 0));
  for (int i = 0; i < Population->Count; ++i) {
    CIndividual* member = Population->Member(i);
    if (member == nullptr || member->Genome == nullptr) continue;
    const unsigned char* data = member->Genome->GetData();
    if (data == nullptr) continue;
    const int n = member->Genome->GetSizeInBytes();
    for (int j = 0; j < n; ++j) dc.FillSolidRect(4 * j, 6 * i, 4, 4, GenomeByteColour(data[j]));
  }
}

void CGenomeMapDlg::Close() {
  DestroyWindow();
  if (OwnerSlot != nullptr) *OwnerSlot = nullptr;
  delete this;
}
