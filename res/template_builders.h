// Shorthands for writing dialog templates as tables.
#pragma once

#include <string>
#include <utility>

#include "framework/afx.h"
#include "framework/dialog_template.h"
#include "res/resource_ids.h"

namespace res {

// What each picture of the templates shows, written out for a screen reader;
// a formula as "result = term op term", which names the fields of its row.
inline std::string PictureText(int pictureId) {
  static const std::pair<int, const char*> kTexts[] = {
      {IDB_UNIT_DENSITY, "g·cm⁻³"},
      {IDB_SYMBOL_LAMBDA_I, "λi"},
      {IDB_SUM_FORMULA, "Σdi²λi%"},
      {IDB_UNIT_AREA, "cm²"},
      {IDB_SYMBOL_U, "u"},
      {IDB_UNIT_PERMEABILITY, "mm·min⁻¹"},
      {IDB_PI, "π=3.1416"},
      {IDB_AIR_SHARE_FORMULA, "λ空 = λ0.5-0.25 + λ0.25-0.10 + λ0.10-0.05"},
      {IDB_AIR_PERCENT_FORMULA, "λ空百分数 = λ空 / λij × 100%"},
      {IDB_GRAVITY_WATER_FORMULA, "重力水 = 饱和持水量 × λ空百分数"},
      {IDB_AIR_SHARE_SYMBOL, "λ空"},
      {IDB_AIR_PERCENT_SYMBOL, "λ空百分数"},
      {IDB_CAPILLARY_SHARE_FORMULA, "λ毛 = λ0.05-0.01 + λ0.01-0.003"},
      {IDB_CAPILLARY_PERCENT_FORMULA, "λ毛百分数 = λ毛 / λij × 100%"},
      {IDB_CAPILLARY_PERCENT_SYMBOL, "λ毛百分数"},
      {IDB_CAPILLARY_SHARE_SYMBOL, "λ毛"},
      {IDB_CAPILLARY_WATER_FORMULA, "毛细管水 = 饱和持水量 × λ毛百分数"},
      {IDB_INEFFECTIVE_SHARE_FORMULA, "λ无 = λ0.003-0.001 + λ<0.001"},
      {IDB_INEFFECTIVE_SHARE_SYMBOL, "λ无"},
      {IDB_INEFFECTIVE_PERCENT_FORMULA, "λ无百分数 = λ无 / λij × 100%"},
      {IDB_INEFFECTIVE_PERCENT_SYMBOL, "λ无百分数"},
      {IDB_INEFFECTIVE_WATER_FORMULA, "无效水 = 饱和持水量 × λ无百分数"},
  };
  for (const auto& [id, text] : kTexts) {
    if (id == pictureId) return text;
  }
  return {};
}

inline ControlTemplate Edit(int id, int x, int y, int cx, int cy, unsigned style = 0) {
  return {ControlKind::Edit, id, {}, x, y, cx, cy, style | WS_TABSTOP | WS_BORDER, 0};
}
inline ControlTemplate Button(int id, std::string text, int x, int y, int cx, int cy) {
  return {ControlKind::PushButton, id, std::move(text), x, y, cx, cy, WS_TABSTOP, 0};
}
inline ControlTemplate DefButton(int id, std::string text, int x, int y, int cx, int cy) {
  return {ControlKind::DefPushButton, id, std::move(text), x, y, cx, cy, WS_TABSTOP, 0};
}
inline ControlTemplate Label(std::string text, int x, int y, int cx, int cy, unsigned style = SS_LEFT) {
  return {ControlKind::Text, IDC_STATIC, std::move(text), x, y, cx, cy, style, 0};
}
inline ControlTemplate Group(std::string text, int x, int y, int cx, int cy) {
  return {ControlKind::GroupBox, IDC_STATIC, std::move(text), x, y, cx, cy, 0, 0};
}
inline ControlTemplate Picture(int pictureId, int x, int y, int cx, int cy) {
  return {ControlKind::Picture, IDC_STATIC, PictureText(pictureId), x, y, cx, cy, 0, pictureId};
}
inline ControlTemplate IconControl(int iconId, int x, int y) {
  return {ControlKind::Icon, IDC_STATIC, {}, x, y, 20, 20, 0, iconId};
}

}  // namespace res
