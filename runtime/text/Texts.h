#pragma once
// The program's built-in texts. They are written once, in Texts.cpp, and
// encoded into the system code page when the code page is settled.
#include <string>

namespace rt {

enum class TextId : int {
#define FACEID_TEXT(id, utf8) id,
#include "runtime/text/TextTable.inc"
#undef FACEID_TEXT
  Count
};

// The text in the system code page.
const std::string& Text(TextId id);
// The text as written in the source, UTF-8.
const char* TextSource(TextId id);

// Encodes every text into the given code page; false, and nothing changed,
// when one of them cannot be represented there.
bool EncodeTexts(const std::string& codePage);

}  // namespace rt
