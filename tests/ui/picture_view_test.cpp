// The scrolled picture window: the layout rules for any picture and view,
// the scroll request table, and the two real windows with their pictures
// driven through their bars and keys.
#include <QFrame>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QWheelEvent>
#include <QtTest>
#include <tuple>
#include <utility>

#include "res/resource_ids.h"
#include "res/resources.h"
#include "tests/ui/ui_test_support.h"
#include "ui/picture_layout.h"
#include "ui/picture_view_dlg.h"

using namespace uitest;

namespace {

// Lets the tests call the window's erase as a paint would.
class ProbedPictureView : public CPictureViewDlg {
 public:
  using CPictureViewDlg::CPictureViewDlg;
  using CPictureViewDlg::OnEraseBkgnd;
};

// What a person does to a bar.
enum class Gesture { ArrowBack, ArrowOn, TroughBack, TroughOn, ToStart, ToEnd, Drag, ScrollHere };

// Where the offset should be after a gesture from `start`; `target` is the
// position a drag or "scroll here" aims at.
enum class Expect { Start, Zero, Maximum, Target };

// A key pressed or a wheel turned over the picture, as a person does.
struct Move {
  int keyCode = 0;  // 0: the wheel
  QPoint turn;      // the wheel's angle, in eighths of a degree
  Qt::KeyboardModifiers modifiers;

  static Move key(int code) { return {code, {}, Qt::NoModifier}; }
  static Move wheel(QPoint angle, Qt::KeyboardModifiers with = Qt::NoModifier) { return {0, angle, with}; }

  void Apply(CPictureViewDlg& dialog) const {
    if (keyCode != 0) {
      QTest::keyClick(&dialog, Qt::Key(keyCode), modifiers);
      return;
    }
    // Over the middle of the view, handed on from the widget there to its
    // parents until one takes it, as Qt delivers a real wheel's turn.
    const QPoint centre = dialog.ViewRect().center();
    for (QWidget* widget = dialog.childAt(centre); widget != nullptr;
         widget = widget->isWindow() ? nullptr : widget->parentWidget()) {
      const QPointF at = widget->mapFrom(&dialog, QPointF(centre));
      QWheelEvent event(at, widget->mapToGlobal(at), QPoint(), turn, Qt::NoButton, modifiers, Qt::NoScrollPhase,
                        false);
      QApplication::sendEvent(widget, &event);
      if (event.isAccepted()) return;
    }
  }
};

}  // namespace

Q_DECLARE_METATYPE(PictureViewConfig)
Q_DECLARE_METATYPE(Move)
Q_DECLARE_METATYPE(Gesture)
Q_DECLARE_METATYPE(Expect)

namespace {

QScrollBar* Bar(CDialog& dialog, int id) {
  return qobject_cast<QScrollBar*>(dialog.GetDlgItem(id));
}

void Perform(QScrollBar* bar, Gesture gesture, int target) {
  switch (gesture) {
    case Gesture::ArrowBack:
      bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
      break;
    case Gesture::ArrowOn:
      bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
      break;
    case Gesture::TroughBack:
      bar->triggerAction(QAbstractSlider::SliderPageStepSub);
      break;
    case Gesture::TroughOn:
      bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
      break;
    case Gesture::ToStart:
      bar->triggerAction(QAbstractSlider::SliderToMinimum);
      break;
    case Gesture::ToEnd:
      bar->triggerAction(QAbstractSlider::SliderToMaximum);
      break;
    case Gesture::Drag:
      // Pressing, moving and releasing the thumb: track, position, end.
      bar->setSliderDown(true);
      bar->setSliderPosition(target);
      bar->setSliderDown(false);
      break;
    case Gesture::ScrollHere:
      bar->setValue(target);
      break;
  }
}

void DragTo(QScrollBar* bar, int position) { Perform(bar, Gesture::Drag, position); }

QImage Rgb(const QImage& image) { return image.convertToFormat(QImage::Format_RGB32); }

// What the window shows inside its view, as on the screen.
QImage ShownInView(CPictureViewDlg& dialog) {
  return Rgb(dialog.grab().toImage()).copy(dialog.ViewRect());
}

QImage PictureBlock(const QImage& picture, int left, int top, QSize size) {
  return Rgb(picture.copy(QRect(QPoint(left, top), size)));
}

}  // namespace

