// The main window's buttons that open the other windows: each opens a fresh
// modal window over the disabled main window and discards it on closing.
#include <QScrollBar>
#include <QtTest>

#include "res/resource_ids.h"
#include "tests/ui/main_window_test_case.h"
#include "ui/main_calc_dlg.h"
#include "ui/picture_view_dlg.h"
#include "ui/pore_water_dlg.h"
#include "ui/shared_composition.h"

using namespace uitest;

// Clicks a button of the main window and examines the modal window it opens from inside a
// callback. The callback goes to WhenModalOpens before the click and closes the window itself, so
// that Click can return. It copies what it sees into locals, which are compared after the click.
// Each test opens its window twice, so that state kept from the first opening would show in the
// second.
class SecondaryWindowsTest : public MainWindowTestCase {
  Q_OBJECT

 private slots:
  void poreWaterOpensOverTheDisabledMainWindow() {
    CMainCalcDlg& d = m_session->Dialog();
    TypeInto(d, IDC_PERCENT_0_05_TO_0_01, "20");
    TypeInto(d, IDC_PERMEABLE_SHARE, "60");
    // Taken after the typing, so the later comparison shows that opening and cancelling leave the
    // shared record as it was.
    const SharedCompositionRecord before = SharedComposition;
    QString caption;
    // Starts at the value that fails, so a callback that never ran cannot pass.
    bool mainEnabled = true;
    QString prefilled;
    WhenModalOpens([&](QWidget* modal) {
      caption = modal->windowTitle();
      mainEnabled = d.isEnabled();
      auto* pore = dynamic_cast<CPoreWaterDlg*>(modal);
      QVERIFY(pore != nullptr);
      // Joins both fields for one comparison: 20 and 60 typed above give "20|60".
      prefilled = QString::fromStdString(pore->GetDlgItemText(IDC_CAPILLARY_SHARE_COARSER_CLASS, 14)) + "|" +
                  QString::fromStdString(pore->GetDlgItemText(IDC_AIR_PERCENT_LAMBDA_IJ, 14));
      pore->SetDlgItemText(IDC_GRAVITY_WATER_CAPACITY, "45");  // a capacity typed and then lost
      QTest::keyClick(modal->focusWidget(), Qt::Key_Escape);
    });
    Click(d, IDC_PORE_WATER);
    QCOMPARE(caption, QString("孔隙类型和土壤水分类型"));
    QVERIFY(!mainEnabled);
    QVERIFY(d.isEnabled());
    QCOMPARE(prefilled, QString("20|60"));
    QCOMPARE(SharedComposition.classPercentText, before.classPercentText);
    QCOMPARE(SharedComposition.lambdaIjText, before.lambdaIjText);
    // A second opening is a fresh window.
    QString capacity = "unset";
    // The "unset" start tells a field found empty from a callback that never ran.
    WhenModalOpens([&](QWidget* modal) {
      capacity = Field(*dynamic_cast<CDialog*>(modal), IDC_GRAVITY_WATER_CAPACITY)->text();
      modal->close();
    });
    Click(d, IDC_PORE_WATER);
    QCOMPARE(capacity, QString());
  }

  void pictureWindowsOpenAtTheTopLeft_data() {
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("vScrollId");
    QTest::newRow("formula notes") << IDC_FORMULA_NOTES << "土壤理论公式计算说明" << IDC_FORMULA_NOTES_VSCROLL;
    QTest::newRow("reference chart") << IDC_REFERENCE_CHART << "对话" << IDC_REFERENCE_CHART_VSCROLL;
  }
  void pictureWindowsOpenAtTheTopLeft() {
    QFETCH(int, button);
    QFETCH(QString, caption);
    QFETCH(int, vScrollId);
    CMainCalcDlg& d = m_session->Dialog();
    for (int opening = 0; opening < 2; ++opening) {
      QString seen;
      // -1 differs from the expected 0, so the offsets must really have been read.
      int hOffset = -1;
      int vOffset = -1;
      bool mainEnabled = true;
      WhenModalOpens([&](QWidget* modal) {
        auto* view = dynamic_cast<CPictureViewDlg*>(modal);
        QVERIFY(view != nullptr);
        seen = view->windowTitle();
        hOffset = view->HOffset();
        vOffset = view->VOffset();
        mainEnabled = d.isEnabled();
        // Scroll to the end before closing; the next opening starts over.
        qobject_cast<QScrollBar*>(view->GetDlgItem(vScrollId))->triggerAction(QAbstractSlider::SliderToMaximum);
        // Without real movement here, offsets of 0 at the second opening would prove nothing.
        QVERIFY(view->VOffset() > 0);
        QTest::keyClick(view, Qt::Key_Escape);
      });
      Click(d, button);
      QCOMPARE(seen, caption);
      QCOMPARE(hOffset, 0);
      QCOMPARE(vOffset, 0);
      QVERIFY(!mainEnabled);
      QVERIFY(d.isEnabled());
    }
    QVERIFY(m_session->Log().messages.empty());
  }
};

// The moc include after it is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(SecondaryWindowsTest)
#include "secondary_windows_test.moc"
