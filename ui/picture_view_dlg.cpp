#include "ui/picture_view_dlg.h"

#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <array>

#include "res/resources.h"

namespace {

// Keys that stand for a bar's jump requests: Home and End move up and
// down, with Ctrl to the left and right edge.
struct JumpKey {
  int key;
  Qt::KeyboardModifiers modifiers;
  bool horizontal;
  QAbstractSlider::SliderAction action;
};

constexpr std::array<JumpKey, 4> kJumpKeys = {{
    {Qt::Key_Home, Qt::NoModifier, false, QAbstractSlider::SliderToMinimum},
    {Qt::Key_End, Qt::NoModifier, false, QAbstractSlider::SliderToMaximum},
    {Qt::Key_Home, Qt::ControlModifier, true, QAbstractSlider::SliderToMinimum},
    {Qt::Key_End, Qt::ControlModifier, true, QAbstractSlider::SliderToMaximum},
}};

// Keys that move the picture by a line or by a view's height.
struct StepKey {
  int key;
  int dx;  // in lines, or in views when byPage
  int dy;
  bool byPage;
};

constexpr std::array<StepKey, 6> kStepKeys = {{
    {Qt::Key_Up, 0, -1, false},
    {Qt::Key_Down, 0, 1, false},
    {Qt::Key_Left, -1, 0, false},
    {Qt::Key_Right, 1, 0, false},
    {Qt::Key_PageUp, 0, -1, true},
    {Qt::Key_PageDown, 0, 1, true},
}};

// A wheel's notch, in eighths of a degree.
constexpr int kWheelNotch = 120;

}  // namespace

CPictureViewDlg::CPictureViewDlg(const PictureViewConfig& config, QWidget* parent)
    : CDialog(config.templateId, ProgramResources(), parent), m_config(config) {}

void CPictureViewDlg::DoDataExchange() {
  m_view = qobject_cast<QFrame*>(GetDlgItem(m_config.viewId));
  m_vScroll = qobject_cast<QScrollBar*>(GetDlgItem(m_config.vScrollId));
  m_hScroll = qobject_cast<QScrollBar*>(GetDlgItem(m_config.hScrollId));
}

int CPictureViewDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  // The off-screen surface is made from the picture in LayoutPicture.
  m_vScroll->hide();
  m_hScroll->hide();
  // "Scroll here" of a bar's own menu sets the thumb without a request; it
  // is a position chosen directly, which moves nothing.
  connect(m_vScroll, &QScrollBar::valueChanged, this, [this](int value) {
    if (value != m_vOffset) OnVScroll(SB_THUMBPOSITION, value, m_vScroll);
  });
  connect(m_hScroll, &QScrollBar::valueChanged, this, [this](int value) {
    if (value != m_hOffset) OnHScroll(SB_THUMBPOSITION, value, m_hScroll);
  });
  LayoutPicture();
  return 1;
}

void CPictureViewDlg::LayoutPicture() {
  m_vOffset = 0;
  m_hOffset = 0;
  m_picture = LoadBitmapResource(m_config.pictureId);

  // The frame's line is its border; the picture goes inside it.
  m_viewRect = m_view->contentsRect().normalized();
  m_viewWidth = m_viewRect.width();
  m_viewHeight = m_viewRect.height();
  m_viewRect.moveTopLeft(m_view->mapTo(this, m_viewRect.topLeft()));
  m_viewLeft = m_viewRect.left();
  m_viewTop = m_viewRect.top();

  m_memDC = QPixmap::fromImage(m_picture);

  const PictureLayout layout = ComputePictureLayout(m_picture.size(), m_viewRect);
  m_drawX = layout.drawX;
  m_drawY = layout.drawY;
  m_vScroll->setGeometry(layout.vScrollRect);
  m_hScroll->setGeometry(layout.hScrollRect);
  m_hScrollInfo = layout.hScrollInfo;
  m_hScroll->setVisible(layout.showHScroll);
  GiveScrollInfo(m_hScroll, m_hScrollInfo);
  m_vScrollInfo = layout.vScrollInfo;
  m_vScroll->setVisible(layout.showVScroll);
  GiveScrollInfo(m_vScroll, m_vScrollInfo);
  update(m_viewRect.translated(-ClientOffset()));
}

