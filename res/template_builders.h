// Shorthands for writing dialog templates as tables.
#pragma once

#include <string>

#include "framework/afx.h"
#include "framework/dialog_template.h"

namespace res {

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
  return {ControlKind::Picture, IDC_STATIC, {}, x, y, cx, cy, 0, pictureId};
}
inline ControlTemplate IconControl(int iconId, int x, int y) {
  return {ControlKind::Icon, IDC_STATIC, {}, x, y, 20, 20, 0, iconId};
}

}  // namespace res
