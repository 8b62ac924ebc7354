#include "framework/message_box.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace {

MessageBoxResponder& Responder() {
  static MessageBoxResponder responder;
  return responder;
}

unsigned g_boxCount = 0;

QMessageBox::Icon IconFor(unsigned type) {
  switch (type & MB_ICONMASK) {
    case MB_ICONSTOP:
      return QMessageBox::Critical;
    case MB_ICONINFORMATION:
      return QMessageBox::Information;
    default:
      // A box without an icon of its own shows the exclamation mark.
      return QMessageBox::Warning;
  }
}

QWidget* BoxOwner() {
  if (QWidget* modal = QApplication::activeModalWidget()) return modal;
  return QApplication::activeWindow();
}

}  // namespace

void SetMessageBoxResponder(MessageBoxResponder responder) { Responder() = std::move(responder); }

unsigned MessageBoxCount() { return g_boxCount; }

int AfxMessageBox(const std::string& text, unsigned type) {
  ++g_boxCount;
  if (Responder()) return Responder()({text, type});
  QMessageBox box(IconFor(type), QStringLiteral("Quorvel"), QString::fromStdString(text),
                  QMessageBox::Ok, BoxOwner());
  box.button(QMessageBox::Ok)->setText(QStringLiteral("确定"));
  box.exec();
  return IDOK;
}
