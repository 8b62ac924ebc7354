// Template 170, the pore-type and soil-water-type window. Controls are
// listed in the window's keyboard focus order; each row reads left to
// right: formula picture, symbol, "=", operand, operator, operand, "=",
// result, unit, then its 计算 and 清空 buttons.
#include "res/resource_ids.h"
#include "res/template_builders.h"
#include "res/templates.h"

namespace res {
namespace {

// Every field and row button has the same size.
constexpr int kFieldWidth = 46;
constexpr int kFieldHeight = 13;
constexpr int kRowButtonWidth = 28;
constexpr int kRowButtonHeight = 14;
constexpr int kCalcX = 355;
constexpr int kClearX = 390;
constexpr int kSignSize = 8;  // "=", "+", "/", "*", "%", "Kg"

ControlTemplate Field(int id, int x, int y) { return Edit(id, x, y, kFieldWidth, kFieldHeight); }
ControlTemplate CalcButton(int id, int y) { return Button(id, "计算", kCalcX, y, kRowButtonWidth, kRowButtonHeight); }
ControlTemplate ClearButton(int id, int y) {
  return Button(id, "清空", kClearX, y, kRowButtonWidth, kRowButtonHeight);
}
// A sign sits two units below its row's field top, level with the field text.
ControlTemplate Sign(const char* text, int x, int fieldY) {
  return Label(text, x, fieldY + 2, kSignSize, kSignSize);
}

DialogTemplate BuildPoreWater() {
  DialogTemplate t{IDD_PORE_WATER, "孔隙类型和土壤水分类型", 435, 289, "System", 10,
                   DS_MODALFRAME | WS_CAPTION | WS_SYSMENU, {}};
  auto& c = t.controls;
  c.push_back(Button(IDCANCEL, "退出", 364, 7, 55, 19));

  // Air pores and gravity water.
  c.push_back(Group("空气孔隙与重力水", 7, 23, 421, 85));
  c.push_back(Picture(IDB_AIR_SHARE_FORMULA, 17, 38, 99, 11));
  c.push_back(Picture(IDB_AIR_SHARE_SYMBOL, 151, 38, 11, 10));
  c.push_back(Sign("=", 167, 37));
  c.push_back(Field(IDC_AIR_SHARE, 174, 37));

  c.push_back(Picture(IDB_AIR_PERCENT_FORMULA, 17, 55, 67, 21));
  c.push_back(Picture(IDB_AIR_PERCENT_SYMBOL, 146, 65, 22, 11));
  c.push_back(Sign("=", 172, 61));
  c.push_back(Field(IDC_AIR_PERCENT_SHARE, 176, 61));
  c.push_back(Sign("/", 226, 61));
  c.push_back(Field(IDC_AIR_PERCENT_LAMBDA_IJ, 234, 61));
  c.push_back(Sign("=", 283, 61));
  c.push_back(Field(IDC_AIR_PERCENT, 290, 61));
  c.push_back(Sign("%", 338, 61));
  c.push_back(CalcButton(IDC_CALC_AIR_PERCENT, 60));
  c.push_back(ClearButton(IDC_CLEAR_AIR_SHARE, 35));
  c.push_back(ClearButton(IDC_CLEAR_AIR_PERCENT, 60));

  c.push_back(Picture(IDB_GRAVITY_WATER_FORMULA, 17, 84, 92, 11));
  c.push_back(Label("重力水=", 144, 90, 29, 8));
  c.push_back(Field(IDC_GRAVITY_WATER_CAPACITY, 176, 87));
  c.push_back(Sign("*", 226, 87));
  c.push_back(Field(IDC_GRAVITY_WATER_PERCENT, 234, 87));
  c.push_back(Sign("=", 283, 87));
  c.push_back(Field(IDC_GRAVITY_WATER, 290, 87));
  c.push_back(Sign("Kg", 338, 87));
  c.push_back(CalcButton(IDC_CALC_GRAVITY_WATER, 85));
  c.push_back(ClearButton(IDC_CLEAR_GRAVITY_WATER, 85));

  // Capillary pores and capillary water.
  c.push_back(Group("毛细孔隙与毛细管水", 7, 114, 421, 85));
  c.push_back(Picture(IDB_CAPILLARY_SHARE_FORMULA, 17, 129, 73, 11));
  c.push_back(Picture(IDB_CAPILLARY_SHARE_SYMBOL, 148, 128, 12, 12));
  c.push_back(Sign("=", 162, 127));
  c.push_back(Field(IDC_CAPILLARY_SHARE_COARSER_CLASS, 169, 127));
  c.push_back(Sign("+", 218, 127));
  c.push_back(Field(IDC_CAPILLARY_SHARE_FINER_CLASS, 224, 127));
  c.push_back(Sign("=", 273, 127));
  c.push_back(Field(IDC_CAPILLARY_SHARE, 280, 127));
  c.push_back(CalcButton(IDC_CALC_CAPILLARY_SHARE, 129));
  c.push_back(ClearButton(IDC_CLEAR_CAPILLARY_SHARE, 130));

  c.push_back(Picture(IDB_CAPILLARY_PERCENT_FORMULA, 17, 149, 68, 20));
  c.push_back(Picture(IDB_CAPILLARY_PERCENT_SYMBOL, 136, 151, 21, 10));
  c.push_back(Sign("=", 162, 150));
  c.push_back(Field(IDC_CAPILLARY_PERCENT_SHARE, 169, 150));
  c.push_back(Sign("/", 218, 150));
  c.push_back(Field(IDC_CAPILLARY_PERCENT_LAMBDA_IJ, 224, 150));
  c.push_back(Sign("=", 273, 150));
  c.push_back(Field(IDC_CAPILLARY_PERCENT, 280, 150));
  c.push_back(Sign("%", 328, 150));
  c.push_back(CalcButton(IDC_CALC_CAPILLARY_PERCENT, 152));
  c.push_back(ClearButton(IDC_CLEAR_CAPILLARY_PERCENT, 154));

  c.push_back(Picture(IDB_CAPILLARY_WATER_FORMULA, 17, 177, 98, 12));
  c.push_back(Label("毛细管水=", 131, 179, 37, 8));
  c.push_back(Field(IDC_CAPILLARY_WATER_CAPACITY, 169, 176));
  c.push_back(Sign("*", 218, 176));
  c.push_back(Field(IDC_CAPILLARY_WATER_PERCENT, 224, 176));
  c.push_back(Sign("=", 273, 176));
  c.push_back(Field(IDC_CAPILLARY_WATER, 280, 177));
  c.push_back(Sign("Kg", 328, 177));
  c.push_back(CalcButton(IDC_CALC_CAPILLARY_WATER, 177));
  c.push_back(ClearButton(IDC_CLEAR_CAPILLARY_WATER, 177));

  // Ineffective pores and ineffective water; the 计算 buttons come first in
  // the focus order of this group.
  c.push_back(Group("无效孔隙与无效水", 7, 203, 421, 73));
  c.push_back(CalcButton(IDC_CALC_INEFFECTIVE_SHARE, 214));
  c.push_back(CalcButton(IDC_CALC_INEFFECTIVE_PERCENT, 237));
  c.push_back(CalcButton(IDC_CALC_INEFFECTIVE_WATER, 256));

  c.push_back(Picture(IDB_INEFFECTIVE_SHARE_FORMULA, 17, 215, 70, 11));
  c.push_back(Picture(IDB_INEFFECTIVE_SHARE_SYMBOL, 144, 213, 12, 11));
  c.push_back(Sign("=", 158, 212));
  c.push_back(Field(IDC_INEFFECTIVE_SHARE_COARSER_CLASS, 165, 212));
  c.push_back(Sign("+", 214, 212));
  c.push_back(Field(IDC_INEFFECTIVE_SHARE_FINER_CLASS, 220, 212));
  c.push_back(Sign("=", 269, 212));
  c.push_back(Field(IDC_INEFFECTIVE_SHARE, 276, 212));

  c.push_back(Picture(IDB_INEFFECTIVE_PERCENT_FORMULA, 17, 235, 66, 20));
  c.push_back(Picture(IDB_INEFFECTIVE_PERCENT_SYMBOL, 136, 235, 29, 15));
  c.push_back(Sign("=", 161, 235));
  c.push_back(Field(IDC_INEFFECTIVE_PERCENT_SHARE, 165, 235));
  c.push_back(Sign("/", 214, 235));
  c.push_back(Field(IDC_INEFFECTIVE_PERCENT_LAMBDA_IJ, 220, 235));
  c.push_back(Sign("=", 269, 235));
  c.push_back(Field(IDC_INEFFECTIVE_PERCENT, 276, 235));
  c.push_back(Sign("%", 324, 235));

  c.push_back(Picture(IDB_INEFFECTIVE_WATER_FORMULA, 17, 259, 92, 11));
  c.push_back(Label("无效水=", 136, 257, 29, 8));
  c.push_back(Field(IDC_INEFFECTIVE_WATER_CAPACITY, 165, 254));
  c.push_back(Sign("*", 214, 254));
  c.push_back(Field(IDC_INEFFECTIVE_WATER_PERCENT, 220, 254));
  c.push_back(Sign("=", 269, 254));
  c.push_back(Field(IDC_INEFFECTIVE_WATER, 276, 256));
  c.push_back(Sign("Kg", 324, 256));

  c.push_back(ClearButton(IDC_CLEAR_INEFFECTIVE_SHARE, 214));
  c.push_back(ClearButton(IDC_CLEAR_INEFFECTIVE_PERCENT, 237));
  c.push_back(ClearButton(IDC_CLEAR_INEFFECTIVE_WATER, 256));
  return t;
}

}  // namespace

const DialogTemplate& PoreWaterTemplate() {
  static const DialogTemplate t = BuildPoreWater();
  return t;
}

}  // namespace res
