#include "framework/cdialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <algorithm>
#include <new>

#include "base/code_page.h"
#include "base/exception.h"
#include "framework/control_names.h"
#include "framework/fonts.h"
#include "framework/message_box.h"

namespace {

CDialog* g_mainWindow = nullptr;

// Rounds as the platform's MulDiv does for the positive values of layouts.
int MulDiv(int value, int numerator, int denominator) {
  const long long product = static_cast<long long>(value) * numerator;
  const long long half = denominator / 2;
  return static_cast<int>(product >= 0 ? (product + half) / denominator
                                       : (product - half) / denominator);
}

const DialogTemplate& TemplateOrFail(const DialogResources& resources, int id) {
  const DialogTemplate* found = resources.findTemplate(id);
  if (found == nullptr) throw CException("找不到窗口模板 " + std::to_string(id) + "。");
  return *found;
}

bool TakesFocus(ControlKind kind) {
  switch (kind) {
    case ControlKind::PushButton:
    case ControlKind::DefPushButton:
    case ControlKind::Edit:
      return true;
    default:
      return false;
  }
}

Qt::Alignment TextAlignment(unsigned style) {
  if (style & SS_RIGHT) return Qt::AlignRight | Qt::AlignTop;
  if (style & SS_CENTER) return Qt::AlignHCenter | Qt::AlignTop;
  return Qt::AlignLeft | Qt::AlignTop;
}

// The focus a menu takes while it is open: the menu bar's for the keyboard,
// a drop-down's.
bool MenuTookFocus(Qt::FocusReason reason) {
  return reason == Qt::PopupFocusReason || reason == Qt::MenuBarFocusReason;
}

Qt::WindowFlags FlagsFor(unsigned style) {
  Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
  if (style & WS_SYSMENU) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  if (style & WS_MINIMIZEBOX) flags |= Qt::WindowMinimizeButtonHint;
  if (style & WS_MAXIMIZEBOX) flags |= Qt::WindowMaximizeButtonHint;
  return flags;
}

}  // namespace

void CMenu::AppendMenu(unsigned flags, unsigned id, const std::string& text) {
  m_items.push_back({flags, id, text, {}});
}

void CMenu::AppendPopup(const CMenu& popup, const std::string& text) {
  m_items.push_back({MF_POPUP, 0, text, popup.Items()});
}

CDialog* AfxGetMainWnd() { return g_mainWindow; }
void AfxSetMainWnd(CDialog* window) { g_mainWindow = window; }

CDialog::CDialog(int templateId, const DialogResources& resources, QWidget* parent)
    : QDialog(parent), m_resources(&resources), m_template(&TemplateOrFail(resources, templateId)) {
  setWindowFlags(FlagsFor(m_template->style));
  setWindowTitle(QString::fromStdString(m_template->caption));
  const QFont font = TemplateFont(QString::fromStdString(m_template->fontFace), m_template->pointSize);
  setFont(font);
  // The base units of the template font, as the platform computes them.
  const QFontMetrics metrics(font);
  const int letters = metrics.horizontalAdvance(
      QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  m_baseX = (letters / 26 + 1) / 2;
  m_baseY = metrics.height();
  m_hasSystemMenu = (m_template->style & WS_SYSMENU) != 0;
  // Erasing is the window's own business, so that a window may skip it.
  setAttribute(Qt::WA_OpaquePaintEvent);
  auto* menuKey = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Space), this);
  connect(menuKey, &QShortcut::activated, this, [this] { ShowSystemMenu(mapToGlobal(QPoint(0, 0))); });
}

CDialog::~CDialog() {
  if (g_mainWindow == this) g_mainWindow = nullptr;
}

QRect CDialog::MapDialogRect(int x, int y, int cx, int cy) const {
  return QRect(MulDiv(x, m_baseX, 4), MulDiv(y, m_baseY, 8), MulDiv(cx, m_baseX, 4),
               MulDiv(cy, m_baseY, 8));
}

