// Template 190, the 样品信息 window: one row per detail, a label on the left
// and its field, the depths with their unit after them, then 确定 and 取消.
// Controls are listed in the window's keyboard focus order.
#include "res/resource_ids.h"
#include "res/template_builders.h"
#include "res/templates.h"

namespace res {
namespace {

constexpr int kLabelX = 7;
constexpr int kLabelWidth = 40;
constexpr int kFieldX = 50;
constexpr int kFieldWidth = 140;
constexpr int kDepthWidth = 50;
constexpr int kFieldHeight = 13;
constexpr int kRowStep = 18;
constexpr int kFirstRowY = 7;

// A label and its field on row `row`; the field's width and an optional
// unit after it.
void AddRow(DialogTemplate& t, int row, const char* label, int id, int width, const char* unit = nullptr) {
  const int y = kFirstRowY + row * kRowStep;
  t.controls.push_back(Label(label, kLabelX, y + 2, kLabelWidth, 8));
  t.controls.push_back(Edit(id, kFieldX, y, width, kFieldHeight));
  if (unit != nullptr) t.controls.push_back(Label(unit, kFieldX + width + 4, y + 2, 20, 8));
}

DialogTemplate BuildSampleDetails() {
  DialogTemplate t{IDD_SAMPLE_DETAILS, "样品信息", 197, 136, "System", 10,
                   DS_MODALFRAME | WS_CAPTION | WS_SYSMENU, {}};
  AddRow(t, 0, "样品名称", IDC_DETAILS_NAME, kFieldWidth);
  AddRow(t, 1, "上界深度", IDC_DETAILS_TOP_DEPTH, kDepthWidth, "cm");
  AddRow(t, 2, "下界深度", IDC_DETAILS_BOTTOM_DEPTH, kDepthWidth, "cm");
  AddRow(t, 3, "采样日期", IDC_DETAILS_SAMPLING_DATE, kDepthWidth);
  AddRow(t, 4, "操作者", IDC_DETAILS_OPERATOR, kFieldWidth);
  AddRow(t, 5, "备注", IDC_DETAILS_REMARK, kFieldWidth);
  t.controls.push_back(DefButton(IDOK, "确定", 81, 115, 50, 14));
  t.controls.push_back(Button(IDCANCEL, "取消", 140, 115, 50, 14));
  return t;
}

}  // namespace

const DialogTemplate& SampleDetailsTemplate() {
  static const DialogTemplate t = BuildSampleDetails();
  return t;
}

}  // namespace res
