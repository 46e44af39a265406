// Pictures drawn off the window's thread: a view shows its picture once the
// drawing is done and nothing of it before; a picture replaced while it is
// drawn has its drawing cancelled and is never shown; a view that goes while
// its picture is drawn leaves nothing behind. First with drawings the test
// holds at a gate, then through the real views with real files.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QPainter>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <stop_token>
#include <thread>
#include <vector>

#include "pictures/Bitmap.h"
#include "qt/drawing/BackgroundPicture.h"
#include "qt/drawing/DrawingThread.h"
#include "qt/drawing/PictureImages.h"
#include "qt/PicturePreview.h"
#include "qt/QtText.h"
#include "runtime/components/Picture.h"
#include "tests/metafile/HostileMetafiles.h"
#include "tests/qt/qt_support.h"

namespace qt_test {
namespace {

constexpr QRgb kRed = qRgb(255, 0, 0), kBlue = qRgb(0, 0, 255);

std::shared_ptr<const pictures::TGraphic> Filled(QRgb colour) {
  // 0x00BBGGRR
  return pictures::TBitmap::CreateFilled(
      8, 8, static_cast<pictures::TColor>(qRed(colour) | (qGreen(colour) << 8) | (qBlue(colour) << 16)));
}

// Drawings held until the test opens the gate; each then draws the picture's
// corner. One that honours the stop returns as soon as it is cancelled; one
// that does not runs on to the end, as a drawing between two checks does.
class TGate {
 public:
  explicit TGate(bool honourStop) : honourStop_(honourStop) {}

  qtface::TPictureDraw Draw() {
    return [this](const pictures::TGraphic& graphic, QSize size, qreal ratio, const std::stop_token& stop) {
      {
        std::unique_lock lock(mutex_);
        ++started_;
        changed_.notify_all();
        if (honourStop_)
          changed_.wait(lock, stop, [this] { return open_; });
        else
          changed_.wait(lock, [this] { return open_; });
      }
      QImage image = qtface::CornerImage(graphic, size, ratio, stop);
      const std::lock_guard lock(mutex_);
      stopped_.push_back(stop.stop_requested());
      changed_.notify_all();
      return image;
    };
  }

  void Open() {
    const std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }
  // Opens the gate when a test ends early, before its view goes: the last
  // view to go waits for the drawing in hand.
  auto OpenAtExit() {
    const auto open = [](TGate* gate) { gate->Open(); };
    return std::unique_ptr<TGate, decltype(open)>(this, open);
  }
  // Waits, on the test's thread, until `n` drawings have started or ended.
  bool Started(int n) { return WaitFor([&] { return started_ >= n; }); }
  bool Ended(std::size_t n) { return WaitFor([&] { return stopped_.size() >= n; }); }
  // Whether each ended drawing had been cancelled by its end.
  std::vector<bool> Stopped() {
    const std::lock_guard lock(mutex_);
    return stopped_;
  }

 private:
  template <typename Condition>
  bool WaitFor(Condition condition) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(10), condition);
  }

  const bool honourStop_;
  std::mutex mutex_;
  std::condition_variable_any changed_;
  bool open_ = false;
  int started_ = 0;
  std::vector<bool> stopped_;
};

// A shown view that paints its background picture and notes the colour of
// every image it painted.
class TRecordingView final : public QWidget {
 public:
  explicit TRecordingView(qtface::TPictureDraw draw) : picture(new qtface::TBackgroundPicture(*this, std::move(draw))) {
    resize(16, 16);
    show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(this));
  }
  qtface::TBackgroundPicture* picture;
  std::set<QRgb> painted;

 protected:
  void paintEvent(QPaintEvent*) override {
    const QImage& image = picture->ImageFor(size(), devicePixelRatioF());
    if (image.isNull()) return;
    painted.insert(image.pixel(0, 0));
    QPainter(this).drawImage(QPointF(0, 0), image);
  }
};

