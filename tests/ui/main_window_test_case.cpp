/*
 * Qt Test calls init before and cleanup after each test function, bounding one session's life.
 */
#include "tests/ui/main_window_test_case.h"

#include <QtTest>

namespace uitest {

void MainWindowTestCase::init() {
  m_session = std::make_unique<MainWindowSession>();
  QVERIFY(m_session->Show());
}

void MainWindowTestCase::cleanup() { m_session.reset(); }

}  // namespace uitest