class PictureViewTest : public QObject {
  Q_OBJECT

 private slots:
  void picturesLoadWithTheirSizes_data() {
    QTest::addColumn<int>("id");
    QTest::addColumn<QSize>("size");
    QTest::newRow("formula notes") << IDB_FORMULA_NOTES << QSize(795, 1824);
    QTest::newRow("reference chart") << IDB_REFERENCE_CHART << QSize(4868, 1417);
  }
  void picturesLoadWithTheirSizes() {
    QFETCH(int, id);
    QFETCH(QSize, size);
    QCOMPARE(LoadBitmapResource(id).size(), size);
  }

  // A view 100 x 80 at (10, 20); the bars' rectangles are checked even
  // when hidden, since the later rules move them against the picture.
  void layoutRules_data() {
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QPoint>("draw");
    QTest::addColumn<bool>("showH");
    QTest::addColumn<bool>("showV");
    QTest::addColumn<int>("hMax");
    QTest::addColumn<int>("vMax");
    QTest::addColumn<QRect>("vBar");
    QTest::addColumn<QRect>("hBar");
    QTest::newRow("larger both ways") << QSize(300, 200) << QPoint(10, 20) << true << true << 200
                                      << 120 << QRect(110, 20, 18, 80) << QRect(10, 100, 100, 18);
    QTest::newRow("as wide as the view") << QSize(100, 120) << QPoint(10, 20) << false << true << 0
                                         << 40 << QRect(110, 20, 18, 80) << QRect(10, 100, 100, 18);
    QTest::newRow("5 narrower") << QSize(95, 120) << QPoint(12, 20) << false << true << -5 << 40
                                << QRect(107, 20, 18, 80) << QRect(10, 100, 100, 18);
    QTest::newRow("3 wider") << QSize(103, 120) << QPoint(10, 20) << true << true << 3 << 40
                             << QRect(110, 20, 18, 80) << QRect(10, 100, 100, 18);
    QTest::newRow("as high as the view") << QSize(130, 80) << QPoint(10, 20) << true << false << 30
                                         << 0 << QRect(110, 20, 18, 80) << QRect(10, 100, 100, 18);
    QTest::newRow("5 lower") << QSize(130, 75) << QPoint(10, 22) << true << false << 30 << -5
                             << QRect(110, 20, 18, 80) << QRect(10, 97, 100, 18);
    QTest::newRow("3 higher") << QSize(130, 83) << QPoint(10, 20) << true << true << 30 << 3
                              << QRect(110, 20, 18, 80) << QRect(10, 100, 100, 18);
    // The vertical bar follows the centred picture's right edge but keeps
    // the view's top; the horizontal bar follows both centrings.
    QTest::newRow("smaller both ways") << QSize(95, 75) << QPoint(12, 22) << false << false << -5
                                       << -5 << QRect(107, 20, 18, 80) << QRect(12, 97, 100, 18);
    QTest::newRow("odd margin halves down")
        << QSize(93, 71) << QPoint(13, 24) << false << false << -7 << -9 << QRect(106, 20, 18, 80)
        << QRect(13, 95, 100, 18);
    QTest::newRow("no picture") << QSize(0, 0) << QPoint(60, 60) << false << false << -100 << -80
                                << QRect(60, 20, 18, 80) << QRect(60, 60, 100, 18);
  }
  void layoutRules() {
    QFETCH(QSize, picture);
    QFETCH(QPoint, draw);
    QFETCH(bool, showH);
    QFETCH(bool, showV);
    QFETCH(int, hMax);
    QFETCH(int, vMax);
    QFETCH(QRect, vBar);
    QFETCH(QRect, hBar);
    const PictureLayout layout = ComputePictureLayout(picture, QRect(10, 20, 100, 80));
    QCOMPARE(QPoint(layout.drawX, layout.drawY), draw);
    QCOMPARE(layout.showHScroll, showH);
    QCOMPARE(layout.showVScroll, showV);
    QCOMPARE(layout.hScrollInfo, (ScrollInfo{0, hMax, 0, 0}));
    QCOMPARE(layout.vScrollInfo, (ScrollInfo{0, vMax, 0, 0}));
    QCOMPARE(layout.vScrollRect, vBar);
    QCOMPARE(layout.hScrollRect, hBar);
  }

