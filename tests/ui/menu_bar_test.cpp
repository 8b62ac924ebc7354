// The main window's menu bar: its menus and items, what each item does when
// chosen by the keyboard as a person would (Alt and the menu's letter, then
// the item's), the user guide it shows, and the field checks a menu leaves
// alone.
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTextBrowser>
#include <QTextDocument>
#include <QtTest>

#include "res/resource_ids.h"
#include "tests/ui/main_window_test_case.h"
#include "ui/batch_from_window.h"
#include "ui/user_guide_dlg.h"

using namespace uitest;

namespace {

enum class Effect {
  AsksForSamples,
  EndsTheWindow,
  OpensSampleDetails,
  OpensTheoryCurves,
  OpensUncertainty,
  ShowsTheGuide,
  OpensAbout
};

QMenuBar* MenuBarOf(CDialog& d) { return d.findChild<QMenuBar*>(QString(), Qt::FindDirectChildrenOnly); }

// Alt and the menu's letter, as a person opens a menu; the menu that opened.
QMenu* OpenByKeyboard(CDialog& d, Qt::Key letter) {
  QTest::keyClick(d.focusWidget(), letter, Qt::AltModifier);
  QApplication::processEvents();
  return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

// The headings of the README's Chinese guide, or of its English one.
QStringList ReadmeHeadings(const QString& section, const QString& next) {
  QFile readme(QStringLiteral(QUORVEL_README));
  if (!readme.open(QIODevice::ReadOnly)) return {};
  const QString text = QString::fromUtf8(readme.readAll());
  const qsizetype start = text.indexOf("\n## " + section + "\n");
  const qsizetype end = text.indexOf("\n## " + next + "\n", start + 1);
  QStringList headings;
  for (const QString& line : text.mid(start, end - start).split('\n')) {
    if (line.startsWith("### ")) headings << line.mid(4);
  }
  return headings;
}

CUserGuideDlg* ShownGuide(CDialog& d) {
  for (CUserGuideDlg* guide : d.findChildren<CUserGuideDlg*>()) {
    if (guide->isVisible()) return guide;
  }
  return nullptr;
}

}  // namespace

class MenuBarTest : public MainWindowTestCase {
  Q_OBJECT

 private slots:
  void cleanup() {
    SetBatchFileDialogs({});
    MainWindowTestCase::cleanup();
  }

  void menusAndTheirItems() {
    CMainCalcDlg& d = m_session->Dialog();
    QMenuBar* bar = MenuBarOf(d);
    QVERIFY(bar != nullptr);
    QCOMPARE(bar->geometry(), QRect(0, 0, d.width(), d.MenuBarHeight()));
    QStringList titles;
    QList<QStringList> items;
    for (QAction* action : bar->actions()) {
      titles << action->text();
      QStringList texts;
      for (QAction* item : action->menu()->actions()) texts << (item->isSeparator() ? "—" : item->text());
      items << texts;
    }
    QCOMPARE(titles, (QStringList{"文件(&F)", "工具(&T)", "帮助(&H)"}));
    QCOMPARE(items, (QList<QStringList>{{"样品信息(&I)...", "批量计算(&B)...", "—", "退出(&X)"},
                                        {"理论曲线(&C)...", "不确定度分析(&U)..."},
                                        {"使用说明(&H)", "—", "关于 Quorvel(&A)..."}}));
    // The bar takes no part in Tab's walk.
    QCOMPARE(bar->focusPolicy(), Qt::NoFocus);
  }

  void altAndTheLetterOpenTheMenu_data() {
    QTest::addColumn<int>("letter");
    QTest::addColumn<QString>("title");
    QTest::newRow("Alt+F opens 文件") << int(Qt::Key_F) << "文件(&F)";
    QTest::newRow("Alt+T opens 工具") << int(Qt::Key_T) << "工具(&T)";
    QTest::newRow("Alt+H opens 帮助") << int(Qt::Key_H) << "帮助(&H)";
  }
  void altAndTheLetterOpenTheMenu() {
    QFETCH(int, letter);
    QFETCH(QString, title);
    CMainCalcDlg& d = m_session->Dialog();
    QMenu* menu = OpenByKeyboard(d, Qt::Key(letter));
    QVERIFY(menu != nullptr);
    QCOMPARE(menu->title(), title);
    QTest::keyClick(menu, Qt::Key_Escape);
    QVERIFY(m_session->Log().messages.empty());
  }

