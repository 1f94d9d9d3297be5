// The line below the window's drawing when no run lasts: on the left what
// the last run found (the program's result text), on the right the file
// the program reads or writes and its folder, so that the user sees where
// the data come from and go. A folder too long for its share of the line
// is shortened in the middle; its tooltip holds it whole.
#pragma once

#include <QString>
#include <QWidget>

class QLabel;

namespace desktop {

class ResultLine : public QWidget {
 public:
  explicit ResultLine(QWidget* parent);

  void setResult(const QString& text);
  // "in.txt in /home/user/data"
  void setLocation(const QString& fileName, const QString& folder);

  QString result() const;
  QString location() const { return location_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void fitLocation();

  QLabel* result_;
  QLabel* locationLabel_;
  QString location_;
};

}  // namespace desktop
