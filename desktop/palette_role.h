// The palette role of a form's colour: the system colours the forms name
// map to roles of Qt's palette.
#pragma once

#include <QPalette>
#include <QSize>

#include "shell/form_description.h"

namespace desktop {

inline QPalette::ColorRole paletteRole(shell::ColourRole role) {
  switch (role) {
    case shell::ColourRole::light:
      return QPalette::Light;
    case shell::ColourRole::highlightedText:
      return QPalette::HighlightedText;
    case shell::ColourRole::button:
      return QPalette::Button;
    case shell::ColourRole::base:
      return QPalette::Base;
    case shell::ColourRole::window:
      break;
  }
  return QPalette::Window;
}

inline QSize clientSize(const shell::FormDescription& form) {
  const shell::ClientSize size = form.clientSize();
  return {size.width, size.height};
}

}  // namespace desktop
