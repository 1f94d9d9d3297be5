// A window as its stored form gives it: caption, position, outer size,
// background colour, font, and fixed controls (labels, edit fields, push
// buttons) with their handlers. Without Qt: the desktop shell builds the
// window from it, and the headless mode takes the client size and the
// background from it.
//
//   FormDescription form;
//   form.caption = "...";
//   form.left = 203; form.top = 217; form.width = 700; form.height = 389;
//   form.background = ColourRole::highlightedText;      // clHighlightText
//   form.controls.push_back({.kind = ControlKind::edit, .name = "Edit1",
//                            .left = 24, .top = 8, .width = 25, .height = 21,
//                            .text = "2", .tabOrder = 1,
//                            .onChange = [&](const std::string& t) { ... }});
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/canvas.h"
#include "platform/run_request.h"

namespace shell {

// The system colours a form names, as roles of the desktop's palette:
// clBtnHighlight is `light`, clHighlightText `highlightedText`, clBtnFace
// `button`, clWindow `base`, the form's default `window`.
enum class ColourRole { window, light, highlightedText, button, base };

enum class ControlKind { label, edit, button };

struct ControlDescription {
  ControlKind kind = ControlKind::label;
  // The designer name ("Edit1"); also the widget's objectName.
  std::string name{};
  // Position and size in pixels of the client area.
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  // Caption or initial text (UTF-8). Loading it raises no change handler.
  std::string text{};
  // An own font height in pixels (14 points: 19); 0 takes the form's font.
  int fontPixelHeight = 0;
  // Labels: wrap the caption at the label's width, growing downwards. A
  // label without word wrap grows to the right to fit its caption.
  bool wordWrap = false;
  // Edit fields and buttons: place in the tab chain from 0; -1 for none.
  // The first edit field in the tab chain has the focus at start.
  int tabOrder = -1;
  // Edit fields: the window keeps the text in the user's settings when it
  // closes and puts it back at the next start, as if typed.
  bool remember = false;
  // Edit fields: called with the new text (UTF-8) after every change of the
  // text by the user.
  std::function<void(const std::string& text)> onChange{};
  // Buttons: the click handler, a run. In the window it runs on a worker
  // thread and draws on the window's canvas; the headless mode calls it for
  // each press. Throws what the run throws.
  std::function<void(platform::Canvas& canvas, const platform::RunRequest& request)> onClick{};
};

// The window frame's share of the outer size: the client area is the outer
// size less these.
inline constexpr int kFrameWidth = 8;
inline constexpr int kFrameHeight = 27;

struct ClientSize {
  int width = 0;
  int height = 0;
};

struct FormDescription {
  std::string caption;
  // The outer window: position on the screen and size, frame included.
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  // Fills the client area; clear erases the drawing to it.
  ColourRole background = ColourRole::window;
  // The form's font, also that of the canvas: 8 points at 96 pixels per inch.
  std::string fontFamily = "Liberation Sans";
  int fontPixelHeight = 11;
  // In creation order; later controls lie on top of earlier ones.
  std::vector<ControlDescription> controls;

  ClientSize clientSize() const { return {width - kFrameWidth, height - kFrameHeight}; }

  // The button the headless mode presses: the first control with a click
  // handler, or nullptr.
  const ControlDescription* button() const {
    for (const ControlDescription& c : controls)
      if (c.onClick) return &c;
    return nullptr;
  }
};

}  // namespace shell