QSize CDialog::ClientSize() const { return MapDialogRect(0, 0, m_template->cx, m_template->cy).size(); }

void CDialog::CreateControls() {
  if (Resizable()) {
    resize(ClientSize());
  } else {
    setFixedSize(ClientSize());
  }
  QWidget* previous = nullptr;
  for (const ControlTemplate& control : m_template->controls) {
    QWidget* widget = CreateControl(control);
    m_placed.push_back(widget);
    if (control.id != IDC_STATIC) m_controls[control.id] = widget;
    if (control.style & WS_DISABLED) widget->setEnabled(false);
    if (TakesFocus(control.kind)) {
      widget->setFocusPolicy(Qt::StrongFocus);
      if (previous != nullptr) QWidget::setTabOrder(previous, widget);
      previous = widget;
    } else {
      widget->setFocusPolicy(Qt::NoFocus);
    }
    ConnectNotifications(widget, control);
  }
  NameControls();
  // Group frames lie beneath the controls they surround.
  for (QGroupBox* group : findChildren<QGroupBox*>(Qt::FindDirectChildrenOnly)) group->lower();
  m_created = true;
}

// What a screen reader says for each control; the description stays free
// for the hint a field may carry.
void CDialog::NameControls() {
  const std::vector<std::string> names = ControlNames(*m_template);
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (!names[i].empty()) m_placed[i]->setAccessibleName(QString::fromStdString(names[i]));
  }
}

QWidget* CDialog::CreateControl(const ControlTemplate& control) {
  const QRect rect = MapDialogRect(control.x, control.y, control.cx, control.cy);
  const QString text = QString::fromStdString(control.text);
  QWidget* widget = nullptr;
  switch (control.kind) {
    case ControlKind::PushButton:
    case ControlKind::DefPushButton: {
      auto* button = new QPushButton(text, this);
      button->setAutoDefault(false);
      button->setDefault(control.kind == ControlKind::DefPushButton);
      widget = button;
      break;
    }
    case ControlKind::Edit: {
      auto* edit = new QLineEdit(this);
      edit->setFrame(true);
      widget = edit;
      break;
    }
    case ControlKind::Text: {
      auto* label = new QLabel(text, this);
      label->setAlignment(TextAlignment(control.style));
      label->setWordWrap(true);
      widget = label;
      break;
    }
    case ControlKind::GroupBox:
      widget = new QGroupBox(text, this);
      break;
    case ControlKind::Picture: {
      auto* label = new QLabel(this);
      const QImage image = m_resources->loadBitmap(control.resourceId);
      label->setPixmap(QPixmap::fromImage(image));
      widget = label;
      widget->setGeometry(rect.topLeft().x(), rect.topLeft().y(), image.width(), image.height());
      widget->show();
      return widget;  // a picture keeps its own size
    }
    case ControlKind::Icon: {
      auto* label = new QLabel(this);
      label->setPixmap(m_resources->loadIcon(control.resourceId).pixmap(32, 32));
      widget = label;
      widget->setGeometry(rect.x(), rect.y(), 32, 32);
      widget->show();
      return widget;
    }
    case ControlKind::Frame: {
      auto* frame = new QFrame(this);
      frame->setFrameStyle(QFrame::Box | QFrame::Plain);
      frame->setLineWidth(1);
      QPalette palette = frame->palette();
      palette.setColor(QPalette::WindowText, Qt::black);
      frame->setPalette(palette);
      widget = frame;
      break;
    }
    case ControlKind::HScrollBar:
    case ControlKind::VScrollBar: {
      const bool horizontal = control.kind == ControlKind::HScrollBar;
      auto* bar = new QScrollBar(horizontal ? Qt::Horizontal : Qt::Vertical, this);
      ConnectScrollBar(bar, horizontal);
      widget = bar;
      break;
    }
  }
  widget->setGeometry(rect);
  widget->setObjectName(QStringLiteral("ctl%1").arg(control.id));
  widget->show();
  return widget;
}

