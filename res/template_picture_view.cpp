// Templates 169 and 178, the two scrolled picture windows. Their bars stand
// here only until the window lays them out against its picture.
#include "res/resource_ids.h"
#include "res/template_builders.h"
#include "res/templates.h"

namespace res {
namespace {

ControlTemplate Frame(int id, int x, int y, int cx, int cy) {
  return {ControlKind::Frame, id, {}, x, y, cx, cy, 0, 0};
}
ControlTemplate VerticalBar(int id, int x, int y, int cx, int cy) {
  return {ControlKind::VScrollBar, id, {}, x, y, cx, cy, 0, 0};
}
ControlTemplate HorizontalBar(int id, int x, int y, int cx, int cy) {
  return {ControlKind::HScrollBar, id, {}, x, y, cx, cy, 0, 0};
}

}  // namespace

const DialogTemplate& FormulaNotesTemplate() {
  static const DialogTemplate t{IDD_FORMULA_NOTES,
                                "土壤理论公式计算说明",
                                414,
                                274,
                                "System",
                                10,
                                DS_MODALFRAME | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX,
                                {
                                    Frame(IDC_FORMULA_NOTES_VIEW, 7, 7, 396, 255),
                                    VerticalBar(IDC_FORMULA_NOTES_VSCROLL, 405, 7, 9, 257),
                                    HorizontalBar(IDC_FORMULA_NOTES_HSCROLL, 7, 263, 399, 11),
                                }};
  return t;
}

const DialogTemplate& ReferenceChartTemplate() {
  static const DialogTemplate t{IDD_REFERENCE_CHART,
                                "对话",
                                430,
                                270,
                                "System",
                                10,
                                DS_MODALFRAME | WS_CAPTION | WS_SYSMENU,
                                {
                                    Frame(IDC_REFERENCE_CHART_VIEW, 7, 7, 416, 256),
                                    VerticalBar(IDC_REFERENCE_CHART_VSCROLL, 419, 7, 10, 249),
                                    HorizontalBar(IDC_REFERENCE_CHART_HSCROLL, 7, 259, 416, 11),
                                }};
  return t;
}

}  // namespace res
