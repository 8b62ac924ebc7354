// Our window layer, on the main window: dialog units, change notifications
// for the program's own writes, the report of failures that escape a
// handler, text limits, and the program's icon.
#include <QFontInfo>
#include <QFontMetrics>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QtTest>

#include "base/exception.h"
#include "framework/fonts.h"
#include "res/resource_ids.h"
#include "res/resources.h"
#include "tests/ui/main_window_test_case.h"

using namespace uitest;

class FrameworkTest : public MainWindowTestCase {
  Q_OBJECT

 private slots:
  void dialogUnitsFollowTheTemplateFont() {
    CMainCalcDlg& d = m_session->Dialog();
    const QFontMetrics metrics(d.font());
    const int letters = metrics.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    const int baseX = (letters / 26 + 1) / 2;
    const int baseY = metrics.height();
    QCOMPARE(d.MapDialogRect(4, 8, 400, 800), QRect(baseX, baseY, 100 * baseX, 100 * baseY));
    // A field keeps its template place in those units, in the client area.
    QCOMPARE(d.GetDlgItem(IDC_PARTICLE_DENSITY)->geometry().translated(-d.ClientRect().topLeft()),
             d.MapDialogRect(52, 25, 48, 13));
  }

  void programWritesNotifyEvenWhenUnchanged() {
    CMainCalcDlg& d = m_session->Dialog();
    d.SetDlgItemText(IDC_EPSILON, "30");
    QCOMPARE(Text(d, IDC_DELTA), QString("70"));
    Field(d, IDC_DELTA)->setText("5");  // typed over, without a notification of ε%
    d.SetDlgItemText(IDC_EPSILON, "30");  // the same text again still notifies
    QCOMPARE(Text(d, IDC_DELTA), QString("70"));
  }

