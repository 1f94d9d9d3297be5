// The guide in a window of its own ("Anleitung", F1): the user guide
// (docs/guide.md with its pictures), built into the program as a Qt
// resource and rendered from its Markdown, so it opens wherever the
// program runs, with or without the documentation installed, and never
// through the desktop's program for text files. Links within the guide
// jump to their section; links to the web open in the browser.
#pragma once

#include <QString>
#include <QWidget>

class QTextBrowser;

namespace desktop {

// The guide as built into the program.
inline constexpr const char* kGuideResource = "qrc:/guide/guide.md";

class HelpWindow : public QWidget {
 public:
  // "Anleitung – NAME"; a window of its own beside `parent`, closed with it.
  HelpWindow(const QString& programName, QWidget* parent);

  QTextBrowser* browser() const { return browser_; }

 private:
  QTextBrowser* browser_;
};

// The anchor a Markdown renderer gives a heading ("The menus" is
// "the-menus"): lower case, blanks as hyphens, other punctuation left out.
QString headingAnchor(const QString& heading);

}  // namespace desktop
