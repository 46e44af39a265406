#include "tests/qt/qt_support.h"

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <fstream>

#include "qt/Form1Drops.h"
#include "runtime/CodePage.h"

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

void PutLe(std::string& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFFu));
}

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
  const std::uint32_t stride = (static_cast<std::uint32_t>(width) * 3 + 3) / 4 * 4;
  const std::uint32_t imageSize = stride * static_cast<std::uint32_t>(height);
  std::string bmp = "BM";
  PutLe(bmp, 54 + imageSize, 4);
  PutLe(bmp, 0, 4);
  PutLe(bmp, 54, 4);
  PutLe(bmp, 40, 4);
  PutLe(bmp, static_cast<std::uint32_t>(width), 4);
  PutLe(bmp, static_cast<std::uint32_t>(height), 4);
  PutLe(bmp, 1, 2);
  PutLe(bmp, 24, 2);
  PutLe(bmp, 0, 4);
  PutLe(bmp, imageSize, 4);
  PutLe(bmp, 3780, 4);
  PutLe(bmp, 3780, 4);
  PutLe(bmp, 0, 4);
  PutLe(bmp, 0, 4);
  for (std::int32_t y = height - 1; y >= 0; --y) {
    std::uint32_t written = 0;
    for (std::int32_t x = 0; x < width; ++x) {
      const rt::TColor c = pixels(x, y);
      bmp.push_back(static_cast<char>((c >> 16) & 0xFFu));
      bmp.push_back(static_cast<char>((c >> 8) & 0xFFu));
      bmp.push_back(static_cast<char>(c & 0xFFu));
      written += 3;
    }
    for (; written < stride; ++written) bmp.push_back('\0');
  }
  WriteFile(path, bmp);
}

std::string Encoded(const char* utf8) {
  std::optional<std::string> bytes = rt::EncodeUtf8As(utf8, rt::CodePage());
  EXPECT_TRUE(bytes.has_value()) << utf8;
  return bytes.value_or(std::string());
}

std::string TestData(const char* relative) { return std::string(FACEID_TESTDATA) + "/" + relative; }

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
