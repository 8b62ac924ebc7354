// The main window through its real widgets: layout, start values, focus
// order, the field handling shared by all calculators, the measured
// porosity, the window menu and the ways the window ends.
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QtTest>
#include <chrono>
#include <future>
#include <map>
#include <thread>

#include "res/resource_ids.h"
#include "store/workbook_statements.h"
#include "tests/ui/main_window_test_case.h"
#include "ui/main_calc_dlg.h"
#include "ui/shared_composition.h"

using namespace uitest;

namespace {

// The order Tab walks, from 退出程序, which has the focus at start-up.
const std::vector<int> kFocusOrder = {
    IDOK,
    IDC_PARTICLE_DENSITY, IDC_BULK_DENSITY, IDC_CALC_POROSITY, IDC_POROSITY,
    IDC_EPSILON, IDC_DELTA, IDC_BETA, IDC_GAMMA, IDC_CALC_COEFFICIENT_A, IDC_COEFFICIENT_A,
    IDC_CLEAR_POROSITY, IDC_CLEAR_COEFFICIENT_A,
    IDC_KMAX, IDC_SHARE_POROSITY, IDC_CALC_PERMEABLE_SHARE, IDC_CLEAR_PERMEABLE_SHARE, IDC_PERMEABLE_SHARE,
    IDC_PERCENT_OVER_1_0, IDC_ZERO_OVER_1_0,
    IDC_PERCENT_0_5_TO_0_25, IDC_ZERO_0_5_TO_0_25,
    IDC_PERCENT_0_25_TO_0_10, IDC_ZERO_0_25_TO_0_10,
    IDC_PERCENT_0_10_TO_0_05, IDC_ZERO_0_10_TO_0_05,
    IDC_PERCENT_0_05_TO_0_01, IDC_ZERO_0_05_TO_0_01,
    IDC_PERCENT_0_01_TO_0_003, IDC_ZERO_0_01_TO_0_003,
    IDC_PERCENT_0_003_TO_0_001, IDC_ZERO_0_003_TO_0_001,
    IDC_PERCENT_UNDER_0_001, IDC_ZERO_UNDER_0_001,
    IDC_ZERO_1_0_TO_0_5, IDC_PERCENT_1_0_TO_0_5,
    IDC_COMPOSITION_SUM, IDC_CALC_COMPOSITION_SUM,
    IDC_PERMEABILITY_POROSITY, IDC_CALC_PERMEABILITY, IDC_CLEAR_PERMEABILITY, IDC_PERMEABILITY,
    IDC_PERMEABILITY_A, IDC_PERMEABILITY_SUM,
    IDC_FORMULA_NOTES, IDC_PORE_WATER, IDC_CLEAR_ALL, IDC_THEORY_CURVES, IDC_REFERENCE_CHART};

const std::vector<int> kAllEdits = {
    IDC_PARTICLE_DENSITY, IDC_BULK_DENSITY, IDC_POROSITY,
    IDC_EPSILON, IDC_DELTA, IDC_BETA, IDC_GAMMA, IDC_COEFFICIENT_A,
    IDC_KMAX, IDC_SHARE_POROSITY, IDC_PERMEABLE_SHARE,
    IDC_PERCENT_OVER_1_0, IDC_PERCENT_1_0_TO_0_5, IDC_PERCENT_0_5_TO_0_25,
    IDC_PERCENT_0_25_TO_0_10, IDC_PERCENT_0_10_TO_0_05, IDC_PERCENT_0_05_TO_0_01,
    IDC_PERCENT_0_01_TO_0_003, IDC_PERCENT_0_003_TO_0_001, IDC_PERCENT_UNDER_0_001,
    IDC_MEDIAN_OVER_1_0, IDC_MEDIAN_1_0_TO_0_5, IDC_MEDIAN_0_5_TO_0_25,
    IDC_MEDIAN_0_25_TO_0_10, IDC_MEDIAN_0_10_TO_0_05, IDC_MEDIAN_0_05_TO_0_01,
    IDC_MEDIAN_0_01_TO_0_003, IDC_MEDIAN_0_003_TO_0_001, IDC_MEDIAN_UNDER_0_001,
    IDC_COMPOSITION_SUM,
    IDC_PERMEABILITY_POROSITY, IDC_PERMEABILITY_A, IDC_PERMEABILITY_SUM, IDC_PERMEABILITY};

// The three fields that show the measured porosity K%.
constexpr int kPorosityFields[] = {IDC_POROSITY, IDC_SHARE_POROSITY, IDC_PERMEABILITY_POROSITY};

std::map<int, QString> Snapshot(CDialog& dialog) {
  std::map<int, QString> texts;
  for (int id : kAllEdits) texts[id] = Text(dialog, id);
  return texts;
}

// Writes a distinct text into every field, bypassing the field handling.
void FillEveryField(CDialog& dialog) {
  for (int id : kAllEdits) Field(dialog, id)->setText(QString("v%1").arg(id));
}

}  // namespace

