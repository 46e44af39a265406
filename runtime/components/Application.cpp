#include "runtime/components/Application.h"

#include <new>

#include "runtime/components/ErrorBox.h"
#include "runtime/text/CodePage.h"
#include "runtime/text/Exception.h"
#include "runtime/text/Texts.h"

namespace rt {

TApplication& Application() {
  static TApplication application;
  return application;
}

void TApplication::Initialize(const std::string& programFile) {
  InitCodePage();
  Title = ApplicationTitle(programFile);
}

void TApplication::Run(const std::function<void()>& handler) noexcept {
  try {
    handler();
  } catch (...) {
    ShowException(std::current_exception());
  }
}

void TApplication::ShowException(const std::exception_ptr& error) noexcept {
  std::string message;
  try {
    std::rethrow_exception(error);
  } catch (const Exception& e) {
    message = e.Message;
  } catch (const std::bad_alloc&) {
    message = Text(TextId::OutOfMemory);
  } catch (const std::exception& e) {
    message = e.what();
  } catch (...) {
    // An exception that carries no message shows an empty one.
  }
  if (Messages == nullptr) return;
  try {
    Messages->ShowErrorBox(Title, ErrorBoxText(message));
  } catch (...) {
    // The error box itself failed; there is nothing more to tell the user with.
  }
}

}  // namespace rt
