// Dialog templates as data in dialog units, and the registry through which a
// plug-in makes its templates known while its library is loaded.
#pragma once

#include <initializer_list>
#include <vector>

#include "WinkitTypes.h"

enum class EControlKind {
  Static,        // static text: SS_LEFT / SS_CENTER / SS_RIGHT, SS_CENTERIMAGE, WS_BORDER
  GroupBox,      // a frame with a title
  Edit,          // single-line edit: ES_RIGHT, ES_NUMBER
  PushButton,    // BS_DEFPUSHBUTTON for the default button
  AutoCheckBox,  // a check box that toggles itself when clicked
};

// One control: id (IDC_STATIC for none), kind, text, rectangle and style.
// Controls are always created visible.
struct CControlTemplate {
  int Id;
  EControlKind Kind;
  const char* Text;
  int X;
  int Y;
  int Cx;
  int Cy;
  unsigned Style;
};

// A dialog: caption, size in dialog units, font, style and its controls.
// Keep instances as constant data so they exist before any code runs.
struct CDialogTemplate {
  int Id;
  const char* Caption;
  int Cx;
  int Cy;
  const char* FontName;
  int FontPoints;
  unsigned Style;
  const CControlTemplate* Controls;
  int ControlCount;
  int Language;  // resource language id; informational
};

namespace winkit {

// Makes a template findable by its id; the most recent registration of an id
// wins. False for a null template.
WINKIT_API bool RegisterTemplate(const CDialogTemplate* dialogTemplate);
// Removes that registration (the template stays usable by windows that exist).
WINKIT_API void UnregisterTemplate(const CDialogTemplate* dialogTemplate);
// The template registered for id, or null.
WINKIT_API const CDialogTemplate* FindTemplate(int id);

}  // namespace winkit

// A library's set of templates, registered for its lifetime: a plug-in keeps
// one as a static object, so the templates join the layer when the library is
// loaded and leave when it is unloaded. On leaving, every window still open
// from one of these templates is closed (OnForcedClose) and its object deleted,
// since its code is about to go.
class WINKIT_API CTemplateModule {
 public:
  CTemplateModule(std::initializer_list<const CDialogTemplate*> templates);
  ~CTemplateModule();
  CTemplateModule(const CTemplateModule&) = delete;
  CTemplateModule& operator=(const CTemplateModule&) = delete;

  bool IsRegistered() const { return Registered; }

 private:
  std::vector<const CDialogTemplate*> Templates;
  bool Registered = false;
};
