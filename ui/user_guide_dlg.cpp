#include "ui/user_guide_dlg.h"

#include <QScreen>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "res/resources.h"

namespace {

// About a page of the guide at a time, on any screen it is shown on.
constexpr QSize kGuideSize(760, 640);

}  // namespace

CUserGuideDlg::CUserGuideDlg(QWidget* parent) : QDialog(parent), m_browser(new QTextBrowser(this)) {
  setWindowTitle(QStringLiteral("使用说明"));
  setWindowFlag(Qt::WindowMaximizeButtonHint);
  m_browser->setObjectName(QStringLiteral("guideText"));
  m_browser->setOpenExternalLinks(false);
  m_browser->setSearchPaths({UserGuideFolder()});
  m_browser->setMarkdown(LoadUserGuide());
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(m_browser);
  QSize size = kGuideSize;
  if (const QScreen* shown = screen()) size = size.boundedTo(shown->availableGeometry().size() * 9 / 10);
  resize(size);
}
