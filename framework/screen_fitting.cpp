// A window larger than the screen's available area: fitted inside it and
// placed there, its client scrolled by bars of its own, a control that takes
// the focus scrolled into view, the wheel turning the bars.
#include <QApplication>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>
#include <algorithm>

#include "framework/cdialog.h"

namespace {

// A window manager's frame before the window shows its own: a title bar and
// thin borders.
constexpr QMargins kTypicalFrame(4, 30, 4, 4);
// Room kept around a control scrolled into view.
constexpr int kScrollMargin = 6;

bool Shown(const QScrollBar* bar) { return bar != nullptr && !bar->isHidden(); }

}  // namespace

QMargins CDialog::FrameMargins() const {
  const auto around = [](const QWidget& window) {
    const QRect frame = window.frameGeometry();
    const QRect inner = window.geometry();
    return QMargins(inner.left() - frame.left(), inner.top() - frame.top(),
                    frame.right() - inner.right(), frame.bottom() - inner.bottom());
  };
  if (isVisible()) return around(*this);
  const CDialog* main = AfxGetMainWnd();
  if (main != nullptr && main != this && main->isVisible()) return around(*main);
  return kTypicalFrame;
}

bool CDialog::ScrollsClient() const { return Shown(m_clientHScroll) || Shown(m_clientVScroll); }

QRect CDialog::ClientRect() const {
  const int top = MenuBarHeight();
  const int right = Shown(m_clientVScroll) ? m_clientVScroll->x() : width();
  const int bottom = Shown(m_clientHScroll) ? m_clientHScroll->y() : height();
  return QRect(0, top, right, bottom - top);
}

QPoint CDialog::ClientOrigin() const { return QPoint(0, MenuBarHeight()) - m_clientOffset; }

QScrollBar* CDialog::ClientScrollBar(Qt::Orientation orientation) {
  QScrollBar*& bar = orientation == Qt::Horizontal ? m_clientHScroll : m_clientVScroll;
  if (bar == nullptr) {
    bar = new QScrollBar(orientation, this);
    bar->setObjectName(orientation == Qt::Horizontal ? QStringLiteral("clientHScroll")
                                                     : QStringLiteral("clientVScroll"));
    bar->setFocusPolicy(Qt::NoFocus);
    connect(bar, &QScrollBar::valueChanged, this, [this, orientation](int value) {
      ScrollClientTo(orientation == Qt::Horizontal ? QPoint(value, m_clientOffset.y())
                                                   : QPoint(m_clientOffset.x(), value));
    });
  }
  return bar;
}

bool CDialog::Resizable() const { return (m_template->style & WS_THICKFRAME) != 0; }

// A window that does not fit the available area is made to fit and placed
// inside it. A fixed window keeps the template's layout and scale and lets
// the rest be reached by scrolling, the bars appearing only then; a
// resizable one lays itself out at the smaller size.
void CDialog::FitToScreen() {
  const QScreen* screen = this->screen();
  if (screen == nullptr) return;
  // A spare pixel all round: at fractional scales the frame's pixels round.
  const QRect area = screen->availableGeometry().marginsRemoved(QMargins(1, 1, 1, 1));
  const QMargins frame = FrameMargins();
  const QSize room = area.size().shrunkBy(frame);
  const QSize wanted = Resizable() ? size() : ClientSize() + QSize(0, MenuBarHeight());
  const bool fits = wanted.width() <= room.width() && wanted.height() <= room.height();
  QSize window = wanted.boundedTo(room);
  if (Resizable()) {
    setMinimumSize(minimumSize().boundedTo(room));
    resize(window);
  } else {
    window = FitFixed(room);  // also when it fits: a fit made before may have shown bars
  }
  if (!fits) PlaceInside(area, window.grownBy(frame));
}