  void scrollRequestTable_data() {
    QTest::addColumn<unsigned>("code");
    QTest::addColumn<int>("offset");
    // From offset 7, with the bar reporting 11 and a range maximum of 40.
    QTest::newRow("SB_LINEUP") << unsigned{SB_LINEUP} << 7;
    QTest::newRow("SB_LINEDOWN") << unsigned{SB_LINEDOWN} << 7;
    QTest::newRow("SB_PAGEUP") << unsigned{SB_PAGEUP} << 7;
    QTest::newRow("SB_PAGEDOWN") << unsigned{SB_PAGEDOWN} << 7;
    QTest::newRow("SB_THUMBPOSITION") << unsigned{SB_THUMBPOSITION} << 7;
    QTest::newRow("SB_THUMBTRACK") << unsigned{SB_THUMBTRACK} << 11;
    QTest::newRow("SB_TOP") << unsigned{SB_TOP} << 0;
    QTest::newRow("SB_BOTTOM") << unsigned{SB_BOTTOM} << 40;
    QTest::newRow("SB_ENDSCROLL") << unsigned{SB_ENDSCROLL} << 7;
  }
  void scrollRequestTable() {
    QFETCH(unsigned, code);
    QFETCH(int, offset);
    QCOMPARE(ScrolledOffset(code, 7, 11, 40), offset);
  }

  void realWindows_data() {
    QTest::addColumn<PictureViewConfig>("config");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("minimise");
    QTest::addColumn<QSize>("windowUnits");
    QTest::addColumn<QRect>("viewUnits");
    QTest::newRow("formula notes") << kFormulaNotesView << QString("土壤理论公式计算说明") << true
                                   << QSize(414, 274) << QRect(7, 7, 396, 255);
    QTest::newRow("reference chart") << kReferenceChartView << QString("对话") << false
                                     << QSize(430, 270) << QRect(7, 7, 416, 256);
  }
  void realWindows() {
    QFETCH(PictureViewConfig, config);
    QFETCH(QString, caption);
    QFETCH(bool, minimise);
    QFETCH(QSize, windowUnits);
    QFETCH(QRect, viewUnits);
    CPictureViewDlg dialog(config);
    QVERIFY(ShowActive(dialog));
    QCOMPARE(dialog.windowTitle(), caption);
    QCOMPARE(bool(dialog.windowFlags() & Qt::WindowMinimizeButtonHint), minimise);
    QVERIFY(!(dialog.windowFlags() & Qt::WindowMaximizeButtonHint));

    // The view is the frame's inside, in the window's coordinates.
    auto* frame = qobject_cast<QFrame*>(dialog.GetDlgItem(config.viewId));
    QVERIFY(frame != nullptr);
    QCOMPARE(dialog.size(),
             dialog.MapDialogRect(0, 0, windowUnits.width(), windowUnits.height()).size());
    QCOMPARE(frame->geometry(), dialog.MapDialogRect(viewUnits.x(), viewUnits.y(),
                                                     viewUnits.width(), viewUnits.height()));
    const QRect view = dialog.ViewRect();
    QCOMPARE(view, frame->contentsRect().translated(frame->pos()));

    QScrollBar* vBar = Bar(dialog, config.vScrollId);
    QScrollBar* hBar = Bar(dialog, config.hScrollId);
    QCOMPARE(vBar->orientation(), Qt::Vertical);
    QCOMPARE(hBar->orientation(), Qt::Horizontal);

    const QSize picture = LoadBitmapResource(config.pictureId).size();
    const PictureLayout layout = ComputePictureLayout(picture, view);
    QCOMPARE(dialog.DrawOrigin(), QPoint(layout.drawX, layout.drawY));
    QCOMPARE(vBar->geometry(), layout.vScrollRect);
    QCOMPARE(hBar->geometry(), layout.hScrollRect);
    // A bar shows only for a picture larger than the view; its thumb runs
    // over picture size minus view size and starts at 0.
    QCOMPARE(hBar->isVisible(), picture.width() > view.width());
    QCOMPARE(vBar->isVisible(), picture.height() > view.height());
    QCOMPARE(hBar->maximum(), qMax(0, picture.width() - view.width()));
    QCOMPARE(vBar->maximum(), qMax(0, picture.height() - view.height()));
    if (hBar->isVisible() && vBar->isVisible()) {
      // Against the view's right and bottom edges, outside the view.
      QCOMPARE(vBar->geometry(), QRect(view.right() + 1, view.top(), 18, view.height()));
      QCOMPARE(hBar->geometry(), QRect(view.left(), view.bottom() + 1, view.width(), 18));
    }
    QCOMPARE(hBar->value(), 0);
    QCOMPARE(vBar->value(), 0);
    QCOMPARE(ShownInView(dialog),
             PictureBlock(LoadBitmapResource(config.pictureId), 0, 0, view.size()));
  }

