// The colours of a form, fixed: the system colours a form names are taken
// as the classic desktop defined them, not from the desktop's palette, so
// that the drawing and every picture of it look the same under any theme
// (a dark palette would otherwise turn the white ground grey and the
// labels' black text white).
#pragma once

#include <QColor>
#include <QPalette>
#include <QSize>

#include "shell/form_description.h"

namespace desktop {

// clBtnHighlight, clHighlightText and clWindow are white; clBtnFace, also a
// form's default colour, the light grey of a dialog's face.
inline QColor formColour(shell::ColourRole role) {
  switch (role) {
    case shell::ColourRole::light:
    case shell::ColourRole::highlightedText:
    case shell::ColourRole::base:
      return QColor(255, 255, 255);
    case shell::ColourRole::button:
    case shell::ColourRole::window:
      break;
  }
  return QColor(240, 240, 240);
}

// The form's ground and its labels' text (clWindowText, black), whatever
// the desktop's palette; every other role (the fields, the buttons) keeps
// the palette's, which pairs its own ground and text.
inline QPalette formPalette(QPalette palette, shell::ColourRole background) {
  palette.setColor(QPalette::Window, formColour(background));
  palette.setColor(QPalette::WindowText, QColor(0, 0, 0));
  return palette;
}

inline QSize clientSize(const shell::FormDescription& form) {
  const shell::ClientSize size = form.clientSize();
  return {size.width, size.height};
}

}  // namespace desktop