void CDialog::ConnectNotifications(QWidget* widget, const ControlTemplate& control) {
  const int id = control.id;
  if (auto* button = qobject_cast<QPushButton*>(widget)) {
    connect(button, &QPushButton::clicked, this, [this, id] {
      // A field check that shows its message takes the click, as on the
      // platform the message box takes the mouse.
      if (RunPendingKillFocus()) return;
      Dispatch(Notify::Clicked, id);
    });
  } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
    connect(edit, &QLineEdit::textChanged, this, [this, id] { Dispatch(Notify::Changed, id); });
  }
  // For its focus: a field's kill-focus check, and the scrolling into view.
  if (TakesFocus(control.kind)) widget->installEventFilter(this);
}

void CDialog::ConnectScrollBar(QScrollBar* bar, bool horizontal) {
  auto deliver = [this, bar, horizontal](unsigned code) {
    const int position = bar->sliderPosition();
    RunGuarded([&] {
      if (horizontal) {
        OnHScroll(code, position, bar);
      } else {
        OnVScroll(code, position, bar);
      }
    });
  };
  connect(bar, &QScrollBar::actionTriggered, this, [deliver](int action) {
    switch (action) {
      case QAbstractSlider::SliderSingleStepSub: deliver(SB_LINEUP); break;
      case QAbstractSlider::SliderSingleStepAdd: deliver(SB_LINEDOWN); break;
      case QAbstractSlider::SliderPageStepSub: deliver(SB_PAGEUP); break;
      case QAbstractSlider::SliderPageStepAdd: deliver(SB_PAGEDOWN); break;
      case QAbstractSlider::SliderMove: deliver(SB_THUMBTRACK); break;
      case QAbstractSlider::SliderToMinimum: deliver(SB_TOP); break;
      case QAbstractSlider::SliderToMaximum: deliver(SB_BOTTOM); break;
      default: break;
    }
  });
  connect(bar, &QScrollBar::sliderReleased, this, [deliver] {
    deliver(SB_THUMBPOSITION);
    deliver(SB_ENDSCROLL);
  });
}

void CDialog::InitWindow() {
  if (!m_created) CreateControls();
  int focusFirst = 1;
  RunGuarded([&] { focusFirst = OnInitDialog(); });
  FitToScreen();
  if (focusFirst == 0) return;
  for (const ControlTemplate& control : m_template->controls) {
    QWidget* widget = GetDlgItem(control.id);
    if (widget != nullptr && TakesFocus(control.kind) && widget->isEnabled()) {
      widget->setFocus(Qt::OtherFocusReason);
      return;
    }
  }
}

void CDialog::Create() {
  InitWindow();
  show();
}

int CDialog::DoModal() {
  InitWindow();
  // The window that opened this one waits, disabled, as on the platform, and
  // gets back the focus it had: disabling it took the focus away, and Qt
  // would give it to its first control, the default button.
  CDialog* owner = AfxGetMainWnd();
  const bool disableOwner = owner != nullptr && owner != this && owner->isEnabled();
  const QPointer<QWidget> ownerFocus = disableOwner ? owner->focusWidget() : nullptr;
  if (disableOwner) owner->setEnabled(false);
  const int result = exec();
  if (disableOwner) {
    owner->setEnabled(true);
    owner->activateWindow();
    if (ownerFocus != nullptr && ownerFocus->isEnabled()) ownerFocus->setFocus(Qt::ActiveWindowFocusReason);
  }
  return result;
}

void CDialog::EndDialog(int result) { done(result); }

int CDialog::OnInitDialog() {
  DoDataExchange();
  return 1;
}

void CDialog::OnOK() { EndDialog(IDOK); }
void CDialog::OnCancel() { EndDialog(IDCANCEL); }