  // Without its picture the window shows nothing but its background, and
  // says nothing.
  void missingPicture() {
    MessageLog log;
    constexpr int kMissingPicture = 999;  // the id of no picture
    CPictureViewDlg dialog({IDD_FORMULA_NOTES, kMissingPicture, IDC_FORMULA_NOTES_VIEW, IDC_FORMULA_NOTES_VSCROLL,
                            IDC_FORMULA_NOTES_HSCROLL});
    QVERIFY(ShowActive(dialog));
    QVERIFY(Bar(dialog, IDC_FORMULA_NOTES_VSCROLL)->isHidden());
    QVERIFY(Bar(dialog, IDC_FORMULA_NOTES_HSCROLL)->isHidden());
    const QImage shown = ShownInView(dialog);
    QImage background(shown.size(), QImage::Format_RGB32);
    background.fill(dialog.palette().window().color());
    QCOMPARE(shown, background);
    QVERIFY(log.messages.empty());
  }

  // Every request a bar can make, from a thumb dragged to the middle.
  void requestsThroughTheBars_data() {
    QTest::addColumn<bool>("horizontal");
    QTest::addColumn<Gesture>("gesture");
    QTest::addColumn<Expect>("expect");
    const std::pair<const char*, bool> axes[] = {{"horizontal", true}, {"vertical", false}};
    const std::tuple<const char*, Gesture, Expect> gestures[] = {
        {"arrow back", Gesture::ArrowBack, Expect::Start},
        {"arrow on", Gesture::ArrowOn, Expect::Start},
        {"trough back", Gesture::TroughBack, Expect::Start},
        {"trough on", Gesture::TroughOn, Expect::Start},
        {"to start", Gesture::ToStart, Expect::Zero},
        {"to end", Gesture::ToEnd, Expect::Maximum},
        {"drag", Gesture::Drag, Expect::Target},
        {"scroll here", Gesture::ScrollHere, Expect::Start},
    };
    for (const auto& [axisName, horizontal] : axes) {
      for (const auto& [gestureName, gesture, expect] : gestures) {
        QTest::addRow("%s %s", axisName, gestureName) << horizontal << gesture << expect;
      }
    }
  }
  void requestsThroughTheBars() {
    QFETCH(bool, horizontal);
    QFETCH(Gesture, gesture);
    QFETCH(Expect, expect);
    CPictureViewDlg dialog(kReferenceChartView);
    QVERIFY(ShowActive(dialog));
    QScrollBar* bar =
        Bar(dialog, horizontal ? kReferenceChartView.hScrollId : kReferenceChartView.vScrollId);
    QScrollBar* other =
        Bar(dialog, horizontal ? kReferenceChartView.vScrollId : kReferenceChartView.hScrollId);
    auto offset = [&] { return horizontal ? dialog.HOffset() : dialog.VOffset(); };
    const int maximum = bar->maximum();
    const int start = maximum / 2;
    const int target = maximum / 4;
    DragTo(bar, start);
    QCOMPARE(offset(), start);

    Perform(bar, gesture, target);
    const int expected = expect == Expect::Start     ? start
                         : expect == Expect::Zero    ? 0
                         : expect == Expect::Maximum ? maximum
                                                     : target;
    QCOMPARE(offset(), expected);
    QCOMPARE(bar->value(), expected);
    QCOMPARE(bar->sliderPosition(), expected);
    // The other axis is left alone.
    QCOMPARE(horizontal ? dialog.VOffset() : dialog.HOffset(), 0);
    QCOMPARE(other->value(), 0);
    const QImage picture = LoadBitmapResource(kReferenceChartView.pictureId);
    QCOMPARE(ShownInView(dialog),
             PictureBlock(picture, dialog.HOffset(), dialog.VOffset(), dialog.ViewRect().size()));
  }