// Runs the window's events for `ms` and returns the longest the window's
// thread was away from them: a timer ticks every 5 ms.
qint64 LongestGapMs(int ms) {
  QElapsedTimer clock, since;
  qint64 longest = 0;
  QTimer tick;
  QObject::connect(&tick, &QTimer::timeout, [&] {
    longest = std::max(longest, since.restart());
  });
  clock.start();
  since.start();
  tick.start(5);
  while (clock.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  return longest;
}

void WaitUntilDrawn(const qtface::TBackgroundPicture& picture) {
  EXPECT_TRUE(QTest::qWaitFor([&] { return !picture.Drawing(); }, 10000));
}

TEST(BackgroundDrawing, AViewShowsItsPictureOnceDrawnAndAnswersMeanwhile) {
  TGate gate(true);
  TRecordingView view(gate.Draw());
  const auto opened = gate.OpenAtExit();
  view.picture->SetPicture(Filled(kRed));
  view.repaint();
  ASSERT_TRUE(gate.Started(1));
  EXPECT_TRUE(view.picture->Drawing());
  // The drawing is held: the window goes on answering and shows nothing.
  EXPECT_LT(LongestGapMs(200), 100);
  EXPECT_TRUE(view.painted.empty());
  gate.Open();
  WaitUntilDrawn(*view.picture);
  QCoreApplication::processEvents();  // the repaint the image asked for
  EXPECT_EQ(view.painted, std::set<QRgb>{kRed});
  EXPECT_EQ(gate.Stopped(), std::vector<bool>{false});
  // Painted again, the view shows the image it has, drawing nothing anew.
  view.repaint();
  EXPECT_FALSE(view.picture->Drawing());
}

// Replaced while held at the gate, or after it finished but before its
// image reached the window: either way the first picture is never shown.
TEST(BackgroundDrawing, AReplacedPictureIsCancelledAndNeverShown) {
  struct TCase {
    const char* Name;
    bool HonourStop;
    bool FinishFirst;  // the first drawing ends before the picture is replaced
  };
  for (const TCase& c : {TCase{"cancelled while drawn", true, false}, TCase{"drawn on to its end", false, false},
                         TCase{"image on its way", true, true}}) {
    SCOPED_TRACE(c.Name);
    TGate gate(c.HonourStop);
    TRecordingView view(gate.Draw());
    const auto opened = gate.OpenAtExit();
    view.picture->SetPicture(Filled(kRed));
    view.repaint();
    ASSERT_TRUE(gate.Started(1));
    if (c.FinishFirst) {
      gate.Open();
      ASSERT_TRUE(gate.Ended(1));
      // The image is posted to the window's thread, whose events wait.
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    view.picture->SetPicture(Filled(kBlue));
    view.repaint();
    gate.Open();
    ASSERT_TRUE(gate.Ended(2));
    WaitUntilDrawn(*view.picture);
    QCoreApplication::processEvents();
    EXPECT_EQ(view.painted, std::set<QRgb>{kBlue});
    const std::vector<bool> stopped = gate.Stopped();
    EXPECT_EQ(stopped[0], !c.FinishFirst) << "the first drawing was not cancelled";
    EXPECT_FALSE(stopped[1]);
  }
}

// The view goes while its picture is held at the gate. While another view
// keeps the drawing thread (as the window's picture box does for the
// dialog's preview), the view goes at once and the drawing ends later, its
// image going nowhere; the last view to go waits for the drawing to see its
// cancel. The sanitizer build finds what would be left or touched after.
TEST(BackgroundDrawing, AViewThatGoesMidDrawingLeavesNothingBehind) {
  for (const bool last : {false, true}) {
    SCOPED_TRACE(last ? "the last view" : "another view keeps the thread");
    TGate gate(/*honourStop=*/last);
    std::shared_ptr<qtface::TDrawingThread> kept = last ? nullptr : qtface::TDrawingThread::Acquire();
    auto view = std::make_unique<TRecordingView>(gate.Draw());
    view->picture->SetPicture(Filled(kRed));
    view->repaint();
    ASSERT_TRUE(gate.Started(1));
    view.reset();
    gate.Open();
    ASSERT_TRUE(gate.Ended(1));
    EXPECT_EQ(gate.Stopped(), std::vector<bool>{true});
    kept.reset();
    QCoreApplication::processEvents();
  }
}

// A real drawing cancelled before its first check draws nothing, and what it
// drew is not kept for the next drawing of the picture, which is whole.
TEST(BackgroundDrawing, ACancelledDrawingStopsAndIsNotKept) {
  const auto graphic = rt::LoadGraphicFromFile(TestData("metafile/inkscape_drawing.emf"));
  const auto ink = [](const QImage& image) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) n += qAlpha(image.pixel(x, y)) != 0;
    return n;
  };
  for (const bool preview : {false, true}) {
    SCOPED_TRACE(preview ? "preview" : "box");
    const auto draw = preview ? qtface::FittedImage : qtface::CornerImage;
    std::stop_source cancelled;
    cancelled.request_stop();
    EXPECT_EQ(ink(draw(*graphic, QSize(64, 67), 1.0, cancelled.get_token())), 0);
    EXPECT_GT(ink(draw(*graphic, QSize(64, 67), 1.0, {})), 0);
  }
}

// The real views, with real files: the box and the preview show a picture
// once drawn; replaced at once, the first never shows; and each may go
// while it draws a file that takes all of the drawing's time.
class RealViewsTest : public WindowTest {};

TEST_F(RealViewsTest, TheBoxShowsTheLastPictureOnly) {
  QWidget* box = Widget("Image1");
  const std::string hostile = Path("slow.emf");
  const auto files = testing_support::HostileMetafiles(false);
  ASSERT_FALSE(files.empty());
  WriteFile(hostile, files.front().Bytes);
  form->Image1.Picture.LoadFromFile(hostile);
  box->grab();  // starts the metafile's drawing
  form->Image1.Picture.Assign(pictures::TBitmap::CreateFilled(4, 4, 0x000000FFu));
  const QImage shown = WhenDrawn(box);
  EXPECT_EQ(shown.pixel(0, 0), kRed);
  EXPECT_EQ(shown.pixel(3, 3), kRed);
  EXPECT_NE(shown.pixel(10, 10), kRed) << "the metafile was shown";
}

TEST_F(RealViewsTest, TheViewsMayGoWhileTheyDraw) {
  const std::string slow = Path("slow.emf");
  const auto files = testing_support::HostileMetafiles(false);
  ASSERT_FALSE(files.empty());
  WriteFile(slow, files.front().Bytes);
  {
    qtface::TPicturePreview preview;
    preview.ShowFile(qtface::PathToQString(slow));
    preview.grab();
  }
  form->Image1.Picture.LoadFromFile(slow);
  Widget("Image1")->grab();
  window.reset();
  form.reset();
  QCoreApplication::processEvents();
}

}  // namespace
}  // namespace qt_test
