#pragma once
// The tools' own texts in the user's language, as GNU tools have them: the
// gettext catalogue "faceid" under LC_MESSAGES, English where it has no
// translation or the locale asks for none.
//
// Texts are looked up in UTF-8, which the page takes as it is; what goes to
// a terminal is then put in the program's code page (Big5 under zh_TW.BIG5).
// Numbers, the data file's bytes, the window's own texts and the system's
// messages are never translated: the tools print them as the window does,
// and scripts read them.
#include <initializer_list>
#include <string>
#include <string_view>

// Marks a text for the catalogue where it is written, to be translated
// where it is used.
#define N_(text) text

namespace tools {

// Opens the catalogue: beside the program (../share/locale from its folder,
// as both the build tree and an installation keep it), or where the
// installation was configured to put it. Call after rt::InitCodePage.
void InitTranslation();

// The translation of an English text, UTF-8; the English where there is none.
const char* Tr(const char* english);
// The translation in the program's code page, for a terminal; the English
// when the code page cannot hold it.
std::string Say(const char* english);

// The pattern with each "%s" replaced by the next value, and each "%N$s" by
// value N (from 1), as a translation may reorder them.
std::string Fill(std::string_view pattern, std::initializer_list<std::string_view> values);

// The language the texts speak, as a language tag for the page: "en" or the
// catalogue's "zh-TW".
const char* LanguageTag();

}  // namespace tools
