#include "framework/file_dialog.h"

#include <QFileDialog>

namespace {

SaveFileResponder& Responder() {
  static SaveFileResponder responder;
  return responder;
}

}  // namespace

void SetSaveFileResponder(SaveFileResponder responder) { Responder() = std::move(responder); }

std::optional<std::string> AfxChooseSaveFile(QWidget* parent, const SaveFileRequest& request) {
  if (Responder()) return Responder()(request);
  QFileDialog dialog(parent, QString::fromStdString(request.caption), QString(),
                     QString::fromStdString(request.filter));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setDefaultSuffix(QString::fromStdString(request.defaultSuffix));
  dialog.selectFile(QString::fromStdString(request.suggestedName));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().front().toStdString();
}
