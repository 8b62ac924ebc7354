// Template 180, the 理论曲线 window: a row of chart choices and the sample
// name above the chart, the picture and report buttons below it. The window
// lays these out again whenever it is resized; the positions here give its
// first size.
#include "res/resource_ids.h"
#include "res/template_builders.h"
#include "res/templates.h"

namespace res {

const DialogTemplate& TheoryCurvesTemplate() {
  static const DialogTemplate t{
      IDD_THEORY_CURVES,
      "理论曲线",
      520,
      330,
      "System",
      10,
      DS_MODALFRAME | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME,
      {
          Button(IDC_SHOW_POROSITY_CURVES, "理论孔隙度曲线", 7, 7, 70, 14),
          Button(IDC_SHOW_KMAX_CURVE, "A–Kmax 曲线", 81, 7, 70, 14),
          Button(IDC_SHOW_GRADING_CURVE, "颗粒级配曲线", 155, 7, 70, 14),
          Button(IDC_SHOW_TEXTURE_CHART, "质地三角图", 229, 7, 70, 14),
          {ControlKind::Text, IDC_SAMPLE_NAME_LABEL, "样品名称", 330, 10, 40, 8, SS_RIGHT, 0},
          Edit(IDC_SAMPLE_NAME, 372, 7, 141, 13),
          {ControlKind::Frame, IDC_CURVE_VIEW, {}, 7, 26, 506, 278, 0, 0},
          Button(IDC_SAVE_PICTURE, "保存图片", 343, 310, 55, 14),
          Button(IDC_EXPORT_REPORT, "导出报告", 401, 310, 55, 14),
          Button(IDCANCEL, "关闭", 459, 310, 55, 14),
      }};
  return t;
}

}  // namespace res
