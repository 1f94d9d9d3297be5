// The line below the window's drawing when no run lasts: on the left what
// the last run found (the program's result text, or a note of the start),
// on the right the file the program reads or writes and its folder, so
// that the user sees where the data come from and go.
//
// The result is never cut: it wraps onto as many rows as it needs (the
// window makes room for them), and it can be selected and copied. The
// location takes at most a share of the first row; a folder too long for
// it is shortened in the middle, with the whole in its tooltip. A folder
// in the home folder is written from "~".
#pragma once

#include <QString>
#include <QWidget>

class QLabel;

namespace desktop {

class ResultLine : public QWidget {
 public:
  explicit ResultLine(QWidget* parent);

  void setResult(const QString& text);
  // "in.txt in ~/data"
  void setLocation(const QString& fileName, const QString& folder);

  QString result() const;
  QString location() const { return location_; }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void fitLocation(int width);

  QLabel* result_;
  QLabel* locationLabel_;
  QString location_;
};

// A folder as the user reads it: below the home folder from "~", with the
// system's separators.
QString displayFolder(const QString& folder);

}  // namespace desktop
