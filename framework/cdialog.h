// The dialog window of the framework, built over Qt: a modal window made
// from a dialog template, whose controls are addressed by id and whose
// notifications reach handlers through a message map.
#pragma once

#include <QDialog>
#include <QIcon>
#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "framework/afx.h"
#include "framework/dialog_resources.h"

class QLabel;
class QMenuBar;
class QPainter;
class QScrollBar;

// The notifications a message map can bind.
enum class Notify { Clicked, Changed, KillFocus };

class CDialog;

struct MessageEntry {
  Notify code;
  int id;
  std::function<void(CDialog&)> handler;
};

// Message map entries for a handler of the dialog class D.
template <class D>
MessageEntry OnNotify(Notify code, int id, void (D::*handler)()) {
  return {code, id, [handler](CDialog& dialog) { (static_cast<D&>(dialog).*handler)(); }};
}
template <class D>
MessageEntry OnClicked(int id, void (D::*handler)()) {
  return OnNotify(Notify::Clicked, id, handler);
}
template <class D>
MessageEntry OnChanged(int id, void (D::*handler)()) {
  return OnNotify(Notify::Changed, id, handler);
}
// A menu command reaches the message map as a button's click does, so that
// a menu item and a button of the same id do the same.
template <class D>
MessageEntry OnCommand(unsigned id, void (D::*handler)()) {
  return OnNotify(Notify::Clicked, static_cast<int>(id), handler);
}
template <class D>
MessageEntry OnKillFocus(int id, void (D::*handler)()) {
  return OnNotify(Notify::KillFocus, id, handler);
}

// A menu: the window menu of a dialog (Qt cannot extend the window
// manager's own), or a menu bar whose items are drop-down menus.
class CMenu {
 public:
  struct Item {
    unsigned flags;
    unsigned id;
    std::string text;
    std::vector<Item> popup;  // the items of a drop-down menu (MF_POPUP)
  };
  void AppendMenu(unsigned flags, unsigned id = 0, const std::string& text = {});
  void AppendPopup(const CMenu& popup, const std::string& text);
  const std::vector<Item>& Items() const { return m_items; }

 private:
  std::vector<Item> m_items;
};

// Scroll request codes of a scroll bar.
enum ScrollCode : unsigned {
  SB_LINEUP = 0,
  SB_LINEDOWN = 1,
  SB_PAGEUP = 2,
  SB_PAGEDOWN = 3,
  SB_THUMBPOSITION = 4,
  SB_THUMBTRACK = 5,
  SB_TOP = 6,
  SB_BOTTOM = 7,
  SB_ENDSCROLL = 8,
};

class CDialog : public QDialog {
 public:
  CDialog(int templateId, const DialogResources& resources, QWidget* parent = nullptr);
  ~CDialog() override;

  // Creates the window, initialises it and runs it until EndDialog.
  int DoModal();
  // Creates, initialises and shows the window without a modal run.
  void Create();
  void EndDialog(int result);

  // Text of a control, cut to maxBytes in the Chinese code page.
  static constexpr std::size_t kWholeText = static_cast<std::size_t>(-1);
  std::string GetDlgItemText(int id, std::size_t maxBytes) const;
  void SetDlgItemText(int id, const std::string& text);
  QWidget* GetDlgItem(int id) const;
  void EnableDlgItem(int id, bool enable);
  // Marks a control with a hint the user may read or ignore: a warning
  // colour and the hint as its tool tip. It blocks nothing and moves nothing;
  // an empty hint takes the mark away.
  void SetDlgItemHint(int id, const std::string& hint);
  void GotoDlgCtrl(int id);