void CDialog::OnSysCommand(unsigned id, long /*param*/) {
  if ((id & 0xFFF0u) == SC_CLOSE) OnCancel();
}

int CDialog::OnEraseBkgnd(QPainter& dc) {
  // The window as it is now, in template coordinates: a resized window
  // paints opaquely beyond its template's size too.
  dc.fillRect(rect().translated(m_clientOffset), palette().window());
  return 1;
}

void CDialog::OnPaint(QPainter& /*dc*/) {}
void CDialog::OnHScroll(unsigned, int, QScrollBar*) {}
void CDialog::OnVScroll(unsigned, int, QScrollBar*) {}

const std::vector<MessageEntry>& CDialog::GetMessageMap() const {
  static const std::vector<MessageEntry> none;
  return none;
}

void CDialog::Dispatch(Notify code, int id) {
  for (const MessageEntry& entry : GetMessageMap()) {
    if (entry.code == code && entry.id == id) {
      RunGuarded([&] { entry.handler(*this); });
      return;
    }
  }
  if (code == Notify::Clicked && id == IDOK) RunGuarded([this] { OnOK(); });
  if (code == Notify::Clicked && id == IDCANCEL) RunGuarded([this] { OnCancel(); });
}

void CDialog::RunGuarded(const std::function<void()>& work) {
  std::string failure;
  try {
    work();
    return;
  } catch (const CException& e) {
    failure = e.Message();
  } catch (const std::bad_alloc&) {
    failure = CMemoryException().Message();
  } catch (const std::exception& e) {
    failure = e.what();
  } catch (...) {
    failure = "发生了未知错误。";
  }
  try {
    AfxMessageBox(failure, MB_ICONSTOP);
  } catch (...) {
    // Nothing may reach the event loop, not even a failing report.
  }
}

QWidget* CDialog::GetDlgItem(int id) const {
  const auto found = m_controls.find(id);
  return found == m_controls.end() ? nullptr : found->second;
}

std::string CDialog::GetDlgItemText(int id, std::size_t maxBytes) const {
  QString text;
  QWidget* widget = GetDlgItem(id);
  if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
    text = edit->text();
  } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
    text = button->text();
  } else if (auto* label = qobject_cast<QLabel*>(widget)) {
    text = label->text();
  } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
    text = group->title();
  }
  return base::CutToBytes(text.toStdString(), maxBytes);
}

void CDialog::SetDlgItemText(int id, const std::string& text) {
  QWidget* widget = GetDlgItem(id);
  const QString value = QString::fromStdString(text);
  if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
    // An edit control reports a change for every text it is given, even the
    // same text again.
    if (edit->text() == value) {
      Dispatch(Notify::Changed, id);
    } else {
      edit->setText(value);
    }
  } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
    button->setText(value);
  } else if (auto* label = qobject_cast<QLabel*>(widget)) {
    label->setText(value);
  } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
    group->setTitle(value);
  }
}

void CDialog::EnableDlgItem(int id, bool enable) {
  if (QWidget* widget = GetDlgItem(id)) widget->setEnabled(enable);
}

void CDialog::SetDlgItemHint(int id, const std::string& hint) {
  QWidget* widget = GetDlgItem(id);
  if (widget == nullptr) return;
  widget->setToolTip(QString::fromStdString(hint));
  widget->setAccessibleDescription(QString::fromStdString(hint));
  if (hint.empty()) {
    widget->setPalette(QPalette());
    return;
  }
  QPalette marked = widget->palette();
  marked.setColor(QPalette::Base, QColor(255, 236, 179));  // amber, as a warning
  marked.setColor(QPalette::Text, QColor(140, 40, 0));
  widget->setPalette(marked);
}

void CDialog::GotoDlgCtrl(int id) {
  if (QWidget* widget = GetDlgItem(id)) {
    widget->setFocus(Qt::OtherFocusReason);
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) edit->selectAll();
  }
}

