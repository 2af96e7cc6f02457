// The genome map "Data": one row per member, one coloured square per genome
// byte, repainted on request.
#pragma once

#include "Dialog.h"
#include "WinkitTypes.h"

class CPopulation;

// The colour of a genome byte on the hue scale from red towards magenta.
COLORREF GenomeByteColour(unsigned char byte);

class CGenomeMapDlg : public CDialog {
 public:
  // ownerSlot is the panel's genome map pointer, cleared when the map closes.
  CGenomeMapDlg(CPopulation* population, CGenomeMapDlg** ownerSlot);

  void OnCancel() override { Close(); }
  void OnForcedClose() override { Close(); }
  void OnPaint() override;
  // Invalidates the whole client area.
  void Refresh();
  // Destroys the window, clears the owner slot and deletes this.
  void Close();

  CGenomeMapDlg** OwnerSlot;
  CPopulation* Population;
  int LastWidth = 0;
  int LastHeight = 0;
};
