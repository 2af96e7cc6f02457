// Builds the Qt widget of one template control (private to the layer).
#pragma once

#include <functional>
#include <vector>

#include "DialogTemplate.h"
#include "DialogUnits.h"

class QWidget;

namespace winkit::detail {

// notify(id, code) is called for clicks (BN_CLICKED) and text changes (EN_CHANGE).
QWidget* CreateControl(QWidget* parent, const CControlTemplate& control, const CBaseUnits& units,
                       const std::function<void(int, int)>& notify);
// A one-line text without border that its rectangle can't hold (the fonts
// at hand are wider than the one the layout was drawn for) takes free room
// beside it: within its group box, clear of the controls on its lines. Left
// texts grow to the right, then move left; right texts grow to the left;
// centred ones both ways. widgets are the template's controls in order.
void FitStatics(const CDialogTemplate& t, const std::vector<QWidget*>& widgets,
                const CBaseUnits& units);
// Whether the control takes the focus (edits, buttons, check boxes).
bool TakesFocus(const CControlTemplate& control);

}  // namespace winkit::detail
