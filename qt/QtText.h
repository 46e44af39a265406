#pragma once
// Texts between the program's byte strings and Qt's QString.
//
// The program's texts are bytes in the system code page; everything shown or
// typed goes through the code page's lossless mapping. File names are
// different: they are the bytes the file system holds, and Qt maps those to
// QString with its own file-name encoding, so paths handed to Qt and taken
// back from it use QFile::decodeName and QFile::encodeName.
#include <QString>
#include <string>
#include <string_view>

namespace qtface {

QString ToQString(std::string_view text);
std::string FromQString(const QString& text);

// A pane's text as its widget holds it: each CR LF becomes one "\n".
QString PaneDisplayText(std::string_view text);
// The widget's raw document text back as pane bytes: the document separates
// its blocks with U+2029, which becomes CR LF.
std::string PaneTextFromDocument(const QString& raw);

QString PathToQString(const std::string& path);
std::string PathFromQString(const QString& path);

}  // namespace qtface
