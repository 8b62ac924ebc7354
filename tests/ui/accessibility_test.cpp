// What a screen reader reads of every window: each control that takes the
// focus has a name of its own, through the same accessibility interface the
// reader's bridge asks, and the names say which value a field holds.
#include <QAccessible>
#include <QtTest>
#include <memory>

#include "res/composition_classes.h"
#include "res/resource_ids.h"
#include "tests/ui/main_window_session.h"
#include "tests/ui/readme_sample.h"
#include "ui/about_dlg.h"
#include "ui/pore_water_dlg.h"
#include "ui/theory_curves_dlg.h"
#include "ui/uncertainty_dlg.h"

using namespace uitest;

namespace {

// Names a window in the data tables. Qt Test runs a _data function before init(), so the rows
// carry this plain value and the dialog itself is built inside the test, once the session exists.
enum class Window { Main, PoreWater, TheoryCurves, About, Uncertainty };

// Returns a new dialog that the caller owns and has yet to show; both tests pass it to ShowActive
// before reading any name.
std::unique_ptr<CDialog> Open(Window window) {
  switch (window) {
    case Window::Main: return std::make_unique<CMainCalcDlg>();
    case Window::PoreWater: return std::make_unique<CPoreWaterDlg>();
    case Window::TheoryCurves: return std::make_unique<CTheoryCurvesDlg>(ReadmeSampleTexts());
    case Window::About: return std::make_unique<CAboutDlg>();
    case Window::Uncertainty:
      return std::make_unique<CUncertaintyDlg>(calc::ChainInput{"2.65", "1.25", {}, std::nullopt});
  }
  // Reached only by a value outside the enumerators, as each case above returns.
  return nullptr;
}

// A widget without an accessibility interface gives an empty string, so it fails the tests as a
// nameless control would and no null pointer is followed.
QString ReadName(QWidget* widget) {
  QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
  return face == nullptr ? QString() : face->text(QAccessible::Name);
}

QAccessible::Role ReadRole(QWidget* widget) {
  QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
  return face == nullptr ? QAccessible::NoRole : face->role();
}

}  // namespace

class AccessibilityTest : public QObject {
  Q_OBJECT

 private slots:
  // Runs before each data row, not once per test function, so every row starts with a fresh
  // session.
  void init() { m_session = std::make_unique<MainWindowSession>(); }
  void cleanup() { m_session.reset(); }

  void everyFocusableControlHasAUniqueName_data() {
    QTest::addColumn<Window>("window");
    QTest::newRow("main window") << Window::Main;
    QTest::newRow("pore-water window") << Window::PoreWater;
    QTest::newRow("理论曲线") << Window::TheoryCurves;
    QTest::newRow("About box") << Window::About;
    QTest::newRow("不确定度分析") << Window::Uncertainty;
  }
  // Walks all descendants of the window, nested ones included, and reads those that accept focus.
  // Names must differ within one window only; two windows may share one.
  void everyFocusableControlHasAUniqueName() {
    QFETCH(Window, window);
    // Local to the test, so the dialog is destroyed before cleanup() ends the session.
    const std::unique_ptr<CDialog> d = Open(window);
    QVERIFY(ShowActive(*d));
    // Maps each name to the object name of the widget that had it first, so that a clash can
    // report both widgets.
    QMap<QString, QString> ownerOfName;
    int focusable = 0;
    for (QWidget* widget : d->findChildren<QWidget*>()) {
      // A widget with a focus proxy hands its focus on; the proxy is read.
      if (widget->focusPolicy() == Qt::NoFocus || widget->focusProxy() != nullptr) continue;
      ++focusable;
      const QString name = ReadName(widget);
      const QString who = widget->objectName();
      // Trimmed, so a name made of blanks alone counts as missing.
      QVERIFY2(!name.trimmed().isEmpty(), qPrintable(who + " has no name"));
      QVERIFY2(!ownerOfName.contains(name),
               qPrintable(who + " and " + ownerOfName.value(name) + " are both named \"" + name + "\""));
      ownerOfName.insert(name, who);
    }
    // Without this a window in which no control was found would pass, the loop having checked
    // nothing.
    QVERIFY(focusable > 0);
  }

