#include "tests/qt/qt_support.h"

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "qt/Form1Drops.h"
#include "qt/drawing/BackgroundPicture.h"
#include "runtime/text/CodePage.h"
#include "tests/BmpBuilder.h"

namespace qt_test {
namespace {

// The widget tests need a QApplication; the binary has one for all its
// tests, on the offscreen platform unless the run chose another.
class TQtEnvironment final : public ::testing::Environment {
 public:
  void SetUp() override {
    if (QCoreApplication::instance() != nullptr) return;
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    owned_ = std::make_unique<QApplication>(argc_, argv_);
  }
  void TearDown() override { owned_.reset(); }

 private:
  int argc_ = 1;
  char name_[16] = "faceid_qt_tests";
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<QApplication> owned_;
};

[[maybe_unused]] ::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new TQtEnvironment);

// How long a test waits for a modal dialog or box to come up.
constexpr int kModalWaitMs = 5000;

}  // namespace

THostsSaver::THostsSaver()
    : messages_(rt::Application().Messages), dialogs_(rt::Application().Dialogs), title_(rt::Application().Title) {}

THostsSaver::~THostsSaver() {
  rt::Application().Messages = messages_;
  rt::Application().Dialogs = dialogs_;
  rt::Application().Title = title_;
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(out.good()) << path;
}

void WriteBmp(const std::string& path, std::int32_t width, std::int32_t height, const TPixels& pixels) {
  WriteFile(path, testing_support::Bmp24(width, height, pixels));
}

std::string Encoded(const char* utf8) {
  std::optional<std::string> bytes = rt::EncodeUtf8As(utf8, rt::CodePage());
  EXPECT_TRUE(bytes.has_value()) << utf8;
  return bytes.value_or(std::string());
}

std::string TestData(const char* relative) { return std::string(FACEID_TESTDATA) + "/" + relative; }

QImage WhenDrawn(QWidget* view) {
  // A grab paints the view, hidden or not, and so starts its drawings.
  view->grab();
  const auto pictures = view->findChildren<qtface::TBackgroundPicture*>();
  const auto drawing = [&] {
    return std::any_of(pictures.begin(), pictures.end(), [](const auto* p) { return p->Drawing(); });
  };
  EXPECT_TRUE(QTest::qWaitFor([&] { return !drawing(); }, 10000)) << "a drawing did not finish";
  return view->grab().toImage();
}

void WhenModal(const std::function<void(QWidget*)>& act) {
  auto* poll = new QTimer;
  auto started = std::make_shared<QElapsedTimer>();
  started->start();
  QObject::connect(poll, &QTimer::timeout, poll, [poll, act, started] {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      poll->stop();
      poll->deleteLater();
      act(modal);
    } else if (started->elapsed() > kModalWaitMs) {
      poll->stop();
      poll->deleteLater();
      ADD_FAILURE() << "no modal widget came up";
    }
  });
  poll->start(10);
}

void WindowTest::SetUp() {
  ASSERT_NE(qobject_cast<QApplication*>(QCoreApplication::instance()), nullptr);
  ASSERT_TRUE(scratch.isValid());
  saved = std::make_unique<THostsSaver>();
  rt::Application().Title = kTitle;
  rt::Application().Messages = &messages;
  rt::Application().Dialogs = &dialogs;
  // Tests that click through to a dialog they leave unanswered mean a cancel.
  dialogs.FailWhenUnexpected = false;
  form = std::make_unique<TForm1>();
  window = std::make_unique<qtface::TFormWindow>(*form);
  qtface::ConnectDrops(*window, *form);
  window->RunCreate();
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
}

void WindowTest::TearDown() {
  window.reset();
  form.reset();
  saved.reset();
}

}  // namespace qt_test