class MainWindowTest : public MainWindowTestCase {
  Q_OBJECT

 private slots:
  void layoutFollowsTheTemplate() {
    CMainCalcDlg& d = m_session->Dialog();
    QCOMPARE(d.windowTitle(), QString("欢迎使用土壤物理性质计算程序"));
    // The client area is the template's, below the menu bar; the window is
    // as much taller as the bar is high.
    const QSize client = d.MapDialogRect(0, 0, 523, 332).size();
    QVERIFY(d.MenuBarHeight() > 0);
    QCOMPARE(d.ClientRect(), QRect(QPoint(0, d.MenuBarHeight()), client));
    QCOMPARE(d.size(), client + QSize(0, d.MenuBarHeight()));
    // Every control keeps its template place and size in the client area.
    for (const ControlTemplate& control : d.Template().controls) {
      QWidget* widget = d.GetDlgItem(control.id);
      if (widget == nullptr || control.kind == ControlKind::Picture || control.kind == ControlKind::Icon) continue;
      QCOMPARE(widget->geometry().translated(-d.ClientRect().topLeft()),
               d.MapDialogRect(control.x, control.y, control.cx, control.cy));
    }
    QVERIFY(d.windowFlags() & Qt::WindowMinimizeButtonHint);
    QVERIFY(d.windowFlags() & Qt::WindowMaximizeButtonHint);
    QVERIFY(ButtonOf(d, IDOK)->isDefault());
    QCOMPARE(ButtonOf(d, IDOK)->text(), QString("退出程序"));
    // Every control, statics too, lies inside the client area, and the menu
    // bar above it.
    for (QWidget* child : d.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      const QRect within = qobject_cast<QMenuBar*>(child) != nullptr ? d.rect() : d.ClientRect();
      QVERIFY2(within.contains(child->geometry()), qPrintable(child->objectName()));
    }
    // The composition rows carry the full-width tilde.
    const auto labels = d.findChildren<QLabel*>();
    const bool hasTilde = std::any_of(labels.begin(), labels.end(),
                                      [](QLabel* l) { return l->text() == "0.003～0.001mm"; });
    QVERIFY(hasTilde);
  }