  CMenu* GetSystemMenu();  // nullptr when the template has no system menu
  // Gives the window a menu bar above its client area: the window grows by
  // its height, and the client, its controls and their order stay as they
  // are. Each item's command goes through the message map.
  // An item's text may end in a tab and its shortcut ("样品信息(&I)...\tCtrl+I"),
  // which then works from anywhere in the window.
  void SetMenu(const CMenu& menu);
  // A text at the menu bar's right end, which the window keeps up to date.
  void SetMenuBarText(const std::string& text);
  int MenuBarHeight() const;
  // The window manager's icon; before the window's first frame is drawn it
  // waits for that frame, since Qt hands the window manager every size of
  // the icon, each read and converted.
  void SetIcon(const QIcon& icon, bool big);
  bool IsIconic() const;
  // Dialog units to pixels through the template font's base units.
  QRect MapDialogRect(int x, int y, int cx, int cy) const;
  const DialogTemplate& Template() const { return *m_template; }

  // Runs window code so that no failure escapes into the event loop: a
  // failure is reported in a box with a stop icon and the window goes on.
  void RunGuarded(const std::function<void()>& work);
  // Delivers a notification as the control would.
  void Dispatch(Notify code, int id);
  // Opens the window menu at a position on the screen.
  void ShowSystemMenu(const QPoint& globalPos);

  // The template's client area in pixels: the window's size below its menu
  // bar, fixed unless the template has WS_THICKFRAME, and then only its
  // first size. A fixed
  // window that does not fit the screen's available area is made as large
  // as the area allows and shows this much through two scroll bars,
  // scrolled by ClientOffset; a resizable one is made smaller instead.
  QSize ClientSize() const;
  bool Resizable() const;
  QPoint ClientOffset() const { return m_clientOffset; }
  // Where the client shows in the window: below the menu bar, inside the
  // scroll bars.
  QRect ClientRect() const;
  bool ScrollsClient() const;
  // Fits the window to the available area of its screen again.
  void FitToScreen();

 protected:
  virtual int OnInitDialog();
  virtual void DoDataExchange() {}
  virtual void OnOK();
  virtual void OnCancel();
  virtual void OnSysCommand(unsigned id, long param);
  virtual int OnEraseBkgnd(QPainter& dc);
  virtual void OnPaint(QPainter& dc);
  virtual void OnHScroll(unsigned code, int position, QScrollBar* bar);
  virtual void OnVScroll(unsigned code, int position, QScrollBar* bar);
  virtual const std::vector<MessageEntry>& GetMessageMap() const;

  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void CreateControls();
  void InitWindow();
  QWidget* CreateControl(const ControlTemplate& control);
  void NameControls();
  void ConnectNotifications(QWidget* widget, const ControlTemplate& control);
  void ConnectScrollBar(QScrollBar* bar, bool horizontal);
  void QueueKillFocus(int id);
  bool RunPendingKillFocus();
  void PressEnter();
  // Fitting to the screen and scrolling the client (screen_fitting.cpp).
  QMargins FrameMargins() const;
  // The size a fixed window takes in room, with the scroll bars it needs.
  QSize FitFixed(QSize room);
  void PlaceInside(const QRect& area, QSize outer);
  QScrollBar* ClientScrollBar(Qt::Orientation orientation);
  void ScrollClientTo(QPoint offset);
  void ScrollIntoView(const QWidget* control);
  void PaintScrollCorner(QPainter& dc);
  void SetIconAfterFirstFrame();
  // The client's top-left corner in the window, scrolled.
  QPoint ClientOrigin() const;

  const DialogResources* m_resources;
  const DialogTemplate* m_template;
  int m_baseX = 0;
  int m_baseY = 0;
  bool m_created = false;
  bool m_hasSystemMenu = false;
  CMenu m_systemMenu;
  QMenuBar* m_menuBar = nullptr;
  QLabel* m_menuBarText = nullptr;
  std::map<int, QWidget*> m_controls;
  std::vector<QWidget*> m_placed;  // every control of the template, statics too
  std::vector<int> m_pendingKillFocus;
  QScrollBar* m_clientHScroll = nullptr;
  QScrollBar* m_clientVScroll = nullptr;
  QPoint m_clientOffset;
  bool m_fittedWithFrame = false;
  bool m_firstFrameDrawn = false;
  QIcon m_iconAfterFirstFrame;
};

// The window the application runs as its main window.
CDialog* AfxGetMainWnd();
void AfxSetMainWnd(CDialog* window);
