// The base of the window tests whose every test function starts on a main
// window of its own, shown as at start-up.
#pragma once

#include <QObject>
#include <memory>

#include "tests/ui/main_window_session.h"

namespace uitest {

class MainWindowTestCase : public QObject {
  Q_OBJECT

 protected slots:
  void init();
  void cleanup();

 protected:
  std::unique_ptr<MainWindowSession> m_session;
};

}  // namespace uitest