  // A person's clicks on the arrows and troughs move neither thumb nor picture.
  void mouseOnArrowsAndTroughs_data() {
    QTest::addColumn<int>("control");
    QTest::newRow("arrow back") << int(QStyle::SC_ScrollBarSubLine);
    QTest::newRow("arrow on") << int(QStyle::SC_ScrollBarAddLine);
    QTest::newRow("trough back") << int(QStyle::SC_ScrollBarSubPage);
    QTest::newRow("trough on") << int(QStyle::SC_ScrollBarAddPage);
  }
  void mouseOnArrowsAndTroughs() {
    QFETCH(int, control);
    CPictureViewDlg dialog(kReferenceChartView);
    QVERIFY(ShowActive(dialog));
    QScrollBar* bar = Bar(dialog, kReferenceChartView.vScrollId);
    const int start = bar->maximum() / 2;
    DragTo(bar, start);
    const QImage before = ShownInView(dialog);

    QStyleOptionSlider option;
    option.initFrom(bar);
    option.orientation = bar->orientation();
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.sliderPosition = bar->sliderPosition();
    option.sliderValue = bar->value();
    option.pageStep = bar->pageStep();
    option.singleStep = bar->singleStep();
    option.upsideDown = bar->invertedAppearance();
    const QRect part = bar->style()->subControlRect(QStyle::CC_ScrollBar, &option,
                                                    QStyle::SubControl(control), bar);
    QVERIFY(!part.isEmpty());
    QTest::mouseClick(bar, Qt::LeftButton, {}, part.center());

    QCOMPARE(dialog.VOffset(), start);
    QCOMPARE(bar->value(), start);
    QCOMPARE(ShownInView(dialog), before);
  }

