#include "tools/Translation.h"

#include <libintl.h>

#include <filesystem>
#include <optional>
#include <system_error>

#include "runtime/text/CodePage.h"

namespace tools {
namespace {

constexpr const char* kDomain = "faceid";

// The folder that holds the catalogues, found from the program's own path.
std::string CatalogueFolder() {
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::path program = fs::read_symlink("/proc/self/exe", error);
  if (!error) {
    const fs::path beside = program.parent_path().parent_path() / "share" / "locale";
    if (fs::is_directory(beside, error)) return beside.string();
  }
  return FACEID_LOCALEDIR;
}

}  // namespace

void InitTranslation() {
  bindtextdomain(kDomain, CatalogueFolder().c_str());
  bind_textdomain_codeset(kDomain, "UTF-8");
}

const char* Tr(const char* english) { return dgettext(kDomain, english); }

std::string Say(const char* english) {
  const char* translated = Tr(english);
  if (translated == english) return english;
  const std::optional<std::string> text = rt::EncodeUtf8As(translated, rt::CodePage());
  return text ? *text : std::string(english);
}

std::string Fill(std::string_view pattern, std::initializer_list<std::string_view> values) {
  std::string text;
  std::size_t next = 0;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    // "%s" takes the next value; "%N$s" value N (from 1), as a translation
    // may put them in another order.
    std::size_t index = next, end = i + 1;
    if (pattern[i] == '%' && end + 2 < pattern.size() && pattern[end] >= '1' && pattern[end] <= '9' &&
        pattern[end + 1] == '$') {
      index = static_cast<std::size_t>(pattern[end] - '1');
      end += 2;
    }
    if (pattern[i] == '%' && end < pattern.size() && pattern[end] == 's' && index < values.size()) {
      text += values.begin()[index];
      next = index + 1;
      i = end;
    } else {
      text += pattern[i];
    }
  }
  return text;
}

// TRANSLATORS: the language tag (BCP 47) of the evaluation page, which
// browsers and screen readers read; "en" in the English original.
const char* LanguageTag() { return Tr("en"); }

}  // namespace tools