void CPictureViewDlg::GiveScrollInfo(QScrollBar* bar, const ScrollInfo& info) {
  // A picture smaller than the view has a negative maximum; Qt keeps the
  // range at min..min then, and the bar is hidden anyway. The page of 0 is
  // not given to Qt: its small default page step already draws the fixed
  // thumb the page of 0 stands for, and the request handler undoes what
  // a trough click moves.
  bar->setRange(info.min, info.max);
  bar->setValue(info.pos);
}

void CPictureViewDlg::OnHScroll(unsigned code, int position, QScrollBar* bar) {
  m_hOffset = ScrolledOffset(code, m_hOffset, position, m_hScrollInfo.max);
  // Inside the bar's action this also overrides where Qt moved the thumb.
  m_hScroll->setValue(m_hOffset);
  AfterScrollRequest();
  CDialog::OnHScroll(code, position, bar);
}

void CPictureViewDlg::OnVScroll(unsigned code, int position, QScrollBar* bar) {
  m_vOffset = ScrolledOffset(code, m_vOffset, position, m_vScrollInfo.max);
  m_vScroll->setValue(m_vOffset);
  AfterScrollRequest();
  CDialog::OnVScroll(code, position, bar);
}

void CPictureViewDlg::AfterScrollRequest() {
  // The next paint draws over the old picture without clearing it first.
  m_suppressErase = 1;
  update(m_viewRect.translated(-ClientOffset()));  // the view as the window shows it now
}

int CPictureViewDlg::OnEraseBkgnd(QPainter& dc) {
  if (m_suppressErase) return 0;
  return CDialog::OnEraseBkgnd(dc);
}

void CPictureViewDlg::OnPaint(QPainter& dc) {
  if (IsIconic()) return;
  dc.drawPixmap(QPoint(m_drawX, m_drawY), m_memDC,
                QRect(m_hOffset, m_vOffset, m_viewWidth, m_viewHeight));
  m_suppressErase = 0;
  CDialog::OnPaint(dc);
}

void CPictureViewDlg::keyPressEvent(QKeyEvent* event) {
  for (const JumpKey& jump : kJumpKeys) {
    if (event->key() != jump.key || event->modifiers() != jump.modifiers) continue;
    // A hidden bar has nothing to scroll; its range maximum may be negative.
    QScrollBar* bar = jump.horizontal ? m_hScroll : m_vScroll;
    if (!bar->isHidden()) bar->triggerAction(jump.action);
    return;
  }
  if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
    for (const StepKey& step : kStepKeys) {
      if (event->key() != step.key) continue;
      const QSize unit = step.byPage ? QSize(m_viewWidth, m_viewHeight) : QSize(kLineStep, kLineStep);
      ScrollPictureBy(QPoint(step.dx * unit.width(), step.dy * unit.height()));
      return;
    }
  }
  CDialog::keyPressEvent(event);
}

// The wheel turns the picture down and up, with Shift (or a sideways
// wheel) left and right; a window whose client scrolls gets the turn the
// picture has no room for.
void CPictureViewDlg::wheelEvent(QWheelEvent* event) {
  QPoint turn = event->angleDelta();
  if ((event->modifiers() & Qt::ShiftModifier) && turn.x() == 0) turn = QPoint(turn.y(), 0);
  const bool sideways = turn.x() != 0 && !m_hScroll->isHidden();
  const bool upright = turn.y() != 0 && !m_vScroll->isHidden();
  if (!sideways && !upright) {
    CDialog::wheelEvent(event);
    return;
  }
  const int perNotch = QApplication::wheelScrollLines() * kLineStep;
  ScrollPictureBy(QPoint(sideways ? -turn.x() * perNotch / kWheelNotch : 0,
                         upright ? -turn.y() * perNotch / kWheelNotch : 0));
  event->accept();
}

void CPictureViewDlg::ScrollPictureBy(QPoint delta) {
  // As a thumb moved there: the bar and the picture follow alike.
  if (delta.x() != 0 && !m_hScroll->isHidden()) {
    OnHScroll(SB_THUMBTRACK, MovedOffset(m_hOffset, delta.x(), m_hScrollInfo.max), m_hScroll);
  }
  if (delta.y() != 0 && !m_vScroll->isHidden()) {
    OnVScroll(SB_THUMBTRACK, MovedOffset(m_vOffset, delta.y(), m_vScrollInfo.max), m_vScroll);
  }
}
