#include "ui/picture_layout.h"

#include <algorithm>

#include "framework/cdialog.h"

PictureLayout ComputePictureLayout(QSize picture, const QRect& view) {
  const int width = picture.width();
  const int height = picture.height();
  PictureLayout layout;
  layout.drawX = view.left();
  layout.drawY = view.top();
  layout.vScrollRect =
      QRect(view.left() + view.width(), view.top(), kScrollBarThickness, view.height());
  layout.hScrollRect =
      QRect(layout.drawX, layout.drawY + view.height(), view.width(), kScrollBarThickness);

  layout.hScrollInfo = {0, width - view.width(), 0, 0};
  layout.showHScroll = width > view.width();
  if (!layout.showHScroll) {
    // A narrow picture is centred, and the vertical bar follows its right edge.
    layout.drawX = view.left() + (view.width() - width) / 2;
    layout.vScrollRect =
        QRect(layout.drawX + width, layout.drawY, kScrollBarThickness, view.height());
  }

  layout.vScrollInfo = {0, height - view.height(), 0, 0};
  layout.showVScroll = height > view.height();
  if (!layout.showVScroll) {
    layout.drawY = view.top() + (view.height() - height) / 2;
    layout.hScrollRect =
        QRect(layout.drawX, layout.drawY + height, view.width(), kScrollBarThickness);
  }
  return layout;
}

int ScrolledOffset(unsigned code, int offset, int position, int rangeMax) {
  switch (code) {
    case SB_THUMBTRACK:
      return position;
    case SB_TOP:
      return 0;
    case SB_BOTTOM:
      return rangeMax;
    default:
      return offset;  // arrows, troughs, release and end of scrolling
  }
}

int MovedOffset(int offset, int delta, int rangeMax) {
  return std::clamp(offset + delta, 0, std::max(0, rangeMax));
}
