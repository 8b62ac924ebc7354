// Dialog layouts as data: a window's caption, size, font and styles, and
// its controls in template order (which is also the keyboard focus order).
// Positions and sizes are in dialog units.
#pragma once

#include <string>
#include <vector>

enum class ControlKind {
  PushButton,
  DefPushButton,  // the button that Enter presses
  Edit,           // single-line, scrolls horizontally, bordered
  Text,           // static text
  GroupBox,
  Picture,        // a bitmap resource shown at its own size
  Icon,           // icon resource 128
  Frame,          // a black frame whose inside the window draws itself
  HScrollBar,
  VScrollBar,
};

struct ControlTemplate {
  ControlKind kind;
  int id;
  std::string text;  // caption, UTF-8
  int x, y, cx, cy;
  unsigned style = 0;   // WS_DISABLED, SS_RIGHT, ...
  int resourceId = 0;   // picture number for Picture and Icon
};

struct DialogTemplate {
  int id;
  std::string caption;
  int cx, cy;
  std::string fontFace;
  int pointSize;
  unsigned style;  // WS_SYSMENU, WS_MINIMIZEBOX, WS_MAXIMIZEBOX, ...
  std::vector<ControlTemplate> controls;
};