// The menu bar stands above the client and takes its share of the room.
QSize CDialog::FitFixed(QSize room) {
  const int top = MenuBarHeight();
  room.rheight() -= top;
  const QSize client = ClientSize();
  const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
  bool horizontal = client.width() > room.width();
  bool vertical = client.height() > room.height();
  // A bar takes room from the other direction.
  if (vertical && !horizontal) horizontal = client.width() + bar > room.width();
  if (horizontal && !vertical) vertical = client.height() + bar > room.height();
  const QSize window(horizontal ? room.width() : client.width() + (vertical ? bar : 0),
                     vertical ? room.height() : client.height() + (horizontal ? bar : 0));
  const QSize view(window.width() - (vertical ? bar : 0), window.height() - (horizontal ? bar : 0));
  setFixedSize(window.width(), window.height() + top);

  if (horizontal || ScrollsClient()) {
    QScrollBar* h = ClientScrollBar(Qt::Horizontal);
    h->setGeometry(0, top + window.height() - bar, view.width(), bar);
    h->setRange(0, std::max(0, client.width() - view.width()));
    h->setPageStep(view.width());
    h->setSingleStep(m_baseY * 2);
    h->setVisible(horizontal);
    h->raise();
  }
  if (vertical || ScrollsClient()) {
    QScrollBar* v = ClientScrollBar(Qt::Vertical);
    v->setGeometry(window.width() - bar, top, bar, view.height());
    v->setRange(0, std::max(0, client.height() - view.height()));
    v->setPageStep(view.height());
    v->setSingleStep(m_baseY * 2);
    v->setVisible(vertical);
    v->raise();
  }
  ScrollClientTo(QPoint(horizontal ? m_clientOffset.x() : 0, vertical ? m_clientOffset.y() : 0));
  return size();
}

// Where the window manager put it when that is inside, else centred in it.
void CDialog::PlaceInside(const QRect& area, QSize outer) {
  const QPoint placed = isVisible() ? frameGeometry().topLeft()
                                    : area.topLeft() + QPoint((area.width() - outer.width()) / 2,
                                                              (area.height() - outer.height()) / 2);
  move(std::clamp(placed.x(), area.left(), std::max(area.left(), area.right() + 1 - outer.width())),
       std::clamp(placed.y(), area.top(), std::max(area.top(), area.bottom() + 1 - outer.height())));
}

void CDialog::ScrollClientTo(QPoint offset) {
  offset.setX(Shown(m_clientHScroll) ? std::clamp(offset.x(), 0, m_clientHScroll->maximum()) : 0);
  offset.setY(Shown(m_clientVScroll) ? std::clamp(offset.y(), 0, m_clientVScroll->maximum()) : 0);
  if (offset == m_clientOffset) return;
  const QPoint shift = m_clientOffset - offset;
  m_clientOffset = offset;
  for (QWidget* widget : m_placed) widget->move(widget->pos() + shift);
  if (m_clientHScroll != nullptr) m_clientHScroll->setValue(offset.x());
  if (m_clientVScroll != nullptr) m_clientVScroll->setValue(offset.y());
  update();
}

void CDialog::ScrollIntoView(const QWidget* control) {
  if (!ScrollsClient()) return;
  const QWidget* placed = control;
  while (placed != nullptr && placed->parentWidget() != this) placed = placed->parentWidget();
  if (placed == nullptr || placed == m_clientHScroll || placed == m_clientVScroll) return;
  if (placed == m_menuBar) return;
  const QRect wanted = placed->geometry().translated(-ClientOrigin()).marginsAdded(
      QMargins(kScrollMargin, kScrollMargin, kScrollMargin, kScrollMargin));
  const QSize view = ClientRect().size();
  QPoint offset = m_clientOffset;
  if (wanted.right() >= offset.x() + view.width()) offset.setX(wanted.right() + 1 - view.width());
  if (wanted.left() < offset.x()) offset.setX(wanted.left());
  if (wanted.bottom() >= offset.y() + view.height()) offset.setY(wanted.bottom() + 1 - view.height());
  if (wanted.top() < offset.y()) offset.setY(wanted.top());
  ScrollClientTo(offset);
}

void CDialog::PaintScrollCorner(QPainter& dc) {
  if (Shown(m_clientHScroll) && Shown(m_clientVScroll)) {
    // The corner between the two bars belongs to no control.
    dc.fillRect(QRect(m_clientVScroll->x(), m_clientHScroll->y(), m_clientVScroll->width(),
                      m_clientHScroll->height()),
                palette().window());
  }
}

void CDialog::wheelEvent(QWheelEvent* event) {
  QScrollBar* bar = Shown(m_clientVScroll) ? m_clientVScroll : m_clientHScroll;
  if (Shown(bar)) {
    QCoreApplication::sendEvent(bar, event);
  } else {
    QDialog::wheelEvent(event);
  }
}
