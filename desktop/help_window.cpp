/*
 * Loads the guide's Markdown into a text browser and then gives its headings the anchors that
 * links within the guide jump to. The order matters: setSource replaces the document's content, so
 * anchors set before it would be lost. Escape and the window frame both end in close().
 */
#include "desktop/help_window.h"

#include <QKeySequence>
#include <QScreen>
#include <QShortcut>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>
#include <QVBoxLayout>

namespace desktop {

namespace {

constexpr QSize kPreferredSize(820, 760);

// Markdown headings carry no anchors of their own: each gets the one its
// links use.
void anchorHeadings(QTextDocument& document) {
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    if (block.blockFormat().headingLevel() == 0) continue;
    QTextCursor cursor(block);
    // The selection spans the heading's text, and merging adds the anchor while the heading keeps
    // its font and size.
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    QTextCharFormat anchor;
    anchor.setAnchor(true);
    anchor.setAnchorNames({headingAnchor(block.text())});
    cursor.mergeCharFormat(anchor);
  }
}

}  // namespace

// Each blank gives its own hyphen and runs are not joined: "Menus & Keys" loses the "&" and
// becomes "menus--keys". Equal headings get equal anchors.
QString headingAnchor(const QString& heading) {
  QString anchor;
  for (const QChar c : heading.toLower()) {
    if (c.isLetterOrNumber() || c == '-' || c == '_')
      anchor += c;
    else if (c == ' ')
      anchor += '-';
  }
  return anchor;
}

HelpWindow::HelpWindow(const QString& programName, QWidget* parent)
    : QWidget(parent, Qt::Window), browser_(new QTextBrowser(this)) {
  setObjectName("HelpWindow");
  setWindowTitle("Anleitung – " + programName);
  browser_->setObjectName("Guide");
  browser_->setOpenExternalLinks(true);
  browser_->setSource(QUrl(kGuideResource), QTextDocument::MarkdownResource);
  anchorHeadings(*browser_->document());
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(browser_);
  auto* close = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  connect(close, &QShortcut::activated, this, &QWidget::close);
  QSize size = kPreferredSize;
  // At most nine tenths of the parent's screen: with 1366 x 728 available the window becomes 820 x
  // 655.
  if (const QScreen* screen = parent != nullptr ? parent->screen() : nullptr)
    size = size.boundedTo(screen->availableGeometry().size() * 0.9);
  resize(size);
}

}  // namespace desktop