  void startValuesAndDisabledMedians() {
    CMainCalcDlg& d = m_session->Dialog();
    const std::vector<std::pair<int, const char*>> medians = {
        {IDC_MEDIAN_OVER_1_0, "0"},          {IDC_MEDIAN_1_0_TO_0_5, "0.075"},
        {IDC_MEDIAN_0_5_TO_0_25, "0.0375"},  {IDC_MEDIAN_0_25_TO_0_10, "0.0175"},
        {IDC_MEDIAN_0_10_TO_0_05, "0.0075"}, {IDC_MEDIAN_0_05_TO_0_01, "0.003"},
        {IDC_MEDIAN_0_01_TO_0_003, "0.0065"}, {IDC_MEDIAN_0_003_TO_0_001, "0.0002"},
        {IDC_MEDIAN_UNDER_0_001, "0"}};
    for (const auto& [id, text] : medians) {
      QCOMPARE(Text(d, id), QString(text));
      QVERIFY(!Field(d, id)->isEnabled());
    }
    for (int id : {IDC_PERCENT_OVER_1_0, IDC_PERCENT_1_0_TO_0_5, IDC_PERCENT_0_5_TO_0_25,
                   IDC_PERCENT_0_25_TO_0_10, IDC_PERCENT_0_10_TO_0_05, IDC_PERCENT_0_05_TO_0_01,
                   IDC_PERCENT_0_01_TO_0_003, IDC_PERCENT_0_003_TO_0_001, IDC_PERCENT_UNDER_0_001}) {
      QCOMPARE(Text(d, id), QString("0"));
    }
    for (const std::string& text : SharedComposition.classPercentText) QCOMPARE(text, std::string("0"));
    QCOMPARE(SharedComposition.lambdaIjText, std::string());
    QCOMPARE(d.RunCount(), 0);
  }

  void tabWalksTheFocusOrder() {
    CMainCalcDlg& d = m_session->Dialog();
    QCOMPARE(FocusedId(d), IDOK);
    std::vector<int> visited = {FocusedId(d)};
    for (std::size_t i = 1; i < kFocusOrder.size(); ++i) {
      QTest::keyClick(d.focusWidget(), Qt::Key_Tab);
      visited.push_back(FocusedId(d));
    }
    QCOMPARE(visited, kFocusOrder);
    QTest::keyClick(d.focusWidget(), Qt::Key_Tab);
    QCOMPARE(FocusedId(d), IDOK);  // and round again
  }

  void numericCheckOnLeavingAField_data() {
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("refused");
    QTest::newRow("comma") << IDC_PARTICLE_DENSITY << "2,5" << true;
    QTest::newRow("minus") << IDC_BULK_DENSITY << "-1" << true;
    QTest::newRow("exponent") << IDC_PERCENT_OVER_1_0 << "1e5" << true;
    QTest::newRow("blank") << IDC_PERCENT_UNDER_0_001 << " 3" << true;
    QTest::newRow("chinese") << IDC_PERCENT_0_25_TO_0_10 << "五" << true;
    QTest::newRow("two points") << IDC_PARTICLE_DENSITY << "1.2.3" << false;
    QTest::newRow("lone point") << IDC_PERCENT_1_0_TO_0_5 << "." << false;
    QTest::newRow("empty") << IDC_PERCENT_0_5_TO_0_25 << "" << false;
    QTest::newRow("digits") << IDC_BULK_DENSITY << "1.25" << false;
  }
  void numericCheckOnLeavingAField() {
    QFETCH(int, id);
    QFETCH(QString, typed);
    QFETCH(bool, refused);
    CMainCalcDlg& d = m_session->Dialog();
    TypeInto(d, id, typed);
    LeaveWithTab(d);
    if (refused) {
      QCOMPARE(m_session->Log().Texts(), std::vector<std::string>{"请输入数字"});
      QCOMPARE(Text(d, id), QString());
      QCOMPARE(FocusedId(d), id);
    } else {
      QVERIFY(m_session->Log().messages.empty());
      QCOMPARE(Text(d, id), typed);
    }
  }

  void refusedFieldTakesTheClick() {
    // The message comes before the button's work, and the click is spent.
    CMainCalcDlg& d = m_session->Dialog();
    TypeInto(d, IDC_BULK_DENSITY, "1.25");
    TypeInto(d, IDC_PARTICLE_DENSITY, "2,65");
    Click(d, IDC_CALC_POROSITY);
    QCOMPARE(m_session->Log().Texts(), std::vector<std::string>{"请输入数字"});
    QCOMPARE(Text(d, IDC_PARTICLE_DENSITY), QString());
    QCOMPARE(Text(d, IDC_POROSITY), QString());
    QCOMPARE(FocusedId(d), IDC_PARTICLE_DENSITY);
  }