  void textIsReadWithinItsByteLimit_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QString>("read");
    QTest::newRow("ascii") << "12345678901234567" << 14 << "12345678901234";
    QTest::newRow("chinese never split") << "土壤土壤土壤土壤" << 15 << "土壤土壤土壤土";
    QTest::newRow("mixed") << "2.65土壤" << 6 << "2.65土";
    QTest::newRow("whole") << "52.8302%" << 255 << "52.8302%";
  }
  void textIsReadWithinItsByteLimit() {
    QFETCH(QString, text);
    QFETCH(int, limit);
    QFETCH(QString, read);
    CMainCalcDlg& d = m_session->Dialog();
    Field(d, IDC_POROSITY)->setText(text);
    QCOMPARE(QString::fromStdString(d.GetDlgItemText(IDC_POROSITY, static_cast<std::size_t>(limit))), read);
  }

  void failuresEscapingAHandlerAreReported_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("shown");
    QTest::newRow("database failure") << 0 << "无法写入工作簿 实验数据二.xls";
    QTest::newRow("memory") << 1 << "内存不足。";
    QTest::newRow("standard failure") << 2 << "bad thing";
    QTest::newRow("anything else") << 3 << "发生了未知错误。";
  }
  void failuresEscapingAHandlerAreReported() {
    QFETCH(int, kind);
    QFETCH(QString, shown);
    CMainCalcDlg& d = m_session->Dialog();
    d.RunGuarded([kind] {
      switch (kind) {
        case 0: throw CDBException("无法写入工作簿 实验数据二.xls");
        case 1: throw std::bad_alloc();
        case 2: throw std::runtime_error("bad thing");
        default: throw 42;
      }
    });
    const auto& messages = m_session->Log().messages;
    QCOMPARE(messages.size(), std::size_t{1});
    QCOMPARE(QString::fromStdString(messages[0].text), shown);
    QCOMPARE(messages[0].type & MB_ICONMASK, MB_ICONSTOP);
    // The window goes on.
    Click(d, IDC_CLEAR_POROSITY);
    QVERIFY(d.isVisible());
  }

  // A template font asked for through its substitutes draws as the face
  // named in the template does, glyph for glyph.
  void templateFontDrawsAsItsFace_data() {
    QTest::addColumn<QString>("face");
    QTest::addColumn<int>("pointSize");
    QTest::newRow("宋体, the main window's") << "宋体" << 11;
    QTest::newRow("宋体, the About box's") << "宋体" << 9;
    QTest::newRow("System") << "System" << 10;
    QTest::newRow("an installed face") << "WenQuanYi Micro Hei" << 10;
    QTest::newRow("a face neither installed nor substituted") << "No Such Face" << 10;
  }
  void templateFontDrawsAsItsFace() {
    QFETCH(QString, face);
    QFETCH(int, pointSize);
    InstallFontSubstitutes();
    QFont named(face);
    named.setPointSize(pointSize);
    const QFont font = TemplateFont(face, pointSize);
    QCOMPARE(QFontInfo(font).family(), QFontInfo(named).family());
    // Han, Latin, digits, Greek and the full-width signs the windows write.
    const QString text = QStringLiteral("欢迎使用土壤物理性质计算程序 K%= A= 0.5～0.25mm λ i,j εδβγ（cm）");
    QCOMPARE(Drawn(font, text), Drawn(named, text));
  }

  // The icon reads its files only when a size is asked for; whatever is
  // asked, it gives what Qt's own icon of the same files gives.
  void iconLooksAsQtsOwnIconOfItsFiles_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("size");
    const std::pair<const char*, QIcon::Mode> modes[] = {
        {"normal", QIcon::Normal}, {"disabled", QIcon::Disabled}, {"active", QIcon::Active},
        {"selected", QIcon::Selected}};
    for (const auto& [name, mode] : modes) {
      for (int size : {16, 32, 48, 128, 256}) {
        QTest::addRow("%s, a size with its own file, %d", name, size) << int(mode) << int(QIcon::Off) << size;
      }
      for (int size : {8, 20, 40, 64, 300}) {
        QTest::addRow("%s, a size between the files, %d", name, size) << int(mode) << int(QIcon::Off) << size;
      }
    }
    QTest::newRow("the on state, a size with its own file") << int(QIcon::Normal) << int(QIcon::On) << 32;
  }
  void iconLooksAsQtsOwnIconOfItsFiles() {
    QFETCH(int, mode);
    QFETCH(int, state);
    QFETCH(int, size);
    const auto m = QIcon::Mode(mode);
    const auto s = QIcon::State(state);
    const QIcon icon = LoadIconResource(IDI_PROGRAM);
    const QIcon qts = QtsOwnProgramIcon();
    QCOMPARE(icon.availableSizes(m, s), qts.availableSizes(m, s));
    QCOMPARE(icon.actualSize(QSize(size, size), m, s), qts.actualSize(QSize(size, size), m, s));
    QCOMPARE(icon.pixmap(size, m, s).toImage(), qts.pixmap(size, m, s).toImage());
    QCOMPARE(Painted(icon, size, m, s), Painted(qts, size, m, s));
  }

  // The window manager gets the whole icon once the window is drawn.
  void theShownWindowCarriesEveryIconSize() {
    CMainCalcDlg& d = m_session->Dialog();
    QTRY_VERIFY_WITH_TIMEOUT(!d.windowIcon().isNull(), 60000);
    const QIcon qts = QtsOwnProgramIcon();
    QCOMPARE(d.windowIcon().availableSizes(), qts.availableSizes());
    for (const QSize& size : qts.availableSizes()) {
      QCOMPARE(d.windowIcon().pixmap(size).toImage(), qts.pixmap(size).toImage());
    }
  }

 private:
  static QIcon QtsOwnProgramIcon() {
    QIcon icon;
    for (int size : {16, 32, 48, 128, 256}) {
      icon.addFile(QStringLiteral(":/icons/quorvel-%1.png").arg(size), QSize(size, size));
    }
    return icon;
  }

  static QImage Drawn(const QFont& font, const QString& text) {
    QImage image(900, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    painter.drawText(image.rect(), Qt::AlignLeft | Qt::AlignVCenter, text);
    return image;
  }

  static QImage Painted(const QIcon& icon, int size, QIcon::Mode mode, QIcon::State state) {
    QImage image(size + 10, size + 6, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::magenta);
    QPainter painter(&image);
    icon.paint(&painter, QRect(3, 2, size + 4, size), Qt::AlignCenter, mode, state);
    return image;
  }
};

QTEST_MAIN(FrameworkTest)
#include "framework_test.moc"