  // The end of the chart's vertical bar brings the last row to the bottom
  // of the view; the start brings back the first.
  void referenceChartEndAndStart() {
    CPictureViewDlg dialog(kReferenceChartView);
    QVERIFY(ShowActive(dialog));
    QScrollBar* bar = Bar(dialog, kReferenceChartView.vScrollId);
    const QImage picture = LoadBitmapResource(kReferenceChartView.pictureId);
    const QSize view = dialog.ViewRect().size();

    bar->triggerAction(QAbstractSlider::SliderToMaximum);
    QCOMPARE(dialog.VOffset(), picture.height() - view.height());
    QCOMPARE(bar->value(), bar->maximum());
    const QImage shown = ShownInView(dialog);
    QCOMPARE(shown.copy(0, view.height() - 1, view.width(), 1),
             PictureBlock(picture, 0, picture.height() - 1, QSize(view.width(), 1)));
    QCOMPARE(shown, PictureBlock(picture, 0, picture.height() - view.height(), view));

    bar->triggerAction(QAbstractSlider::SliderToMinimum);
    QCOMPARE(dialog.VOffset(), 0);
    QCOMPARE(bar->value(), 0);
    QCOMPARE(ShownInView(dialog), PictureBlock(picture, 0, 0, view));
  }

  // Home and End jump up and down, with Ctrl to the left and right edge.
  void keyboardJumps_data() {
    QTest::addColumn<PictureViewConfig>("config");
    QTest::addColumn<bool>("horizontal");
    QTest::newRow("notes up and down") << kFormulaNotesView << false;
    QTest::newRow("notes left and right") << kFormulaNotesView << true;
    QTest::newRow("chart up and down") << kReferenceChartView << false;
    QTest::newRow("chart left and right") << kReferenceChartView << true;
  }
  void keyboardJumps() {
    QFETCH(PictureViewConfig, config);
    QFETCH(bool, horizontal);
    CPictureViewDlg dialog(config);
    QVERIFY(ShowActive(dialog));
    QScrollBar* bar = Bar(dialog, horizontal ? config.hScrollId : config.vScrollId);
    const Qt::KeyboardModifiers modifiers = horizontal ? Qt::ControlModifier : Qt::NoModifier;
    auto offsets = [&] { return QPoint(dialog.HOffset(), dialog.VOffset()); };

    QTest::keyClick(&dialog, Qt::Key_End, modifiers);
    QCOMPARE(offsets(), horizontal ? QPoint(bar->maximum(), 0) : QPoint(0, bar->maximum()));
    QCOMPARE(bar->value(), bar->maximum());
    QTest::keyClick(&dialog, Qt::Key_Home, modifiers);
    QCOMPARE(offsets(), QPoint(0, 0));
    QCOMPARE(bar->value(), 0);
    QVERIFY(dialog.isVisible());
  }

