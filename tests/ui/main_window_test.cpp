// The main window through its real widgets: layout, start values, focus
// order, the field handling shared by all calculators, the measured
// porosity, the window menu and the ways the window ends.
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QtTest>
#include <map>

#include "tests/ui/main_window_test_case.h"
#include "ui/main_calc_dlg.h"
#include "ui/shared_composition.h"

using namespace uitest;

namespace {

const std::vector<int> kFocusOrder = {
    1,    1001, 1005, 1004, 1007, 1006, 1008, 1009, 1011, 1012, 1013, 1016, 1017, 1018, 1020,
    1021, 1022, 1024, 1014, 1023, 1027, 1028, 1030, 1031, 1033, 1034, 1036, 1037, 1039, 1040,
    1042, 1043, 1045, 1046, 1025, 1019, 1049, 1051, 1052, 1053, 1054, 1056, 1055, 1057, 1047,
    1048, 1050, 1058, 1059};

const std::vector<int> kAllEdits = {1001, 1005, 1007, 1006, 1008, 1009, 1011, 1013, 1018, 1020,
                                    1024, 1014, 1019, 1027, 1030, 1033, 1036, 1039, 1042, 1045,
                                    1010, 1015, 1026, 1029, 1032, 1035, 1038, 1041, 1044, 1049,
                                    1052, 1055, 1057, 1056};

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
    QCOMPARE(d.size(), d.MapDialogRect(0, 0, 523, 332).size());
    QVERIFY(d.windowFlags() & Qt::WindowMinimizeButtonHint);
    QVERIFY(d.windowFlags() & Qt::WindowMaximizeButtonHint);
    QVERIFY(ButtonOf(d, IDOK)->isDefault());
    QCOMPARE(ButtonOf(d, IDOK)->text(), QString("退出程序"));
    // Every control lies inside the window.
    for (QWidget* child : d.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      QVERIFY2(d.rect().contains(child->geometry()), qPrintable(child->objectName()));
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
        {1010, "0"},     {1015, "0.075"},  {1026, "0.0375"}, {1029, "0.0175"}, {1032, "0.0075"},
        {1035, "0.003"}, {1038, "0.0065"}, {1041, "0.0002"}, {1044, "0"}};
    for (const auto& [id, text] : medians) {
      QCOMPARE(Text(d, id), QString(text));
      QVERIFY(!Field(d, id)->isEnabled());
    }
    for (int id : {1014, 1019, 1027, 1030, 1033, 1036, 1039, 1042, 1045}) QCOMPARE(Text(d, id), QString("0"));
    for (const std::string& text : SharedComposition.classPercentText) QCOMPARE(text, std::string("0"));
    QCOMPARE(SharedComposition.lambdaIjText, std::string());
    QCOMPARE(d.RunCount(), 0);
  }

  void tabWalksTheFocusOrder() {
    CMainCalcDlg& d = m_session->Dialog();
    QCOMPARE(FocusedId(d), 1);
    std::vector<int> visited = {FocusedId(d)};
    for (std::size_t i = 1; i < kFocusOrder.size(); ++i) {
      QTest::keyClick(d.focusWidget(), Qt::Key_Tab);
      visited.push_back(FocusedId(d));
    }
    QCOMPARE(visited, kFocusOrder);
    QTest::keyClick(d.focusWidget(), Qt::Key_Tab);
    QCOMPARE(FocusedId(d), 1);  // and round again
  }

  void numericCheckOnLeavingAField_data() {
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("refused");
    QTest::newRow("comma") << 1001 << "2,5" << true;
    QTest::newRow("minus") << 1005 << "-1" << true;
    QTest::newRow("exponent") << 1014 << "1e5" << true;
    QTest::newRow("blank") << 1045 << " 3" << true;
    QTest::newRow("chinese") << 1030 << "五" << true;
    QTest::newRow("two points") << 1001 << "1.2.3" << false;
    QTest::newRow("lone point") << 1019 << "." << false;
    QTest::newRow("empty") << 1027 << "" << false;
    QTest::newRow("digits") << 1005 << "1.25" << false;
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
    TypeInto(d, 1005, "1.25");
    TypeInto(d, 1001, "2,65");
    Click(d, 1004);
    QCOMPARE(m_session->Log().Texts(), std::vector<std::string>{"请输入数字"});
    QCOMPARE(Text(d, 1001), QString());
    QCOMPARE(Text(d, 1007), QString());
    QCOMPARE(FocusedId(d), 1001);
  }

  void complements_data() {
    QTest::addColumn<int>("source");
    QTest::addColumn<int>("partner");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expected");
    QTest::newRow("30") << 1006 << 1008 << "30" << "70";
    QTest::newRow("120") << 1006 << 1008 << "120" << "-20";
    QTest::newRow("fraction") << 1009 << 1011 << "37.8" << "63";
    QTest::newRow("cleared") << 1009 << 1011 << "" << "100";
    QTest::newRow("huge") << 1006 << 1008 << "99999999999999" << "-2147483547";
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
    TypeInto(d, 1014, "12345678901234567890");
    QCOMPARE(SharedComposition.classPercentText[0], std::string("12345678901234"));
    TypeInto(d, 1045, "7.5");
    QCOMPARE(SharedComposition.classPercentText[8], std::string("7.5"));
    TypeInto(d, 1024, "98.6693");
    QCOMPARE(SharedComposition.lambdaIjText, std::string("98.6693"));
    // The program's own writes are mirrored too.
    d.SetDlgItemText(1036, "20");
    QCOMPARE(SharedComposition.classPercentText[5], std::string("20"));
  }

  void clearButtons_data() {
    QTest::addColumn<int>("button");
    QTest::addColumn<QList<int>>("emptied");
    QTest::addColumn<QList<int>>("zeroed");
    QTest::newRow("1016") << 1016 << QList<int>{1001, 1005, 1007, 1020} << QList<int>{};
    QTest::newRow("1017") << 1017 << QList<int>{1006, 1008, 1009, 1011, 1013} << QList<int>{};
    QTest::newRow("1022") << 1022 << QList<int>{1018, 1020, 1024} << QList<int>{};
    QTest::newRow("1054") << 1054 << QList<int>{1052, 1055, 1057, 1056} << QList<int>{};
    QTest::newRow("1023") << 1023 << QList<int>{1010} << QList<int>{1014};
    QTest::newRow("1025") << 1025 << QList<int>{} << QList<int>{1019};
    QTest::newRow("1028") << 1028 << QList<int>{} << QList<int>{1027};
    QTest::newRow("1031") << 1031 << QList<int>{} << QList<int>{1030};
    QTest::newRow("1034") << 1034 << QList<int>{} << QList<int>{1033};
    QTest::newRow("1037") << 1037 << QList<int>{} << QList<int>{1036};
    QTest::newRow("1040") << 1040 << QList<int>{} << QList<int>{1039};
    QTest::newRow("1043") << 1043 << QList<int>{} << QList<int>{1042};
    QTest::newRow("1046") << 1046 << QList<int>{1044} << QList<int>{1045};
    QTest::newRow("1050") << 1050
                          << QList<int>{1001, 1005, 1007, 1020, 1006, 1008, 1009, 1011, 1013, 1018,
                                        1024, 1052, 1055, 1057, 1056, 1049}
                          << QList<int>{1014, 1019, 1027, 1030, 1033, 1036, 1039, 1042, 1045};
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
    TypeInto(d, 1033, "20");
    TypeInto(d, 1024, "60");
    SharedComposition.permeableSum = 55;
    Click(d, 1050);
    for (const std::string& text : SharedComposition.classPercentText) QCOMPARE(text, std::string("0"));
    QCOMPARE(SharedComposition.lambdaIjText, std::string());
    QCOMPARE(SharedComposition.permeableSum, 55.0f);
    QCOMPARE(Text(d, 1015), QString("0.075"));  // medians are not restored, nor touched
  }

  void firstRowZeroBlanksItsMedianForGood() {
    CMainCalcDlg& d = m_session->Dialog();
    Click(d, 1023);
    Click(d, 1050);
    QCOMPARE(Text(d, 1010), QString());
    QVERIFY(!Field(d, 1010)->isEnabled());
  }

  void measuredPorosity_data() {
    QTest::addColumn<QString>("particle");
    QTest::addColumn<QString>("bulk");
    QTest::addColumn<QString>("k");
    QTest::newRow("2.65/1.25") << "2.65" << "1.25" << "52.8302%";
    QTest::newRow("2.7/1.35") << "2.7" << "1.35" << "50.0000%";
    QTest::newRow("bulk empty") << "2.65" << "" << "100.0000%";
    QTest::newRow("17 characters") << "2.650000000000009" << "1.25" << "52.8302%";
  }
  void measuredPorosity() {
    QFETCH(QString, particle);
    QFETCH(QString, bulk);
    QFETCH(QString, k);
    CMainCalcDlg& d = m_session->Dialog();
    Field(d, 1001)->setText(particle);
    Field(d, 1005)->setText(bulk);
    d.OnCalcPorosity();
    for (int id : {1007, 1020, 1052}) QCOMPARE(Text(d, id), k);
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
    for (int id : {1007, 1020, 1052}) Field(d, id)->setText("earlier");
    TypeInto(d, 1001, particle);
    TypeInto(d, 1005, bulk);
    Click(d, 1004);
    QCOMPARE(m_session->Log().Texts(), std::vector<std::string>{"土壤密度必须大于土壤容重"});
    QCOMPARE(Text(d, 1001), QString());
    QCOMPARE(Text(d, 1005), QString());
    for (int id : {1007, 1020, 1052}) QCOMPARE(Text(d, id), QString("earlier"));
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
    Click(d, 1058);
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
        if (action->data().toUInt() == 16) about = action;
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

 private:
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