  void eachItemDoesItsWork_data() {
    QTest::addColumn<int>("menuLetter");
    QTest::addColumn<int>("itemLetter");
    QTest::addColumn<Effect>("effect");
    QTest::newRow("文件 → 批量计算 asks for the samples file") << int(Qt::Key_F) << int(Qt::Key_B)
                                                           << Effect::AsksForSamples;
    QTest::newRow("文件 → 样品信息 opens the 样品信息 window") << int(Qt::Key_F) << int(Qt::Key_I)
                                                         << Effect::OpensSampleDetails;
    QTest::newRow("文件 → 退出 ends the window as 退出程序 does") << int(Qt::Key_F) << int(Qt::Key_X)
                                                              << Effect::EndsTheWindow;
    QTest::newRow("工具 → 理论曲线 opens the 理论曲线 window") << int(Qt::Key_T) << int(Qt::Key_C)
                                                           << Effect::OpensTheoryCurves;
    QTest::newRow("工具 → 不确定度分析 opens the 不确定度分析 window")
        << int(Qt::Key_T) << int(Qt::Key_U) << Effect::OpensUncertainty;
    QTest::newRow("帮助 → 使用说明 shows the user guide") << int(Qt::Key_H) << int(Qt::Key_H)
                                                     << Effect::ShowsTheGuide;
    QTest::newRow("帮助 → 关于 opens the About box") << int(Qt::Key_H) << int(Qt::Key_A) << Effect::OpensAbout;
  }
  void eachItemDoesItsWork() {
    QFETCH(int, menuLetter);
    QFETCH(int, itemLetter);
    QFETCH(Effect, effect);
    CMainCalcDlg& d = m_session->Dialog();
    QWidget* askedOver = nullptr;
    SetBatchFileDialogs({[&](QWidget* parent) {
                           askedOver = parent;
                           return std::optional<std::string>();  // cancelled
                         },
                         {}});
    QString modalCaption;
    // The uncertainty window opens over a sample the chain takes.
    if (effect == Effect::OpensUncertainty) {
      TypeInto(d, IDC_PARTICLE_DENSITY, "2.65");
      TypeInto(d, IDC_BULK_DENSITY, "1.25");
      LeaveWithTab(d);
    }
    if (effect == Effect::OpensSampleDetails || effect == Effect::OpensTheoryCurves || effect == Effect::OpensAbout ||
        effect == Effect::OpensUncertainty) {
      WhenModalOpens([&](QWidget* modal) {
        modalCaption = modal->windowTitle();
        QTest::keyClick(modal, Qt::Key_Escape);
      });
    }
    QMenu* menu = OpenByKeyboard(d, Qt::Key(menuLetter));
    QVERIFY(menu != nullptr);
    QTest::keyClick(menu, Qt::Key(itemLetter));
    QApplication::processEvents();

    switch (effect) {
      case Effect::AsksForSamples:
        QCOMPARE(askedOver, &d);
        QVERIFY(d.isVisible());
        break;
      case Effect::EndsTheWindow:
        QVERIFY(!d.isVisible());
        QCOMPARE(d.result(), IDOK);
        break;
      case Effect::OpensSampleDetails: QCOMPARE(modalCaption, QString("样品信息")); break;
      case Effect::OpensTheoryCurves: QCOMPARE(modalCaption, QString("理论曲线")); break;
      case Effect::OpensUncertainty: QCOMPARE(modalCaption, QString("不确定度分析")); break;
      case Effect::OpensAbout: QCOMPARE(modalCaption, QString("关于 Quorvel")); break;
      case Effect::ShowsTheGuide: QVERIFY(ShownGuide(d) != nullptr); break;
    }
    if (effect != Effect::AsksForSamples) QVERIFY(askedOver == nullptr);
    QVERIFY(m_session->Log().messages.empty());
  }