  // The arrow and page keys and the wheel move the picture a line, a view
  // or a notch's lines, and back; the bar follows and the view shows the
  // picture there.
  void keysAndWheelMoveThePicture_data() {
    QTest::addColumn<PictureViewConfig>("config");
    QTest::addColumn<Move>("on");
    QTest::addColumn<Move>("back");
    QTest::addColumn<QPoint>("unit");  // the move in lines (x, y); a page key's in views
    QTest::addColumn<bool>("byPage");
    const std::pair<const char*, PictureViewConfig> windows[] = {{"notes", kFormulaNotesView},
                                                                 {"chart", kReferenceChartView}};
    for (const auto& [name, config] : windows) {
      QTest::addRow("%s: down and up arrows", name) << config << Move::key(Qt::Key_Down) << Move::key(Qt::Key_Up)
                                                    << QPoint(0, 1) << false;
      QTest::addRow("%s: right and left arrows", name)
          << config << Move::key(Qt::Key_Right) << Move::key(Qt::Key_Left) << QPoint(1, 0) << false;
      QTest::addRow("%s: page down and up", name) << config << Move::key(Qt::Key_PageDown)
                                                  << Move::key(Qt::Key_PageUp) << QPoint(0, 1) << true;
      QTest::addRow("%s: wheel down and up", name) << config << Move::wheel(QPoint(0, -120))
                                                   << Move::wheel(QPoint(0, 120)) << QPoint(0, 3) << false;
      QTest::addRow("%s: sideways wheel", name) << config << Move::wheel(QPoint(-120, 0))
                                                << Move::wheel(QPoint(120, 0)) << QPoint(3, 0) << false;
      QTest::addRow("%s: wheel with Shift", name)
          << config << Move::wheel(QPoint(0, -120), Qt::ShiftModifier)
          << Move::wheel(QPoint(0, 120), Qt::ShiftModifier) << QPoint(3, 0) << false;
    }
  }
  void keysAndWheelMoveThePicture() {
    QFETCH(PictureViewConfig, config);
    QFETCH(Move, on);
    QFETCH(Move, back);
    QFETCH(QPoint, unit);
    QFETCH(bool, byPage);
    CPictureViewDlg dialog(config);
    QVERIFY(ShowActive(dialog));
    const QImage picture = LoadBitmapResource(config.pictureId);
    const QSize view = dialog.ViewRect().size();
    // A wheel's notch moves as many lines as the desktop scrolls.
    const int lines = unit.manhattanLength() == 3 ? QApplication::wheelScrollLines() : 1;
    const QPoint expected = byPage ? QPoint(unit.x() * view.width(), unit.y() * view.height())
                                   : QPoint(unit.x() ? lines : 0, unit.y() ? lines : 0) * kLineStep;

    on.Apply(dialog);
    QCOMPARE(QPoint(dialog.HOffset(), dialog.VOffset()), expected);
    QCOMPARE(Bar(dialog, config.hScrollId)->value(), expected.x());
    QCOMPARE(Bar(dialog, config.vScrollId)->value(), expected.y());
    QCOMPARE(ShownInView(dialog), PictureBlock(picture, expected.x(), expected.y(), view));
    back.Apply(dialog);
    QCOMPARE(QPoint(dialog.HOffset(), dialog.VOffset()), QPoint(0, 0));
    QCOMPARE(ShownInView(dialog), PictureBlock(picture, 0, 0, view));
    back.Apply(dialog);  // no further than the edge
    QCOMPARE(QPoint(dialog.HOffset(), dialog.VOffset()), QPoint(0, 0));
  }

  // Every part of both pictures can be brought into view by the keys alone
  // and by the wheel alone: the far corner shows, and no move goes past it.
  void everyPartOfThePictureIsReachable_data() {
    QTest::addColumn<PictureViewConfig>("config");
    QTest::addColumn<Move>("down");
    QTest::addColumn<Move>("right");
    QTest::newRow("notes by keys") << kFormulaNotesView << Move::key(Qt::Key_PageDown) << Move::key(Qt::Key_Right);
    QTest::newRow("notes by wheel") << kFormulaNotesView << Move::wheel(QPoint(0, -120))
                                    << Move::wheel(QPoint(0, -120), Qt::ShiftModifier);
    QTest::newRow("chart by keys") << kReferenceChartView << Move::key(Qt::Key_Down) << Move::key(Qt::Key_Right);
    QTest::newRow("chart by wheel") << kReferenceChartView << Move::wheel(QPoint(0, -120))
                                    << Move::wheel(QPoint(-120, 0));
  }
  void everyPartOfThePictureIsReachable() {
    QFETCH(PictureViewConfig, config);
    QFETCH(Move, down);
    QFETCH(Move, right);
    CPictureViewDlg dialog(config);
    QVERIFY(ShowActive(dialog));
    const QImage picture = LoadBitmapResource(config.pictureId);
    const QSize view = dialog.ViewRect().size();
    const QPoint corner(picture.width() - view.width(), picture.height() - view.height());
    QVERIFY(corner.x() > 0 && corner.y() > 0);
    // Each move goes on until the picture stops; a bound against a loop.
    for (int i = 0; i < picture.height() && dialog.VOffset() < corner.y(); ++i) down.Apply(dialog);
    for (int i = 0; i < picture.width() && dialog.HOffset() < corner.x(); ++i) right.Apply(dialog);
    QCOMPARE(QPoint(dialog.HOffset(), dialog.VOffset()), corner);
    down.Apply(dialog);
    right.Apply(dialog);
    QCOMPARE(QPoint(dialog.HOffset(), dialog.VOffset()), corner);
    const QImage shown = ShownInView(dialog);
    QCOMPARE(shown, PictureBlock(picture, corner.x(), corner.y(), view));
    // The picture's last column and last row are on the screen.
    QCOMPARE(shown.copy(view.width() - 1, 0, 1, view.height()),
             PictureBlock(picture, picture.width() - 1, corner.y(), QSize(1, view.height())));
    QCOMPARE(shown.copy(0, view.height() - 1, view.width(), 1),
             PictureBlock(picture, corner.x(), picture.height() - 1, QSize(view.width(), 1)));
  }

