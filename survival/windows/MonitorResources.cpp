// The monitor's template as constant data, and the library's module entry:
// the template is registered when the library is loaded, removed when it is
// unloaded.
#include "MonitorResources.h"

#include <array>

namespace {

// The count is 31 labels plus 79 value fields. Since the table is built at compile time, one
// control too many stops the build, but one too few would leave an empty entry at the end.
constexpr int kControlCount = 110;
constexpr unsigned kValueStyle = SS_RIGHT | SS_CENTERIMAGE | WS_BORDER;
constexpr unsigned kLabelStyle = SS_CENTER | SS_CENTERIMAGE;

// Fills the controls row by row, each label before its row's value fields.
class CLayout {
 public:
  constexpr void Label(const char* text, int x, int y, int cx = 46, int cy = 15) {
    Controls[Next++] = {IDC_STATIC, EControlKind::Static, text, x, y, cx, cy, kLabelStyle};
  }
  // Takes only an id and a place, since value fields share one size and style and start with empty
  // text.
  constexpr void Value(int id, int x, int y) {
    Controls[Next++] = {id, EControlKind::Static, "", x, y, 46, 15, kValueStyle};
  }
  std::array<CControlTemplate, kControlCount> Controls{};
  // Index of the next free entry, so the order of the calls is the order of the controls in the
  // template.
  int Next = 0;
};

// Ready-made literals, because the layout is a constant expression and each label keeps only a
// pointer to its text.
constexpr const char* kNumbers[20] = {"1",  "2",  "3",  "4",  "5",  "6",  "7",  "8",  "9",  "10",
                                      "11", "12", "13", "14", "15", "16", "17", "18", "19", "20"};

constexpr std::array<CControlTemplate, kControlCount> BuildControls() {
  CLayout l;
  l.Label("actual individual:", 4, 4, 92);
  l.Value(IDC_INDIVIDUAL, 96, 4);
  l.Label("generation", 142, 4, 92);
  l.Value(IDC_GENERATION, 234, 4);

  l.Label("input", 4, 34);
  // Columns are 46 units apart, the width of a field, so neighbours touch: input 8 (k = 7) has id
  // 16011 and x = 50 + 322 = 372.
  for (int k = 0; k < 8; ++k) l.Value(IDC_INPUT_1 + k, 50 + 46 * k, 34);
  l.Label("output", 418, 34);
  l.Value(IDC_OUTPUT_1, 464, 34);
  l.Value(IDC_OUTPUT_1 + 1, 510, 34);

  l.Label("weights", 4, 49, 46, 30);
  for (int j = 1; j <= 2; ++j) {
    // The rows are 14 units apart while a field is 15 high, so they overlap by one unit. The 30
    // unit label beside them spans both.
    const int y = j == 1 ? 49 : 63;
    for (int i = 1; i <= 8; ++i) l.Value(WeightFieldId(i, j), 50 + 46 * (i - 1), y);
    // Weights 9 and 10 stand apart from the first eight, in the columns of the two outputs above.
    l.Value(WeightFieldId(9, j), 464, y);
    l.Value(WeightFieldId(10, j), 510, y);
  }

  l.Label("bee-line dist.", 4, 95);
  l.Value(IDC_BEE_LINE, 50, 95);
  l.Label("lifetime", 96, 95);
  l.Value(IDC_LIFETIME, 142, 95);
  l.Label("way compl.", 188, 95);
  l.Value(IDC_WAY, 234, 95);
  l.Label("fitness", 280, 95);
  l.Value(IDC_FITNESS, 326, 95);

  l.Label("position", 4, 111);
  l.Value(IDC_POSITION_X, 50, 111);
  l.Value(IDC_POSITION_Y, 96, 111);
  l.Value(IDC_POSITION_Z, 142, 111);

  l.Label("all individuals fitness and rank:", 4, 141, 138);
  for (int row = 0; row < 5; ++row) {
    for (int group = 0; group < 4; ++group) {
      // Numbers run down a column before moving right: group 2, row 1 gives n = 12, at x = 280 and
      // y = 171.
      const int n = 5 * group + row + 1;
      const int y = 156 + 15 * row;
      const int x = 4 + 138 * group;
      // Three of the numbers sit one unit lower.
      const bool lower = n == 2 || n == 12 || n == 17;
      l.Label(kNumbers[n - 1], x, lower ? y + 1 : y);
      l.Value(FitnessFieldId(n), x + 46, y);
      l.Value(IDC_RANK_1 + (n - 1), x + 92, y);
    }
  }
  return l.Controls;
}

// Must have static storage, because kMonitor holds only a pointer to these controls.
constexpr std::array<CControlTemplate, kControlCount> kControls = BuildControls();

constexpr CDialogTemplate kMonitor = {
    IDD_SURVIVAL_MONITOR,
    "Khepera Surviving",
    560,
    242,
    "MS Sans Serif",
    8,
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT,
    kControls.data(),
    kControlCount,
    1031};

// Module entry and exit of the library.
const CTemplateModule kModule({&kMonitor});

}  // namespace

const CDialogTemplate& SurvivalMonitorTemplate() { return kMonitor; }