CMenu* CDialog::GetSystemMenu() { return m_hasSystemMenu ? &m_systemMenu : nullptr; }

void CDialog::SetMenu(const CMenu& menu) {
  const int before = MenuBarHeight();
  delete m_menuBar;
  m_menuBar = new QMenuBar(this);
  m_menuBar->setObjectName(QStringLiteral("menuBar"));
  // The client scrolls beneath it.
  m_menuBar->setAutoFillBackground(true);
  for (const CMenu::Item& popupItem : menu.Items()) {
    QMenu* popup = m_menuBar->addMenu(QString::fromStdString(popupItem.text));
    for (const CMenu::Item& item : popupItem.popup) {
      if (item.flags & MF_SEPARATOR) {
        popup->addSeparator();
        continue;
      }
      const int id = static_cast<int>(item.id);
      const QStringList textAndShortcut = QString::fromStdString(item.text).split(QLatin1Char('\t'));
      QAction* action = popup->addAction(textAndShortcut.front());
      if (textAndShortcut.size() > 1) action->setShortcut(QKeySequence(textAndShortcut.back()));
      connect(action, &QAction::triggered, this, [this, id] { Dispatch(Notify::Clicked, id); });
    }
  }
  m_menuBar->setGeometry(0, 0, width(), m_menuBar->sizeHint().height());
  m_menuBar->show();
  const int grown = MenuBarHeight() - before;
  for (QWidget* widget : m_placed) widget->move(widget->pos() + QPoint(0, grown));
  if (Resizable()) {
    resize(width(), height() + grown);
  } else {
    setFixedSize(width(), height() + grown);
  }
}

void CDialog::SetMenuBarText(const std::string& text) {
  if (m_menuBar == nullptr) return;
  if (m_menuBarText == nullptr) {
    m_menuBarText = new QLabel(m_menuBar);
    m_menuBarText->setObjectName(QStringLiteral("menuBarText"));
    m_menuBarText->setContentsMargins(0, 0, 8, 0);
    m_menuBar->setCornerWidget(m_menuBarText, Qt::TopRightCorner);
  }
  m_menuBarText->setText(QString::fromStdString(text));
  m_menuBarText->adjustSize();
  // Set again, so that the bar places the text of its new width.
  m_menuBar->setCornerWidget(m_menuBarText, Qt::TopRightCorner);
}

int CDialog::MenuBarHeight() const { return m_menuBar == nullptr ? 0 : m_menuBar->height(); }

void CDialog::SetIcon(const QIcon& icon, bool /*big*/) {
  if (m_firstFrameDrawn) {
    setWindowIcon(icon);
  } else {
    m_iconAfterFirstFrame = icon;
  }
}

void CDialog::SetIconAfterFirstFrame() {
  if (m_firstFrameDrawn) return;
  m_firstFrameDrawn = true;
  if (m_iconAfterFirstFrame.isNull()) return;
  // Queued: the frame is sent to the screen once this paint has returned.
  QMetaObject::invokeMethod(this, [this] {
    setWindowIcon(m_iconAfterFirstFrame);
    m_iconAfterFirstFrame = QIcon();
  }, Qt::QueuedConnection);
}

bool CDialog::IsIconic() const { return isMinimized(); }

void CDialog::ShowSystemMenu(const QPoint& globalPos) {
  if (!m_hasSystemMenu) return;
  QMenu menu(this);
  QAction* close = menu.addAction(QStringLiteral("关闭(&C)\tAlt+F4"));
  close->setData(SC_CLOSE);
  for (const CMenu::Item& item : m_systemMenu.Items()) {
    if (item.flags & MF_SEPARATOR) {
      menu.addSeparator();
    } else {
      menu.addAction(QString::fromStdString(item.text))->setData(item.id);
    }
  }
  QAction* chosen = menu.exec(globalPos);
  if (chosen == nullptr) return;
  const unsigned id = chosen->data().toUInt();
  RunGuarded([&] { OnSysCommand(id, 0); });
}

