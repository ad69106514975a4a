#pragma once

class QWidget;

namespace print {

class PageSource;

// A print window's print command: the pages on the program's default printer with the progress window
// above parent. No printer at all: "使用可能なプリンターがありません"; a print that fails: "印刷できませんでした"
// and the reason. False when nothing was printed.
bool printOnDefaultPrinter(const PageSource& source, QWidget* parent);

}  // namespace print