  void complements_data() {
    QTest::addColumn<int>("source");
    QTest::addColumn<int>("partner");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expected");
    QTest::newRow("ε% gives δ%") << IDC_EPSILON << IDC_DELTA << "30" << "70";
    QTest::newRow("ε% above 100 gives a negative δ%") << IDC_EPSILON << IDC_DELTA << "120" << "-20";
    QTest::newRow("β% fraction gives γ% of its whole part") << IDC_BETA << IDC_GAMMA << "37.8" << "63";
    QTest::newRow("β% cleared gives γ% 100") << IDC_BETA << IDC_GAMMA << "" << "100";
    QTest::newRow("ε% beyond int saturates δ%") << IDC_EPSILON << IDC_DELTA << "99999999999999"
                                                << "-2147483547";
  }
  void complements() {
    QFETCH(int, source);
    QFETCH(int, partner);
    QFETCH(QString, typed);
    QFETCH(QString, expected);
    CMainCalcDlg& d = m_session->Dialog();
    TypeInto(d, source, "5");
    TypeInto(d, source, typed);
    QCOMPARE(Text(d, partner), expected);
  }

  void mirrorsCompositionAndLambda() {
    CMainCalcDlg& d = m_session->Dialog();
    TypeInto(d, IDC_PERCENT_OVER_1_0, "12345678901234567890");
    QCOMPARE(SharedComposition.classPercentText[0], std::string("12345678901234"));
    TypeInto(d, IDC_PERCENT_UNDER_0_001, "7.5");
    QCOMPARE(SharedComposition.classPercentText[8], std::string("7.5"));
    TypeInto(d, IDC_PERMEABLE_SHARE, "98.6693");
    QCOMPARE(SharedComposition.lambdaIjText, std::string("98.6693"));
    // The program's own writes are mirrored too.
    d.SetDlgItemText(IDC_PERCENT_0_05_TO_0_01, "20");
    QCOMPARE(SharedComposition.classPercentText[5], std::string("20"));
  }

