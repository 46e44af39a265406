#pragma once
// The Qt face under test: one QApplication for the whole binary on the
// offscreen platform, hosts that record or script what the window asks, and
// a created, shown main window.
#include <QApplication>
#include <QImage>
#include <QString>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/Form1.h"
#include "pictures/Canvas.h"
#include "qt/FormWindow.h"
#include "runtime/components/Application.h"
#include "tests/ScriptedHosts.h"

namespace qt_test {

using testing_support::TCapturedMessages;
using testing_support::TErrorBox;
using testing_support::TScriptedDialogs;

// Puts the application object's hosts and title back when it goes.
class THostsSaver {
 public:
  THostsSaver();
  THostsSaver(const THostsSaver&) = delete;
  THostsSaver& operator=(const THostsSaver&) = delete;
  ~THostsSaver();

 private:
  rt::TMessageHost* messages_;
  rt::TDialogHost* dialogs_;
  std::string title_;
};

// The title the tests give the application object.
inline constexpr const char* kTitle = "faceid";

// A picture pixel as 0x00BBGGRR.
using TPixels = std::function<pictures::TColor(std::int32_t x, std::int32_t y)>;
// A 24-bit bottom-up BMP without compression.
void WriteBmp(const std::string& path, std::int32_t width, std::int32_t height, const TPixels& pixels);
void WriteFile(const std::string& path, const std::string& bytes);

// A text of the program as the current code page holds it, from UTF-8.
std::string Encoded(const char* utf8);

// The test data of other programs.
std::string TestData(const char* relative);

// Runs `act` on the next modal widget (a dialog, the error box) once it is up
// and its own event loop runs; a test fails when none comes.
void WhenModal(const std::function<void(QWidget*)>& act);

// Waits until every picture drawn in the background for `view` (or the
// widgets inside it) is drawn, starting those its next paint would start,
// and returns the view as then painted. A test fails when a drawing takes
// longer than a few seconds.
QImage WhenDrawn(QWidget* view);

// A created main window, shown, with scripted dialogs and recorded error boxes.
class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  template <typename W = QWidget>
  W* Widget(const char* name) const {
    W* widget = window->findChild<W*>(QString::fromLatin1(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }
  std::string Path(const char* name) const { return scratch.filePath(QString::fromLatin1(name)).toStdString(); }

  std::unique_ptr<THostsSaver> saved;
  QTemporaryDir scratch;
  TScriptedDialogs dialogs;
  TCapturedMessages messages;
  std::unique_ptr<TForm1> form;
  std::unique_ptr<qtface::TFormWindow> window;
};

}  // namespace qt_test