  // Ctrl+I opens 样品信息 from anywhere in the window; what it accepts names
  // the sample at the bar's right end and is what it opens on next time.
  void ctrlIGivesTheSampleTheBarNames() {
    CMainCalcDlg& d = m_session->Dialog();
    QLabel* named = MenuBarOf(d)->findChild<QLabel*>("menuBarText");
    QVERIFY(named != nullptr);
    QCOMPARE(named->text(), QString("样品：未填写"));

    TypeInto(d, IDC_BULK_DENSITY, "1.25");
    GiveSampleDetails(d, {{IDC_DETAILS_NAME, "A-3"}, {IDC_DETAILS_TOP_DEPTH, "0"}, {IDC_DETAILS_BOTTOM_DEPTH, "10"}});
    QCOMPARE(named->text(), QString("样品：A-3，0–10 cm"));
    QVERIFY(named->isVisible());
    const QRect shown(named->mapTo(MenuBarOf(d), QPoint(0, 0)), named->size());
    QVERIFY(MenuBarOf(d)->rect().contains(shown));
    QVERIFY(shown.right() > MenuBarOf(d)->width() / 2);
    QCOMPARE(Text(d, IDC_BULK_DENSITY), QString("1.25"));

    QString reopenedOn;
    WhenModalOpens([&](QWidget* modal) {
      auto& details = static_cast<CDialog&>(*modal);
      reopenedOn = Text(details, IDC_DETAILS_NAME);
      TypeInto(details, IDC_DETAILS_NAME, "B-1");
      QTest::keyClick(details.focusWidget(), Qt::Key_Escape);
    });
    QTest::keyClick(d.focusWidget(), Qt::Key_I, Qt::ControlModifier);
    QApplication::processEvents();
    QCOMPARE(reopenedOn, QString("A-3"));
    QCOMPARE(named->text(), QString("样品：A-3，0–10 cm"));
    QVERIFY(m_session->Log().messages.empty());
  }

  // The guide is the README's Chinese 使用说明, every part of it and nothing
  // of the English guide, with its picture; choosing it again brings back
  // the one window, which stays open beside a calculator that goes on.
  void theGuideShowsTheReadmesChineseGuide() {
    CMainCalcDlg& d = m_session->Dialog();
    QTest::keyClick(OpenByKeyboard(d, Qt::Key_H), Qt::Key_H);
    QApplication::processEvents();
    CUserGuideDlg* guide = ShownGuide(d);
    QVERIFY(guide != nullptr);
    QCOMPARE(guide->windowTitle(), QString("使用说明"));
    const QString shown = guide->Browser()->toPlainText();
    const QStringList chinese = ReadmeHeadings("使用说明", "User guide");
    QVERIFY(chinese.size() >= 5);
    for (const QString& heading : chinese) QVERIFY2(shown.contains(heading), qPrintable(heading));
    for (const QString& heading : ReadmeHeadings("User guide", "Layout")) {
      QVERIFY2(!shown.contains(heading), qPrintable(heading));
    }
    QVERIFY(shown.contains("实验数据.xls"));
    const QVariant picture = guide->Browser()->loadResource(QTextDocument::ImageResource, QUrl("docs/main-window.png"));
    QVERIFY(!picture.toByteArray().isEmpty());

    QTest::keyClick(OpenByKeyboard(d, Qt::Key_H), Qt::Key_H);
    QApplication::processEvents();
    QCOMPARE(d.findChildren<CUserGuideDlg*>().size(), qsizetype{1});
    QVERIFY(!guide->isModal());
    TypeInto(d, IDC_PARTICLE_DENSITY, "2.65");
    QCOMPARE(Text(d, IDC_PARTICLE_DENSITY), QString("2.65"));
  }

  // A menu opened over a field with a wrong text leaves the field and its
  // check alone, as on the platform a menu takes no focus; the check comes
  // when the field is left.
  void openingAMenuRunsNoFieldCheck() {
    CMainCalcDlg& d = m_session->Dialog();
    TypeInto(d, IDC_PARTICLE_DENSITY, "2,65");
    QMenu* menu = OpenByKeyboard(d, Qt::Key_F);
    QVERIFY(menu != nullptr);
    QApplication::processEvents();
    // Escape closes the menu, a second leaves the bar, the window stays.
    QTest::keyClick(menu, Qt::Key_Escape);
    QApplication::processEvents();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QApplication::processEvents();
    QVERIFY(d.isVisible());
    QVERIFY(m_session->Log().messages.empty());
    QCOMPARE(Text(d, IDC_PARTICLE_DENSITY), QString("2,65"));
    QCOMPARE(FocusedId(d), IDC_PARTICLE_DENSITY);
    LeaveWithTab(d);
    QCOMPARE(m_session->Log().Texts(), std::vector<std::string>{"请输入数字"});
  }
};

QTEST_MAIN(MenuBarTest)
#include "menu_bar_test.moc"