  void clearButtons_data() {
    QTest::addColumn<int>("button");
    QTest::addColumn<QList<int>>("emptied");
    QTest::addColumn<QList<int>>("zeroed");
    QTest::newRow("the porosity group's 清空") << IDC_CLEAR_POROSITY
        << QList<int>{IDC_PARTICLE_DENSITY, IDC_BULK_DENSITY, IDC_POROSITY, IDC_SHARE_POROSITY} << QList<int>{};
    QTest::newRow("the coefficient-A group's 清空") << IDC_CLEAR_COEFFICIENT_A
        << QList<int>{IDC_EPSILON, IDC_DELTA, IDC_BETA, IDC_GAMMA, IDC_COEFFICIENT_A} << QList<int>{};
    QTest::newRow("the permeable-share group's 清空") << IDC_CLEAR_PERMEABLE_SHARE
        << QList<int>{IDC_KMAX, IDC_SHARE_POROSITY, IDC_PERMEABLE_SHARE} << QList<int>{};
    QTest::newRow("the permeability group's 清空") << IDC_CLEAR_PERMEABILITY
        << QList<int>{IDC_PERMEABILITY_POROSITY, IDC_PERMEABILITY_A, IDC_PERMEABILITY_SUM, IDC_PERMEABILITY}
        << QList<int>{};
    QTest::newRow("清零 of >1.0mm, with its median")
        << IDC_ZERO_OVER_1_0 << QList<int>{IDC_MEDIAN_OVER_1_0} << QList<int>{IDC_PERCENT_OVER_1_0};
    QTest::newRow("清零 of 1.0～0.5mm")
        << IDC_ZERO_1_0_TO_0_5 << QList<int>{} << QList<int>{IDC_PERCENT_1_0_TO_0_5};
    QTest::newRow("清零 of 0.5～0.25mm")
        << IDC_ZERO_0_5_TO_0_25 << QList<int>{} << QList<int>{IDC_PERCENT_0_5_TO_0_25};
    QTest::newRow("清零 of 0.25～0.10mm")
        << IDC_ZERO_0_25_TO_0_10 << QList<int>{} << QList<int>{IDC_PERCENT_0_25_TO_0_10};
    QTest::newRow("清零 of 0.10～0.05mm")
        << IDC_ZERO_0_10_TO_0_05 << QList<int>{} << QList<int>{IDC_PERCENT_0_10_TO_0_05};
    QTest::newRow("清零 of 0.05～0.01mm")
        << IDC_ZERO_0_05_TO_0_01 << QList<int>{} << QList<int>{IDC_PERCENT_0_05_TO_0_01};
    QTest::newRow("清零 of 0.01～0.003mm")
        << IDC_ZERO_0_01_TO_0_003 << QList<int>{} << QList<int>{IDC_PERCENT_0_01_TO_0_003};
    QTest::newRow("清零 of 0.003～0.001mm")
        << IDC_ZERO_0_003_TO_0_001 << QList<int>{} << QList<int>{IDC_PERCENT_0_003_TO_0_001};
    QTest::newRow("清零 of <0.001mm, with its median")
        << IDC_ZERO_UNDER_0_001 << QList<int>{IDC_MEDIAN_UNDER_0_001} << QList<int>{IDC_PERCENT_UNDER_0_001};
    QTest::newRow("数据清空")
        << IDC_CLEAR_ALL
        << QList<int>{IDC_PARTICLE_DENSITY, IDC_BULK_DENSITY, IDC_POROSITY, IDC_SHARE_POROSITY,
                      IDC_EPSILON, IDC_DELTA, IDC_BETA, IDC_GAMMA, IDC_COEFFICIENT_A, IDC_KMAX,
                      IDC_PERMEABLE_SHARE, IDC_PERMEABILITY_POROSITY, IDC_PERMEABILITY_A,
                      IDC_PERMEABILITY_SUM, IDC_PERMEABILITY, IDC_COMPOSITION_SUM}
        << QList<int>{IDC_PERCENT_OVER_1_0, IDC_PERCENT_1_0_TO_0_5, IDC_PERCENT_0_5_TO_0_25,
                      IDC_PERCENT_0_25_TO_0_10, IDC_PERCENT_0_10_TO_0_05, IDC_PERCENT_0_05_TO_0_01,
                      IDC_PERCENT_0_01_TO_0_003, IDC_PERCENT_0_003_TO_0_001, IDC_PERCENT_UNDER_0_001};
  }
  void clearButtons() {
    QFETCH(int, button);
    QFETCH(QList<int>, emptied);
    QFETCH(QList<int>, zeroed);
    CMainCalcDlg& d = m_session->Dialog();
    FillEveryField(d);
    std::map<int, QString> expected = Snapshot(d);
    for (int id : emptied) expected[id] = "";
    for (int id : zeroed) expected[id] = "0";
    Click(d, button);
    QCOMPARE(Snapshot(d), expected);
    QVERIFY(m_session->Log().messages.empty());
  }

  void dataClearResetsTheMirror() {
    CMainCalcDlg& d = m_session->Dialog();
    TypeInto(d, IDC_PERCENT_0_10_TO_0_05, "20");
    TypeInto(d, IDC_PERMEABLE_SHARE, "60");
    SharedComposition.permeableSum = 55;
    Click(d, IDC_CLEAR_ALL);
    for (const std::string& text : SharedComposition.classPercentText) QCOMPARE(text, std::string("0"));
    QCOMPARE(SharedComposition.lambdaIjText, std::string());
    QCOMPARE(SharedComposition.permeableSum, 55.0f);
    QCOMPARE(Text(d, IDC_MEDIAN_1_0_TO_0_5), QString("0.075"));  // medians are not restored, nor touched
  }

