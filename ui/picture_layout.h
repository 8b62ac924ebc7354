// The arithmetic of the scrolled picture window, free of widgets: where the
// picture and its bars go for a picture size and a view rectangle, and
// where a scroll request or a key or the wheel leaves the offset.
#pragma once

#include <QRect>
#include <QSize>

// What a bar was last given: its range, page and thumb position.
struct ScrollInfo {
  int min = 0;
  int max = 0;
  int page = 0;
  int pos = 0;

  friend bool operator==(const ScrollInfo&, const ScrollInfo&) = default;
};

// Thickness of both bars in pixels; they stand outside the view.
inline constexpr int kScrollBarThickness = 18;

struct PictureLayout {
  int drawX = 0;  // where the picture's visible block is drawn
  int drawY = 0;
  QRect vScrollRect;
  QRect hScrollRect;
  bool showVScroll = false;
  bool showHScroll = false;
  ScrollInfo hScrollInfo;
  ScrollInfo vScrollInfo;
};

// The layout of a picture of that size behind a view rectangle given in
// the window's client coordinates.
PictureLayout ComputePictureLayout(QSize picture, const QRect& view);

// The offset after a scroll request of one bar: only the thumb drag and
// the jumps to the start and the end move the picture.
int ScrolledOffset(unsigned code, int offset, int position, int rangeMax);

// Pixels an arrow key moves the picture; a wheel's notch moves it this much
// for each line the desktop scrolls by.
inline constexpr int kLineStep = 20;

// The offset moved by delta pixels, kept between 0 and rangeMax (0 when
// the picture is no larger than the view, whose maximum is negative).
int MovedOffset(int offset, int delta, int rangeMax);
