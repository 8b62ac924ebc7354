// Helpers for driving the real windows in tests: a working directory of
// their own, answered message boxes, and a person's typing and clicking.
#pragma once

#include <QApplication>
#include <QDir>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "framework/cdialog.h"
#include "framework/message_box.h"

namespace uitest {

// Records every message box instead of showing it, answering OK.
class MessageLog {
 public:
  MessageLog() {
    SetMessageBoxResponder([this](const MessageBoxRequest& request) {
      messages.push_back(request);
      return IDOK;
    });
  }
  ~MessageLog() { SetMessageBoxResponder({}); }
  MessageLog(const MessageLog&) = delete;
  MessageLog& operator=(const MessageLog&) = delete;

  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const auto& m : messages) texts.push_back(m.text);
    return texts;
  }
  std::vector<MessageBoxRequest> messages;
};

// Runs the test in an empty directory, where the workbooks land.
class WorkingDirectory {
 public:
  WorkingDirectory() : m_previous(QDir::currentPath()) { QDir::setCurrent(m_dir.path()); }
  ~WorkingDirectory() { QDir::setCurrent(m_previous); }
  WorkingDirectory(const WorkingDirectory&) = delete;
  WorkingDirectory& operator=(const WorkingDirectory&) = delete;
  QString Path() const { return m_dir.path(); }
  QString File(const char* utf8Name) const { return m_dir.filePath(QString::fromUtf8(utf8Name)); }

 private:
  QTemporaryDir m_dir;
  QString m_previous;
};

inline QLineEdit* Field(CDialog& dialog, int id) { return qobject_cast<QLineEdit*>(dialog.GetDlgItem(id)); }
inline QPushButton* ButtonOf(CDialog& dialog, int id) {
  return qobject_cast<QPushButton*>(dialog.GetDlgItem(id));
}

inline QString Text(CDialog& dialog, int id) { return Field(dialog, id)->text(); }

// Shows the window and makes it the active one, as a person sees it.
inline bool ShowActive(CDialog& dialog) {
  dialog.Create();
  QApplication::setActiveWindow(&dialog);
  return QTest::qWaitForWindowActive(&dialog);
}

// Puts the focus into the field, replaces its text by typing.
inline void TypeInto(CDialog& dialog, int id, const QString& text) {
  QLineEdit* edit = Field(dialog, id);
  edit->setFocus(Qt::MouseFocusReason);
  edit->selectAll();
  QTest::keyClick(edit, Qt::Key_Delete);
  for (QChar ch : text) {
    if (ch.unicode() < 0x80) {
      QTest::keyClick(edit, ch.toLatin1());
    } else {
      // Chinese arrives through the input method, as it does for a person.
      QInputMethodEvent commit;
      commit.setCommitString(QString(ch));
      QApplication::sendEvent(edit, &commit);
    }
  }
}

// Leaves the focused field with Tab and lets the queued notifications run.
inline void LeaveWithTab(CDialog& dialog) {
  QTest::keyClick(dialog.focusWidget(), Qt::Key_Tab);
  QApplication::processEvents();
}

inline void Click(CDialog& dialog, int id) {
  QTest::mouseClick(ButtonOf(dialog, id), Qt::LeftButton);
  QApplication::processEvents();
}

// The id of the control that has the focus, from its object name "ctl<id>".
inline int FocusedId(CDialog& dialog) {
  QWidget* focused = dialog.focusWidget();
  if (focused == nullptr) return 0;
  return focused->objectName().mid(3).toInt();
}

// Runs work once a modal window (a box or a dialog) is up, polling for it
// so that windows opened after a menu or a click are found too.
inline void WhenModalOpens(std::function<void(QWidget*)> work, int attemptsLeft = 500) {
  QTimer::singleShot(10, [work = std::move(work), attemptsLeft]() mutable {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal != nullptr && modal->isVisible()) {
      work(modal);
    } else if (attemptsLeft > 0) {
      WhenModalOpens(std::move(work), attemptsLeft - 1);
    }
  });
}

// Gives the main window's sample details as a person does: Ctrl+I, each
// field of the 样品信息 window typed over in turn, then Enter.
inline void GiveSampleDetails(CDialog& mainWindow, std::vector<std::pair<int, QString>> fields) {
  WhenModalOpens([fields = std::move(fields)](QWidget* modal) {
    auto& details = static_cast<CDialog&>(*modal);
    for (const auto& [id, text] : fields) TypeInto(details, id, text);
    QTest::keyClick(details.focusWidget(), Qt::Key_Return);
  });
  QTest::keyClick(mainWindow.focusWidget(), Qt::Key_I, Qt::ControlModifier);
  QApplication::processEvents();
}

}  // namespace uitest