  void firstRowZeroBlanksItsMedianForGood() {
    CMainCalcDlg& d = m_session->Dialog();
    Click(d, IDC_ZERO_OVER_1_0);
    Click(d, IDC_CLEAR_ALL);
    QCOMPARE(Text(d, IDC_MEDIAN_OVER_1_0), QString());
    QVERIFY(!Field(d, IDC_MEDIAN_OVER_1_0)->isEnabled());
  }

  void measuredPorosity_data() {
    QTest::addColumn<QString>("particle");
    QTest::addColumn<QString>("bulk");
    QTest::addColumn<QString>("k");
    QTest::newRow("typical densities") << "2.65" << "1.25" << "52.8302%";
    QTest::newRow("bulk density half the particle density") << "2.7" << "1.35" << "50.0000%";
    QTest::newRow("bulk empty") << "2.65" << "" << "100.0000%";
    QTest::newRow("particle density past the 14 characters read")
        << "2.650000000000009" << "1.25" << "52.8302%";
  }
  void measuredPorosity() {
    QFETCH(QString, particle);
    QFETCH(QString, bulk);
    QFETCH(QString, k);
    CMainCalcDlg& d = m_session->Dialog();
    Field(d, IDC_PARTICLE_DENSITY)->setText(particle);
    Field(d, IDC_BULK_DENSITY)->setText(bulk);
    d.OnCalcPorosity();
    for (int id : kPorosityFields) QCOMPARE(Text(d, id), k);
  }

  void porosityRefusesBulkNotBelowParticle_data() {
    QTest::addColumn<QString>("particle");
    QTest::addColumn<QString>("bulk");
    QTest::newRow("particle empty") << "" << "1.25";
    QTest::newRow("both empty") << "" << "";
    QTest::newRow("equal") << "2.65" << "2.65";
    QTest::newRow("bulk above") << "1.2" << "2.65";
  }
  void porosityRefusesBulkNotBelowParticle() {
    QFETCH(QString, particle);
    QFETCH(QString, bulk);
    CMainCalcDlg& d = m_session->Dialog();
    for (int id : kPorosityFields) Field(d, id)->setText("earlier");
    TypeInto(d, IDC_PARTICLE_DENSITY, particle);
    TypeInto(d, IDC_BULK_DENSITY, bulk);
    Click(d, IDC_CALC_POROSITY);
    QCOMPARE(m_session->Log().Texts(), std::vector<std::string>{"土壤密度必须大于土壤容重"});
    QCOMPARE(Text(d, IDC_PARTICLE_DENSITY), QString());
    QCOMPARE(Text(d, IDC_BULK_DENSITY), QString());
    for (int id : kPorosityFields) QCOMPARE(Text(d, id), QString("earlier"));
  }

  void theoreticalCurvesChangeNothing() {
    CMainCalcDlg& d = m_session->Dialog();
    FillEveryField(d);
    const auto before = Snapshot(d);
    QString caption;
    WhenModalOpens([&](QWidget* modal) {
      caption = modal->windowTitle();
      QTest::keyClick(modal, Qt::Key_Escape);
    });
    Click(d, IDC_THEORY_CURVES);
    QCOMPARE(caption, QString("理论曲线"));
    QCOMPARE(Snapshot(d), before);
    QVERIFY(m_session->Log().messages.empty());
  }

