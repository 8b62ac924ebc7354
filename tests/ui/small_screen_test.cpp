// Every window on a screen too small for it, and on one large enough: run
// once on a laptop's 1366 x 768 at 150 % (QUORVEL_EXPECT_SCROLL=1) and once
// on a desktop's screen (QUORVEL_EXPECT_SCROLL=0). A window that does not fit
// keeps its layout and scale, lies inside the available area, and shows
// every control through its scroll bars and to the keyboard; a window that
// fits has no scroll bars. A resizable window is made smaller instead, and
// never scrolls.
#include <QMenuBar>
#include <QScreen>
#include <QScrollBar>
#include <QtTest>
#include <memory>

#include "res/resource_ids.h"
#include "tests/ui/main_window_session.h"
#include "ui/picture_view_dlg.h"
#include "ui/pore_water_dlg.h"
#include "ui/theory_curves_dlg.h"
#include "ui/uncertainty_dlg.h"

using namespace uitest;

namespace {

enum class Window { Main, PoreWater, FormulaNotes, ReferenceChart, Uncertainty };

std::unique_ptr<CDialog> Open(Window window) {
  switch (window) {
    case Window::Main: return std::make_unique<CMainCalcDlg>();
    case Window::PoreWater: return std::make_unique<CPoreWaterDlg>();
    case Window::FormulaNotes: return std::make_unique<CPictureViewDlg>(kFormulaNotesView);
    case Window::ReferenceChart: return std::make_unique<CPictureViewDlg>(kReferenceChartView);
    case Window::Uncertainty:
      return std::make_unique<CUncertaintyDlg>(calc::ChainInput{"2.65", "1.25", {}, std::nullopt});
  }
  return nullptr;
}

QScrollBar* ClientBar(CDialog& d, const char* name) { return d.findChild<QScrollBar*>(name, Qt::FindDirectChildrenOnly); }

bool Shown(QScrollBar* bar) { return bar != nullptr && bar->isVisible(); }

// The part of the window the controls show through: below the menu bar,
// inside the scroll bars.
QRect View(CDialog& d) {
  QScrollBar* h = ClientBar(d, "clientHScroll");
  QScrollBar* v = ClientBar(d, "clientVScroll");
  const int top = d.MenuBarHeight();
  return QRect(0, top, Shown(v) ? v->x() : d.width(), (Shown(h) ? h->y() : d.height()) - top);
}

// Where a control lies in the client area, however it is scrolled.
QRect InClient(CDialog& d, const QWidget* control) {
  return control->geometry().translated(d.ClientOffset() - QPoint(0, d.MenuBarHeight()));
}

// The controls of the template: every direct child but the window's own
// bars and its menu bar.
QList<QWidget*> Controls(CDialog& d) {
  QList<QWidget*> controls;
  for (QWidget* child : d.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (!child->objectName().startsWith("client") && qobject_cast<QMenuBar*>(child) == nullptr) controls << child;
  }
  return controls;
}

void ScrollTo(CDialog& d, QPoint offset) {
  if (QScrollBar* h = ClientBar(d, "clientHScroll")) h->setValue(offset.x());
  if (QScrollBar* v = ClientBar(d, "clientVScroll")) v->setValue(offset.y());
  QCoreApplication::processEvents();
}

}  // namespace

class SmallScreenTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { m_session = std::make_unique<MainWindowSession>(); }
  void cleanup() { m_session.reset(); }

  void windowFitsAndShowsEveryControl_data() {
    // Whether the window is too large for the laptop whatever the frame (the
    // picture windows fit there but for a tall frame).
    QTest::addColumn<Window>("window");
    QTest::addColumn<bool>("tooLarge");
    QTest::newRow("main window") << Window::Main << true;
    QTest::newRow("pore-water window") << Window::PoreWater << true;
    QTest::newRow("formula notes") << Window::FormulaNotes << false;
    QTest::newRow("reference chart") << Window::ReferenceChart << false;
    QTest::newRow("uncertainty window") << Window::Uncertainty << true;
  }

  void windowFitsAndShowsEveryControl() {
    QFETCH(Window, window);
    QFETCH(bool, tooLarge);
    const bool laptop = qEnvironmentVariableIntValue("QUORVEL_EXPECT_SCROLL") != 0;
    if (window != Window::Main) QVERIFY(m_session->Show());
    std::unique_ptr<CDialog> owned = window == Window::Main ? nullptr : Open(window);
    CDialog& d = owned ? *owned : m_session->Dialog();
    QVERIFY(ShowActive(d));
    const QRect area = d.screen()->availableGeometry();

    // Inside the available area, frame and all.
    QVERIFY2(area.contains(d.frameGeometry()),
             qPrintable(QString("frame %1,%2 %3x%4 outside %5x%6")
                            .arg(d.frameGeometry().x()).arg(d.frameGeometry().y())
                            .arg(d.frameGeometry().width()).arg(d.frameGeometry().height())
                            .arg(area.width()).arg(area.height())));
    const QSize client = d.ClientSize();
    QCOMPARE(client, d.MapDialogRect(0, 0, d.Template().cx, d.Template().cy).size());
    if (laptop && tooLarge) QVERIFY(d.ScrollsClient());
    if (!d.ScrollsClient()) {
      QVERIFY(!laptop || !tooLarge);
      QCOMPARE(d.size(), client + QSize(0, d.MenuBarHeight()));
      QVERIFY(ClientBar(d, "clientHScroll") == nullptr && ClientBar(d, "clientVScroll") == nullptr);
      return;
    }
    QVERIFY(d.width() < client.width() || d.height() < client.height());

    // The layout and its scale are the template's, wherever it is scrolled.
    for (const QPoint offset : {QPoint(0, 0), QPoint(client.width(), client.height())}) {
      ScrollTo(d, offset);
      for (const ControlTemplate& control : d.Template().controls) {
        QWidget* widget = d.GetDlgItem(control.id);
        // Pictures and icons keep their own size; a picture window lays out
        // its bars around its picture.
        if (widget == nullptr || control.kind == ControlKind::Picture || control.kind == ControlKind::Icon ||
            control.kind == ControlKind::HScrollBar || control.kind == ControlKind::VScrollBar) {
          continue;
        }
        QCOMPARE(InClient(d, widget), d.MapDialogRect(control.x, control.y, control.cx, control.cy));
      }
    }

    // Every control, statics too, can be scrolled into view, both its
    // top-left and its bottom-right corner.
    const QRect view = View(d);
    for (QWidget* control : Controls(d)) {
      const QRect content = InClient(d, control);
      const QByteArray name = (control->objectName() + " at " + QString::number(content.x()) + "," +
                               QString::number(content.y())).toUtf8();
      ScrollTo(d, content.topLeft());
      QVERIFY2(view.contains(control->geometry().topLeft()), name.constData());
      ScrollTo(d, content.bottomRight() - QPoint(view.width(), view.height()) + QPoint(1, 1));
      QVERIFY2(view.contains(control->geometry().bottomRight()), name.constData());
    }

    // Tab reaches every control of the focus order, and each is then shown
    // whole, wherever the window was scrolled. (A picture window has none.)
    ScrollTo(d, QPoint(0, 0));
    QWidget* first = d.focusWidget();
    int visited = 0;
    if (first != nullptr) {
      do {
        QVERIFY(d.focusWidget() != nullptr);
        QTest::keyClick(d.focusWidget(), Qt::Key_Tab);
        QCoreApplication::processEvents();
        QWidget* focused = d.focusWidget();
        QVERIFY2(view.contains(focused->geometry()), qPrintable(focused->objectName()));
        ++visited;
      } while (d.focusWidget() != first && visited < 200);
      QCOMPARE(d.focusWidget(), first);
    }
    if (owned) owned->done(0);
  }

  // The focus a window starts with (the main window's 退出程序, at its bottom
  // right) leaves the view at the top left, where step 1 is; a focus moved by
  // the keyboard is still scrolled into view.
  void startFocusLeavesTheViewAtItsStart() {
    const bool laptop = qEnvironmentVariableIntValue("QUORVEL_EXPECT_SCROLL") != 0;
    CMainCalcDlg& d = m_session->Dialog();
    QVERIFY(ShowActive(d));
    QCOMPARE(d.focusWidget(), d.GetDlgItem(IDOK));
    QCOMPARE(d.ClientOffset(), QPoint(0, 0));
    QVERIFY(View(d).contains(d.GetDlgItem(IDC_PARTICLE_DENSITY)->geometry()));
    if (!laptop) return;
    QVERIFY(!View(d).contains(d.GetDlgItem(IDOK)->geometry()));
    QTest::keyClick(d.focusWidget(), Qt::Key_Backtab);
    QCoreApplication::processEvents();
    QVERIFY(d.ClientOffset() != QPoint(0, 0));
    QVERIFY(View(d).contains(d.focusWidget()->geometry()));
  }

  void resizableWindowFitsWithoutScrolling() {
    const bool laptop = qEnvironmentVariableIntValue("QUORVEL_EXPECT_SCROLL") != 0;
    QVERIFY(m_session->Show());
    CTheoryCurvesDlg d(calc::SampleTexts{});
    QVERIFY(d.Resizable());
    QVERIFY(ShowActive(d));
    const QRect area = d.screen()->availableGeometry();
    QVERIFY(area.contains(d.frameGeometry()));
    QVERIFY(!d.ScrollsClient());
    QVERIFY(ClientBar(d, "clientHScroll") == nullptr && ClientBar(d, "clientVScroll") == nullptr);
    const QSize client = d.ClientSize();
    if (laptop) {
      QVERIFY(d.width() < client.width() || d.height() < client.height());
    } else {
      QCOMPARE(d.size(), client + QSize(0, d.MenuBarHeight()));
    }
    // Laid out again at that size: every control lies whole inside it.
    for (const ControlTemplate& control : d.Template().controls) {
      QWidget* widget = d.GetDlgItem(control.id);
      QVERIFY2(widget != nullptr && d.rect().contains(widget->geometry()), control.text.c_str());
    }
    QVERIFY(d.maximumSize().width() > d.width());
    d.done(0);
  }

 private:
  std::unique_ptr<MainWindowSession> m_session;
};

QTEST_MAIN(SmallScreenTest)
#include "small_screen_test.moc"