  // The keys and the close box still end the window's modal run.
  void endingTheModalRun_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("result");
    QTest::newRow("Enter") << int(Qt::Key_Return) << IDOK;
    QTest::newRow("Escape") << int(Qt::Key_Escape) << IDCANCEL;
    QTest::newRow("close box") << 0 << IDCANCEL;
  }
  void endingTheModalRun() {
    QFETCH(int, key);
    QFETCH(int, result);
    CPictureViewDlg dialog(kFormulaNotesView);
    WhenModalOpens([key](QWidget* modal) {
      if (key == 0) {
        modal->close();
      } else {
        QTest::keyClick(modal, Qt::Key(key));
      }
    });
    QCOMPARE(dialog.DoModal(), result);
  }

  // A request keeps the next paint from erasing; that paint clears the flag
  // and later erases clear the window again.
  void eraseSuppressedUntilTheNextPaint() {
    ProbedPictureView dialog(kReferenceChartView);
    QVERIFY(ShowActive(dialog));
    dialog.grab();  // a paint
    QVERIFY(!dialog.EraseSuppressed());

    QImage surface(dialog.size(), QImage::Format_RGB32);
    auto erase = [&] {
      surface.fill(Qt::magenta);
      QPainter painter(&surface);
      return dialog.OnEraseBkgnd(painter);
    };
    QCOMPARE(erase(), 1);
    QVERIFY(surface.pixelColor(0, 0) != QColor(Qt::magenta));

    // Even a request that moves nothing repaints the view without erasing.
    Bar(dialog, kReferenceChartView.vScrollId)->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    QVERIFY(dialog.EraseSuppressed());
    QCOMPARE(erase(), 0);
    QCOMPARE(surface.pixelColor(0, 0), QColor(Qt::magenta));

    dialog.grab();
    QVERIFY(!dialog.EraseSuppressed());
    QCOMPARE(erase(), 1);
    QVERIFY(surface.pixelColor(0, 0) != QColor(Qt::magenta));
  }

  void reopeningStartsAtTheTopLeft_data() {
    QTest::addColumn<PictureViewConfig>("config");
    QTest::newRow("formula notes") << kFormulaNotesView;
    QTest::newRow("reference chart") << kReferenceChartView;
  }
  void reopeningStartsAtTheTopLeft() {
    QFETCH(PictureViewConfig, config);
    {
      CPictureViewDlg first(config);
      QVERIFY(ShowActive(first));
      Bar(first, config.hScrollId)->triggerAction(QAbstractSlider::SliderToMaximum);
      Bar(first, config.vScrollId)->triggerAction(QAbstractSlider::SliderToMaximum);
      QVERIFY(first.HOffset() > 0 && first.VOffset() > 0);
    }
    CPictureViewDlg again(config);
    QVERIFY(ShowActive(again));
    QCOMPARE(QPoint(again.HOffset(), again.VOffset()), QPoint(0, 0));
    QCOMPARE(Bar(again, config.hScrollId)->value(), 0);
    QCOMPARE(Bar(again, config.vScrollId)->value(), 0);
    QCOMPARE(ShownInView(again),
             PictureBlock(LoadBitmapResource(config.pictureId), 0, 0, again.ViewRect().size()));
  }
};

QTEST_MAIN(PictureViewTest)
#include "picture_view_test.moc"