  // Each row gives a control and the exact name expected. Parts run from the outside in, joined by
  // " · ": the group, then the row or class where needed, then the label or caption, with a unit
  // in brackets at the end.
  void namesSayWhatTheControlHolds_data() {
    QTest::addColumn<Window>("window");
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QAccessible::Role>("role");
    const auto edit = QAccessible::EditableText;
    const auto button = QAccessible::Button;
    const Window main = Window::Main;
    const Window pores = Window::PoreWater;
    QTest::newRow("a density with its group, label and unit picture")
        << main << IDC_BULK_DENSITY << "计算实测土壤孔隙度K% · 土壤容重 (g·cm⁻³)" << edit;
    // The label's "K%=" side is read as "K%"; compare the next row, where a "%" standing after the
    // field becomes the bracketed "(%)" instead.
    QTest::newRow("a label's closing = is not read") << main << IDC_POROSITY << "计算实测土壤孔隙度K% · K%" << edit;
    QTest::newRow("a % label after the field is its unit")
        << main << IDC_EPSILON << "计算A值 · 单粒百分含量ε% (%)" << edit;
    // Together with the row after it this covers a label between two fields: "A" must name the
    // field that follows and add nothing to the one before, which stays "K%".
    QTest::newRow("A= after a field labels the next one, not a unit")
        << main << IDC_PERMEABILITY_POROSITY << "计算土壤渗透率u · K%" << edit;
    QTest::newRow("the same label in another group")
        << main << IDC_PERMEABILITY_A << "计算土壤渗透率u · A" << edit;
    QTest::newRow("a class median: its class and its column")
        << main << kCompositionClasses[0].medianId << "土壤机械组成 · >1.0mm · 径级中值di(cm)" << edit;
    QTest::newRow("a class percent out of focus order: its own row")
        << main << kCompositionClasses[1].percentId << "土壤机械组成 · 1.0～0.5mm · 机械组成λi (%)" << edit;
    QTest::newRow("the sum: its formula picture and unit picture")
        << main << IDC_COMPOSITION_SUM << "土壤机械组成 · Σdi²λi% (cm²)" << edit;
    // Index 8 is the last of the nine classes. The caption 清零 repeats in each, so the class text
    // is what keeps these names unique.
    QTest::newRow("a 清零 among nine is told by its class")
        << main << kCompositionClasses[8].zeroButtonId << "土壤机械组成 · <0.001mm · 清零" << button;
    // The group and caption already tell this button apart, so its name has two parts where the
    // one above has three.
    QTest::newRow("a 计算 alone in its group: group and caption")
        << main << IDC_CALC_POROSITY << "计算实测土壤孔隙度K% · 计算" << button;
    QTest::newRow("a 清空 on a labelled row, alone in its group")
        << main << IDC_CLEAR_COEFFICIENT_A << "计算A值 · 清空" << button;
    QTest::newRow("a picture beside the field above is no column heading")
        << main << IDC_PERMEABILITY << "计算土壤渗透率u · u (mm·min⁻¹)" << edit;
    // With no group around it the name is the bare caption, without any separator.
    QTest::newRow("a button outside every group: its caption") << main << IDOK << "退出程序" << button;
    QTest::newRow("a row's single field: its symbol picture")
        << pores << IDC_AIR_SHARE << "空气孔隙与重力水 · λ空" << edit;
    // This field and the next two share one formula row. Its two terms are told apart by a third
    // part, λ空 or λij, while the result takes the row's name with the unit.
    QTest::newRow("the dividend: the formula's first term")
        << pores << IDC_AIR_PERCENT_SHARE << "空气孔隙与重力水 · λ空百分数 · λ空" << edit;
    QTest::newRow("the divisor: the formula's second term")
        << pores << IDC_AIR_PERCENT_LAMBDA_IJ << "空气孔隙与重力水 · λ空百分数 · λij" << edit;
    QTest::newRow("the result after the last =, with its unit")
        << pores << IDC_AIR_PERCENT << "空气孔隙与重力水 · λ空百分数 (%)" << edit;
    QTest::newRow("a factor of a water row, labelled by text")
        << pores << IDC_GRAVITY_WATER_CAPACITY << "空气孔隙与重力水 · 重力水 · 饱和持水量" << edit;
    QTest::newRow("a water result in Kg") << pores << IDC_GRAVITY_WATER << "空气孔隙与重力水 · 重力水 (Kg)" << edit;
    QTest::newRow("a summand standing for a size class")
        << pores << IDC_INEFFECTIVE_SHARE_FINER_CLASS << "无效孔隙与无效水 · λ无 · λ<0.001" << edit;
    // The row's result reads "重力水 (Kg)", yet its button must read "重力水", so the unit may not leak
    // into the button's name.
    QTest::newRow("a row's 清空 passes over the unit before it")
        << pores << IDC_CLEAR_GRAVITY_WATER << "空气孔隙与重力水 · 重力水 · 清空" << button;
    // Position on the window decides the row here, not the order in which the controls are listed.
    QTest::newRow("a 计算 listed before its row is named by its row")
        << pores << IDC_CALC_INEFFECTIVE_PERCENT << "无效孔隙与无效水 · λ无百分数 · 计算" << button;
    QTest::newRow("a right-aligned label before a field")
        << Window::TheoryCurves << IDC_SAMPLE_NAME << "样品名称" << edit;
    // The last two rows also have no group, so their names start with the label.
    QTest::newRow("an uncertainty with its unit")
        << Window::Uncertainty << IDC_UNC_BULK_DENSITY << "u(ρb) (g·cm⁻³)" << edit;
    QTest::newRow("a density's replicates") << Window::Uncertainty << IDC_UNC_PARTICLE_REPLICATES << "ρs 重复测定"
                                            << edit;
  }
  // Compares the name exactly, so a changed separator, space or bracket in a label or in the
  // naming code fails the row.
  void namesSayWhatTheControlHolds() {
    QFETCH(Window, window);
    QFETCH(int, id);
    QFETCH(QString, name);
    QFETCH(QAccessible::Role, role);
    const std::unique_ptr<CDialog> d = Open(window);
    QVERIFY(ShowActive(*d));
    // Looked up by resource id; the check below stops the row before a missing control is read.
    QWidget* control = d->GetDlgItem(id);
    QVERIFY(control != nullptr);
    QCOMPARE(ReadName(control), name);
    // The role is checked as well, since a reader announces it with the name: a field has to be
    // EditableText and a button Button.
    QCOMPARE(ReadRole(control), role);
  }

 private:
  // Held by pointer so that init() and cleanup() can make and end it around each row; a plain
  // member would last for the whole run.
  std::unique_ptr<MainWindowSession> m_session;
};

QTEST_MAIN(AccessibilityTest)
#include "accessibility_test.moc"
