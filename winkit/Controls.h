// Builds the Qt widget of one template control (private to the layer).
#pragma once

#include <functional>

#include "DialogTemplate.h"
#include "DialogUnits.h"

class QWidget;

namespace winkit::detail {

// notify(id, code) is called for clicks (BN_CLICKED) and text changes (EN_CHANGE).
QWidget* CreateControl(QWidget* parent, const SControlTemplate& control, const SBaseUnits& units,
                       const std::function<void(int, int)>& notify);
// Whether the control takes the focus (edits, buttons, check boxes).
bool TakesFocus(const SControlTemplate& control);

}  // namespace winkit::detail