  void windowMenuOpensTheAboutBox() {
    CMainCalcDlg& d = m_session->Dialog();
    FillEveryField(d);
    const auto before = Snapshot(d);
    QStringList menuItems;
    QString aboutCaption;
    QTimer::singleShot(0, [&] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      QVERIFY(menu != nullptr);
      QAction* about = nullptr;
      for (QAction* action : menu->actions()) {
        if (action->isSeparator()) continue;
        menuItems << action->text();
        if (action->data().toUInt() == IDM_ABOUTBOX) about = action;
      }
      WhenModalOpens([&](QWidget* modal) {
        aboutCaption = modal->windowTitle();
        QTest::keyClick(modal, Qt::Key_Return);  // its default button 确定
      });
      QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(about).center());
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(200, 5), d.mapToGlobal(QPoint(200, 5)));
    QApplication::sendEvent(&d, &event);
    QApplication::processEvents();
    QCOMPARE(menuItems, (QStringList{"关闭(&C)\tAlt+F4", "关于 Quorvel(&A)...", "批量计算(&B)..."}));
    QCOMPARE(aboutCaption, QString("关于 Quorvel"));
    QVERIFY(d.isVisible());
    QCOMPARE(Snapshot(d), before);
  }
};

// The ways a modal run of the main window ends.
class MainWindowEndTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { m_dir = std::make_unique<WorkingDirectory>(); }
  void cleanup() { m_dir.reset(); }

  void endsBy_data() {
    QTest::addColumn<int>("how");
    QTest::addColumn<int>("result");
    QTest::newRow("enter at once") << 0 << IDOK;
    QTest::newRow("escape") << 1 << IDCANCEL;
    QTest::newRow("close box") << 2 << IDCANCEL;
  }
  void endsBy() {
    QFETCH(int, how);
    QFETCH(int, result);
    CMainCalcDlg dialog;
    WhenModalOpens([how](QWidget* modal) {
      if (how == 0) QTest::keyClick(modal->focusWidget(), Qt::Key_Return);
      if (how == 1) QTest::keyClick(modal->focusWidget(), Qt::Key_Escape);
      if (how == 2) modal->close();
    });
    QCOMPARE(dialog.DoModal(), result);
  }

  // Handed the tables' making, as the program starts it, the window waits
  // for it where it would have made them, and the workbooks are those it
  // makes on its own, byte for byte.
  void opensOnceTheTablesHandedInAreMade() {
    std::promise<void> made;
    std::thread maker([&made] {
      // Late enough that a window that did not wait would open first.
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      CMainCalcDlg::CreateTables();
      made.set_value();
    });
    const QByteArrayList handedIn = WorkbooksWhenShown(made.get_future());
    maker.join();
    const WorkingDirectory own;
    const QByteArrayList madeByTheWindow = WorkbooksWhenShown({});
    QVERIFY(!madeByTheWindow[0].isEmpty() && !madeByTheWindow[1].isEmpty());
    QCOMPARE(handedIn, madeByTheWindow);
  }

 private:
  // Both workbooks' bytes in the working directory as the window shows.
  static QByteArrayList WorkbooksWhenShown(std::future<void> tablesBeingMade) {
    auto dialog = tablesBeingMade.valid() ? std::make_unique<CMainCalcDlg>(std::move(tablesBeingMade))
                                          : std::make_unique<CMainCalcDlg>();
    QByteArrayList bytes;
    WhenModalOpens([&bytes](QWidget* modal) {
      for (const char* workbook : {kExperimentWorkbook, kGridWorkbook}) {
        QFile file(QString::fromUtf8(workbook));
        bytes.append(file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
      }
      QTest::keyClick(modal->focusWidget(), Qt::Key_Return);
    });
    dialog->DoModal();
    return bytes;
  }

  std::unique_ptr<WorkingDirectory> m_dir;
};

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  int status = 0;
  {
    MainWindowTest windowTest;
    status |= QTest::qExec(&windowTest, argc, argv);
  }
  {
    MainWindowEndTest endTest;
    status |= QTest::qExec(&endTest, argc, argv);
  }
  return status;
}

#include "main_window_test.moc"
