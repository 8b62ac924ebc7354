// The scrolled picture window: one large picture behind a fixed view, moved
// by the thumbs of its two bars, the arrow and page keys and the wheel.
// Templates 169 and 178.
#pragma once

#include <QImage>
#include <QPixmap>
#include <QRect>

#include "framework/cdialog.h"
#include "res/resource_ids.h"
#include "ui/picture_layout.h"

class QFrame;
class QKeyEvent;
class QWheelEvent;

// Which of the two picture windows: its template, picture and controls.
struct PictureViewConfig {
  int templateId;
  int pictureId;
  int viewId;
  int vScrollId;
  int hScrollId;
};

inline constexpr PictureViewConfig kFormulaNotesView{IDD_FORMULA_NOTES, IDB_FORMULA_NOTES,
                                                    IDC_FORMULA_NOTES_VIEW, IDC_FORMULA_NOTES_VSCROLL,
                                                    IDC_FORMULA_NOTES_HSCROLL};
inline constexpr PictureViewConfig kReferenceChartView{IDD_REFERENCE_CHART, IDB_REFERENCE_CHART,
                                                       IDC_REFERENCE_CHART_VIEW, IDC_REFERENCE_CHART_VSCROLL,
                                                       IDC_REFERENCE_CHART_HSCROLL};

class CPictureViewDlg : public CDialog {
 public:
  explicit CPictureViewDlg(const PictureViewConfig& config, QWidget* parent = nullptr);

  void LayoutPicture();

  int HOffset() const { return m_hOffset; }
  int VOffset() const { return m_vOffset; }
  bool EraseSuppressed() const { return m_suppressErase != 0; }
  QRect ViewRect() const { return m_viewRect; }
  QPoint DrawOrigin() const { return {m_drawX, m_drawY}; }

 protected:
  void DoDataExchange() override;
  int OnInitDialog() override;
  void OnHScroll(unsigned code, int position, QScrollBar* bar) override;
  void OnVScroll(unsigned code, int position, QScrollBar* bar) override;
  int OnEraseBkgnd(QPainter& dc) override;
  void OnPaint(QPainter& dc) override;
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  // Moves the picture by that many pixels each way, as far as it goes.
  void ScrollPictureBy(QPoint delta);
  void AfterScrollRequest();
  static void GiveScrollInfo(QScrollBar* bar, const ScrollInfo& info);

  PictureViewConfig m_config;
  QRect m_viewRect;
  ScrollInfo m_hScrollInfo;
  ScrollInfo m_vScrollInfo;
  int m_suppressErase = 0;
  int m_hOffset = 0;
  int m_vOffset = 0;
  int m_drawX = 0;
  int m_drawY = 0;
  QScrollBar* m_vScroll = nullptr;
  QScrollBar* m_hScroll = nullptr;
  QPixmap m_memDC;  // the picture converted once for the screen
  QImage m_picture;
  int m_viewLeft = 0;
  int m_viewTop = 0;
  int m_viewWidth = 0;
  int m_viewHeight = 0;
  QFrame* m_view = nullptr;
};
