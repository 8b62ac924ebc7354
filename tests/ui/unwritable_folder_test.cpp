// The main window started in a folder it cannot write: it says so once at
// start-up, naming the folder's full path and what to do, and opens; step 1
// and step 5 refuse to record in the same words, and nothing is created in
// the folder. Tests run as root, who may write anywhere, so the window runs
// in a child process as the user nobody, in a 0555 folder.
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QtTest>
#include <cstdio>

#include "res/resource_ids.h"
#include "tests/ui/ui_test_support.h"
#include "ui/main_calc_dlg.h"

using namespace uitest;

namespace {

constexpr char kChildFlag[] = "--in-unwritable-folder";

// The child: the window in the current folder, each box it shows printed as
// "<stage>\t<text>".
int RunWindowHere() {
  MessageLog log;
  std::size_t printed = 0;
  const auto print = [&](const char* stage) {
    for (; printed < log.messages.size(); ++printed) {
      std::printf("%s\t%s\n", stage, log.messages[printed].text.c_str());
    }
  };
  CMainCalcDlg d;
  AfxSetMainWnd(&d);
  if (!ShowActive(d)) return 3;
  print("start");
  std::printf("shown\t%d\n", d.isVisible() ? 1 : 0);
  TypeInto(d, IDC_PARTICLE_DENSITY, "2.65");
  TypeInto(d, IDC_BULK_DENSITY, "1.25");
  Click(d, IDC_CALC_POROSITY);
  print("step 1");
  std::printf("porosity\t%s\n", Text(d, IDC_POROSITY).toUtf8().constData());
  Click(d, IDC_CALC_PERMEABILITY);
  print("step 5");
  AfxSetMainWnd(nullptr);
  return 0;
}

QString Refusal(const QString& folder, const char* workbook) {
  return "文件夹“" + folder + "”不能写入（没有写入权限）：" + QString::fromUtf8(workbook) +
         " 无法记录。请换到可以写入的文件夹再启动程序。";
}

}  // namespace

class UnwritableFolderTest : public QObject {
  Q_OBJECT

 private slots:
  void saidAtStartAndByEachRecordingStep() {
    if (::geteuid() != 0 || ::getpwnam("nobody") == nullptr || ::getgrnam("nogroup") == nullptr) {
      QSKIP("switching to nobody:nogroup needs root");
    }
    if (QProcess::execute("setpriv", {"--version"}) != 0) QSKIP("setpriv (util-linux) is missing");
    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    QFile::setPermissions(scratch.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                              QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                              QFile::ExeOther);
    // A copy of this program that nobody may run wherever the build lies.
    const QString program = scratch.filePath("unwritable_folder_test");
    QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), program));
    const QString folder = scratch.filePath("实验室数据");
    QVERIFY(QDir().mkdir(folder));
    QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup |
                                              QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther));

    QProcess child;
    child.setWorkingDirectory(folder);
    child.start("setpriv", {"--reuid=nobody", "--regid=nogroup", "--clear-groups", program, kChildFlag});
    QVERIFY(child.waitForFinished(120000));  // a hang fails instead of stopping the test
    const QString output = QString::fromUtf8(child.readAllStandardOutput());
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
             qPrintable(output + QString::fromUtf8(child.readAllStandardError())));

    const QString experiment = Refusal(folder, "实验数据.xls");
    const QStringList expected = {
        "start\t" + experiment,
        "shown\t1",
        "step 1\t" + Refusal(folder, "实验数据二.xls"),
        "porosity\t52.8302%",
        "step 5\t本次计算（第1次计算）未能记录到 实验数据.xls：" + experiment,
    };
    QCOMPARE(output.split('\n', Qt::SkipEmptyParts), expected);
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
  }
};

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc == 2 && qstrcmp(argv[1], kChildFlag) == 0) return RunWindowHere();
  UnwritableFolderTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "unwritable_folder_test.moc"
