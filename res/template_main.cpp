// Template 102, the main calculator window, and template 100, its About box.
// Controls are listed in the window's keyboard focus order.
#include "calc/composition.h"
#include "res/composition_classes.h"
#include "res/resource_ids.h"
#include "res/template_builders.h"
#include "res/templates.h"

namespace res {
namespace {

constexpr int kFirstClassY = 150;
constexpr int kClassRowStep = 15;

int ClassY(int row) { return kFirstClassY + kClassRowStep * row; }

void AddClassRowControls(std::vector<ControlTemplate>& controls, int row) {
  const CompositionClass& r = kCompositionClasses[row];
  const int y = ClassY(row);
  controls.push_back(Edit(r.medianId, 84, y, 56, 13, WS_DISABLED));
  controls.push_back(Edit(r.percentId, 160, y, 56, 13));
  controls.push_back(Button(r.zeroButtonId, "清零", 240, y - 1, 36, 14));
}

DialogTemplate BuildMainWindow() {
  DialogTemplate t{IDD_MAIN_CALC, "欢迎使用土壤物理性质计算程序", 523, 332, "宋体", 11,
                   DS_MODALFRAME | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX, {}};
  auto& c = t.controls;
  c.push_back(DefButton(IDOK, "退出程序", 420, 290, 70, 18));

  // Measured porosity.
  c.push_back(Group("计算实测土壤孔隙度K%", 7, 10, 138, 102));
  c.push_back(Label("土粒密度", 14, 27, 36, 8));
  c.push_back(Edit(IDC_PARTICLE_DENSITY, 52, 25, 48, 13));
  c.push_back(Picture(IDB_UNIT_DENSITY, 103, 26, 26, 10));
  c.push_back(Label("土壤容重", 14, 47, 36, 8));
  c.push_back(Edit(IDC_BULK_DENSITY, 52, 45, 48, 13));
  c.push_back(Picture(IDB_UNIT_DENSITY, 103, 46, 26, 10));
  c.push_back(Button(IDC_CALC_POROSITY, "计算", 22, 66, 40, 14));
  c.push_back(Label("K%=", 14, 91, 18, 8));
  c.push_back(Edit(IDC_POROSITY, 34, 89, 72, 13));

  // Coefficient A.
  c.push_back(Group("计算A值", 152, 10, 170, 102));
  c.push_back(Label("单粒百分含量ε%", 160, 25, 80, 8));
  c.push_back(Edit(IDC_EPSILON, 242, 23, 52, 13));
  c.push_back(Label("%", 297, 25, 8, 8));
  c.push_back(Label("团粒百分含量δ%", 160, 41, 80, 8));
  c.push_back(Edit(IDC_DELTA, 242, 39, 52, 13));
  c.push_back(Label("%", 297, 41, 8, 8));
  c.push_back(Label("55式团粒百分含量β%", 160, 57, 80, 8));
  c.push_back(Edit(IDC_BETA, 242, 55, 52, 13));
  c.push_back(Label("%", 297, 57, 8, 8));
  c.push_back(Label("45式单粒百分含量γ%", 160, 73, 80, 8));
  c.push_back(Edit(IDC_GAMMA, 242, 71, 52, 13));
  c.push_back(Label("%", 297, 73, 8, 8));
  c.push_back(Button(IDC_CALC_COEFFICIENT_A, "计算", 160, 91, 34, 14));
  c.push_back(Label("A=", 200, 94, 12, 8));
  c.push_back(Edit(IDC_COEFFICIENT_A, 213, 92, 56, 13));

  // Clear buttons of the first two groups.
  c.push_back(Button(IDC_CLEAR_POROSITY, "清空", 84, 66, 40, 14));
  c.push_back(Button(IDC_CLEAR_COEFFICIENT_A, "清空", 276, 91, 36, 14));

  // Permeable share.
  c.push_back(Group("确定透水土粒数量λij", 332, 10, 171, 101));
  c.push_back(Label("孔隙度最大值Kmax", 340, 27, 74, 8));
  c.push_back(Edit(IDC_KMAX, 416, 25, 64, 13));
  c.push_back(Label("%", 484, 27, 8, 8));
  c.push_back(Label("实测土壤孔隙度K%", 340, 47, 74, 8));
  c.push_back(Edit(IDC_SHARE_POROSITY, 416, 45, 64, 13));
  c.push_back(Button(IDC_CALC_PERMEABLE_SHARE, "计算", 350, 66, 40, 14));
  c.push_back(Button(IDC_CLEAR_PERMEABLE_SHARE, "清空", 420, 66, 40, 14));
  c.push_back(Label("λij%=", 340, 91, 26, 8));
  c.push_back(Edit(IDC_PERMEABLE_SHARE, 368, 89, 64, 13));
  c.push_back(Label("%", 436, 91, 8, 8));

  // Mechanical composition, with the quirky focus order of its first row.
  c.push_back(Group("土壤机械组成", 7, 124, 300, 194));
  c.push_back(Label("透水径级", 14, 137, 60, 8));
  c.push_back(Label("径级中值di(cm)", 84, 137, 70, 8));
  c.push_back(Label("机械组成", 160, 137, 34, 8));
  c.push_back(Picture(IDB_SYMBOL_LAMBDA_I, 195, 135, 10, 10));
  c.push_back(Label("%", 220, 137, 8, 8));
  for (int row = 0; row < 9; ++row) {
    c.push_back(Label(calc::kClassLabels[row], 14, ClassY(row) + 2, 66, 8));
    c.push_back(Label("%", 220, ClassY(row) + 2, 8, 8));
  }
  c.push_back(Edit(kCompositionClasses[0].medianId, 84, ClassY(0), 56, 13, WS_DISABLED));
  c.push_back(Edit(kCompositionClasses[0].percentId, 160, ClassY(0), 56, 13));
  c.push_back(Button(kCompositionClasses[0].zeroButtonId, "清零", 240, ClassY(0) - 1, 36, 14));
  c.push_back(Edit(kCompositionClasses[1].medianId, 84, ClassY(1), 56, 13, WS_DISABLED));
  for (int row = 2; row < 9; ++row) AddClassRowControls(c, row);
  c.push_back(Button(kCompositionClasses[1].zeroButtonId, "清零", 240, ClassY(1) - 1, 36, 14));
  c.push_back(Edit(kCompositionClasses[1].percentId, 160, ClassY(1), 56, 13));
  c.push_back(Picture(IDB_SUM_FORMULA, 14, 287, 52, 20));
  c.push_back(Label("=", 68, 295, 8, 8));
  c.push_back(Edit(IDC_COMPOSITION_SUM, 78, 293, 74, 13));
  c.push_back(Picture(IDB_UNIT_AREA, 155, 294, 16, 10));
  c.push_back(Button(IDC_CALC_COMPOSITION_SUM, "计算", 240, 292, 36, 14));

  // Permeability.
  c.push_back(Group("计算土壤渗透率u", 314, 124, 191, 90));
  c.push_back(Label("K%=", 320, 139, 18, 8));
  c.push_back(Edit(IDC_PERMEABILITY_POROSITY, 338, 137, 58, 13));
  c.push_back(Button(IDC_CALC_PERMEABILITY, "计算", 320, 193, 36, 14));
  c.push_back(Button(IDC_CLEAR_PERMEABILITY, "清空", 360, 193, 36, 14));
  c.push_back(Picture(IDB_SYMBOL_U, 320, 175, 8, 10));
  c.push_back(Label("=", 329, 177, 8, 8));
  c.push_back(Edit(IDC_PERMEABILITY, 338, 175, 64, 13));
  c.push_back(Picture(IDB_UNIT_PERMEABILITY, 405, 176, 38, 10));
  c.push_back(Label("A=", 402, 139, 12, 8));
  c.push_back(Edit(IDC_PERMEABILITY_A, 415, 137, 58, 13));
  c.push_back(Picture(IDB_SUM_FORMULA, 320, 152, 52, 20));
  c.push_back(Label("=", 374, 159, 8, 8));
  c.push_back(Edit(IDC_PERMEABILITY_SUM, 384, 157, 74, 13));
  c.push_back(Label("m=H=5 g=981 t=60s v=0.0131", 399, 192, 104, 8));
  c.push_back(Picture(IDB_PI, 420, 202, 38, 10));

  // The bottom row of buttons.
  c.push_back(Button(IDC_FORMULA_NOTES, "公式背景", 330, 226, 70, 18));
  c.push_back(Button(IDC_PORE_WATER, "重力水", 420, 226, 70, 18));
  c.push_back(Button(IDC_CLEAR_ALL, "数据清空", 330, 290, 70, 18));
  c.push_back(Button(IDC_THEORY_CURVES, "理论曲线", 330, 258, 70, 18));
  c.push_back(Button(IDC_REFERENCE_CHART, "参考图表", 420, 258, 70, 18));
  return t;
}

DialogTemplate BuildAbout() {
  DialogTemplate t{IDD_ABOUTBOX, "关于 Quorvel", 235, 55, "宋体", 9,
                   DS_MODALFRAME | WS_CAPTION | WS_SYSMENU, {}};
  t.controls = {
      IconControl(IDI_PROGRAM, 11, 17),
      Label("Quorvel 1.0 版", 40, 10, 119, 8),
      // The second line is the program's own: what it computes and its licence.
      Label("计算土壤的孔隙度、结构组合、A值与渗透率。\n以 MIT 许可证发布，不提供任何担保。", 40, 25, 188, 20),
      DefButton(IDOK, "确定", 178, 7, 50, 14),
  };
  return t;
}

}  // namespace

const DialogTemplate& MainWindowTemplate() {
  static const DialogTemplate t = BuildMainWindow();
  return t;
}

const DialogTemplate& AboutTemplate() {
  static const DialogTemplate t = BuildAbout();
  return t;
}

}  // namespace res