void CDialog::QueueKillFocus(int id) {
  m_pendingKillFocus.push_back(id);
  QMetaObject::invokeMethod(this, [this] { RunPendingKillFocus(); }, Qt::QueuedConnection);
}

bool CDialog::RunPendingKillFocus() {
  const unsigned boxesBefore = MessageBoxCount();
  while (!m_pendingKillFocus.empty()) {
    const int id = m_pendingKillFocus.front();
    m_pendingKillFocus.erase(m_pendingKillFocus.begin());
    Dispatch(Notify::KillFocus, id);
  }
  return MessageBoxCount() != boxesBefore;
}

bool CDialog::eventFilter(QObject* watched, QEvent* event) {
  // A control that takes the focus is scrolled into view, however it got it,
  // but for the start focus: the focus event a dialog sends as it shows (to
  // a control that has no focus yet) and the focus given back as a window
  // becomes active leave the view where the window starts, at its top left.
  if (event->type() == QEvent::FocusIn) {
    auto* control = static_cast<QWidget*>(watched);
    if (control->hasFocus() && static_cast<QFocusEvent*>(event)->reason() != Qt::ActiveWindowFocusReason) {
      ScrollIntoView(control);
    }
  }
  // A menu opening leaves the focus where it is, as on the platform: no check.
  if (event->type() == QEvent::FocusOut && isVisible() && qobject_cast<QLineEdit*>(watched) != nullptr &&
      !MenuTookFocus(static_cast<QFocusEvent*>(event)->reason())) {
    for (const auto& [id, widget] : m_controls) {
      if (widget == watched) {
        QueueKillFocus(id);
        break;
      }
    }
  }
  return QDialog::eventFilter(watched, event);
}

void CDialog::PressEnter() {
  if (auto* focused = qobject_cast<QPushButton*>(focusWidget())) {
    if (focused->isEnabled()) focused->click();
    return;
  }
  for (const ControlTemplate& control : m_template->controls) {
    if (control.kind != ControlKind::DefPushButton) continue;
    if (auto* button = qobject_cast<QPushButton*>(GetDlgItem(control.id))) {
      if (button->isEnabled()) button->click();
      return;
    }
  }
  // Without a default button Enter is the window's accept.
  RunGuarded([this] { OnOK(); });
}

void CDialog::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  if ((key == Qt::Key_Return || key == Qt::Key_Enter) &&
      (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
    PressEnter();
  } else if (key == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    RunGuarded([this] { OnCancel(); });
  } else {
    QDialog::keyPressEvent(event);
  }
}

void CDialog::closeEvent(QCloseEvent* event) {
  // The close box is the window menu's Close.
  event->ignore();
  RunGuarded([this] { OnSysCommand(SC_CLOSE, 0); });
}

void CDialog::contextMenuEvent(QContextMenuEvent* event) { ShowSystemMenu(event->globalPos()); }

void CDialog::paintEvent(QPaintEvent* /*event*/) {
  QPainter dc(this);
  PaintScrollCorner(dc);
  // The window's own drawing is in template coordinates, as its controls are.
  dc.translate(ClientOrigin());
  RunGuarded([&] {
    OnEraseBkgnd(dc);
    OnPaint(dc);
  });
  SetIconAfterFirstFrame();
}

void CDialog::resizeEvent(QResizeEvent* event) {
  if (m_menuBar != nullptr) m_menuBar->resize(width(), m_menuBar->height());
  QDialog::resizeEvent(event);
}

void CDialog::changeEvent(QEvent* event) {
  // The first activation knows the window manager's real frame.
  if (event->type() == QEvent::ActivationChange && isActiveWindow() && !m_fittedWithFrame) {
    m_fittedWithFrame = true;
    FitToScreen();
  }
  QDialog::changeEvent(event);
}
