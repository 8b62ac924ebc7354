// Template 200, the 不确定度分析 window: the three standard uncertainties
// on one row, the replicates of each density with the value the run takes
// beside them, M and the seed with 计算, 取消 and the progress; below, the
// results' table and u's histogram side by side, the combination and the
// run under them, and 关闭. Controls are listed in the window's keyboard
// focus order.
#include "res/resource_ids.h"
#include "res/template_builders.h"
#include "res/templates.h"

namespace res {
namespace {

constexpr int kFieldHeight = 13;
constexpr int kButtonHeight = 14;
constexpr int kRowStep = 18;
constexpr int kFirstRowY = 7;
constexpr int kWidth = 560;
constexpr int kHeight = 280;
constexpr int kLeft = 7;
constexpr int kReplicatesX = 62;

int RowY(int row) { return kFirstRowY + row * kRowStep; }

// A label, its field and the unit after it, from x on row `row`; returns
// where the next starts.
int AddField(DialogTemplate& t, int x, int row, const char* label, int labelWidth, int id, int width,
             const char* unit, int unitWidth) {
  const int y = RowY(row);
  t.controls.push_back(Label(label, x, y + 2, labelWidth, 8));
  x += labelWidth + 2;
  t.controls.push_back(Edit(id, x, y, width, kFieldHeight));
  x += width + 3;
  if (unit != nullptr) t.controls.push_back(Label(unit, x, y + 2, unitWidth, 8));
  return x + unitWidth + 8;
}

// A density's replicates and, after them, the value and uncertainty the
// run takes from them.
void AddReplicates(DialogTemplate& t, int row, const char* label, int id, int usedId) {
  const int y = RowY(row);
  t.controls.push_back(Label(label, kLeft, y + 2, kReplicatesX - kLeft - 2, 8));
  t.controls.push_back(Edit(id, kReplicatesX, y, 200, kFieldHeight));
  t.controls.push_back({ControlKind::Text, usedId, {}, kReplicatesX + 206, y + 2, kWidth - kReplicatesX - 213, 8,
                        SS_LEFT, 0});
}

DialogTemplate BuildUncertainty() {
  DialogTemplate t{IDD_UNCERTAINTY, "不确定度分析", kWidth, kHeight, "System", 10,
                   DS_MODALFRAME | WS_CAPTION | WS_SYSMENU, {}};
  int x = AddField(t, kLeft, 0, "u(ρs)", 28, IDC_UNC_PARTICLE_DENSITY, 40, "g·cm⁻³", 26);
  x = AddField(t, x, 0, "u(ρb)", 28, IDC_UNC_BULK_DENSITY, 40, "g·cm⁻³", 26);
  AddField(t, x, 0, "u(p)", 24, IDC_UNC_CLASSES, 40, "百分点", 30);
  AddReplicates(t, 1, "ρs 重复测定", IDC_UNC_PARTICLE_REPLICATES, IDC_UNC_PARTICLE_USED);
  AddReplicates(t, 2, "ρb 重复测定", IDC_UNC_BULK_REPLICATES, IDC_UNC_BULK_USED);
  x = AddField(t, kLeft, 3, "抽样次数 M", kReplicatesX - kLeft - 2, IDC_UNC_TRIALS, 50, nullptr, 0);
  x = AddField(t, x, 3, "随机种子", 34, IDC_UNC_SEED, 70, nullptr, 0);
  const int y = RowY(3);
  t.controls.push_back(DefButton(IDC_UNC_COMPUTE, "计算", x, y, 45, kButtonHeight));
  t.controls.push_back(Button(IDC_UNC_STOP, "取消", x + 49, y, 45, kButtonHeight));
  t.controls.push_back({ControlKind::Frame, IDC_UNC_PROGRESS, {}, x + 100, y, kWidth - kLeft - x - 100,
                        kButtonHeight, 0, 0});
  const int resultsY = RowY(4) + 2;
  constexpr int kTableWidth = 375;
  constexpr int kResultsHeight = 150;
  t.controls.push_back({ControlKind::Frame, IDC_UNC_TABLE, {}, kLeft, resultsY, kTableWidth, kResultsHeight, 0, 0});
  t.controls.push_back({ControlKind::Frame, IDC_UNC_HISTOGRAM, {}, kLeft + kTableWidth + 5, resultsY,
                        kWidth - 2 * kLeft - kTableWidth - 5, kResultsHeight, 0, 0});
  const int summaryY = resultsY + kResultsHeight + 4;
  t.controls.push_back(
      {ControlKind::Text, IDC_UNC_SUMMARY, {}, kLeft, summaryY, kWidth - 2 * kLeft - 60, 28, SS_LEFT, 0});
  t.controls.push_back(Button(IDCANCEL, "关闭", kWidth - kLeft - 50, kHeight - 7 - kButtonHeight, 50, kButtonHeight));
  return t;
}

}  // namespace

const DialogTemplate& UncertaintyTemplate() {
  static const DialogTemplate t = BuildUncertainty();
  return t;
}

}  // namespace res
