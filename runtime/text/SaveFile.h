#pragma once
// Saving a whole file in one step: the text panes' save and the tools' pages.
#include <string>
#include <string_view>

namespace rt {

// Writes bytes to the file named by path, creating it or replacing it. The
// file is replaced in one step, so a failed save leaves an earlier file whole;
// a link is followed and the file it names replaced. Throws
// "Cannot create file %s", "Stream write error".
void SaveFile(const std::string& path, std::string_view bytes);

}  // namespace rt
