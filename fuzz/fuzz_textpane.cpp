// Loads a text pane from arbitrary bytes, reads every line, and checks that
// showing the text in Unicode and turning it back loses nothing.
#include <cstdlib>

#include "fuzz/FuzzFile.h"
#include "runtime/text/CodePage.h"
#include "runtime/text/Exception.h"
#include "runtime/text/TextPane.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = [] {
    const char* page = std::getenv("FACEID_FUZZ_CODEPAGE");
    return rt::UseCodePage(page ? page : "BIG5") || rt::UseCodePage("UTF-8");
  }();
  (void)ready;
  FuzzFile file(data, size);
  rt::TTextPane pane;
  try {
    pane.LoadFromFile(file.Path());
  } catch (const rt::Exception&) {
    return 0;
  }
  std::size_t total = 0;
  for (std::int32_t i = 0; i < pane.Count(); ++i) total += pane[i].size() + 2;
  if (total < pane.Text().size()) std::abort();
  if (rt::FromUnicode(rt::ToUnicode(pane.Text())) != pane.Text()) std::abort();
  pane.Add("x");
  if (pane[pane.Count() - 1] != "x") std::abort();
  return 0;
}
