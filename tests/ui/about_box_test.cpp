// The About box: the version the build carries, what the program computes and
// its licence, each line readable whole inside the box.
#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include "ui/about_dlg.h"

class AboutBoxTest : public QObject {
  Q_OBJECT

 private slots:
  void saysVersionWhatItComputesAndLicence() {
    CAboutDlg about;
    about.Create();
    QStringList texts;
    QList<QLabel*> labels;
    for (QLabel* label : about.findChildren<QLabel*>()) {
      if (!label->text().isEmpty()) {
        labels << label;
        texts << label->text();
      }
    }
    QCOMPARE(texts.size(), 2);
    QCOMPARE(texts[0], QString("Quorvel " QUORVEL_VERSION " 版"));
    QVERIFY2(texts[1].contains("孔隙度") && texts[1].contains("渗透率"), qPrintable(texts[1]));
    QVERIFY2(texts[1].contains("MIT 许可证"), qPrintable(texts[1]));

    // Every line is drawn whole, inside the box and clear of the button.
    const QRect button = about.findChild<QPushButton*>()->geometry();
    for (QLabel* label : labels) {
      const QStringList lines = label->text().split('\n');
      const QFontMetrics metrics = label->fontMetrics();
      for (const QString& line : lines) {
        QVERIFY2(metrics.horizontalAdvance(line) <= label->width(), qPrintable(line));
      }
      QVERIFY2(metrics.lineSpacing() * lines.size() <= label->height(), qPrintable(label->text()));
      QVERIFY(about.rect().contains(label->geometry()));
      QVERIFY(!label->geometry().intersects(button));
    }
  }
};

QTEST_MAIN(AboutBoxTest)
#include "about_box_test.moc"
