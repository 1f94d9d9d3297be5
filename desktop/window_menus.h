// The window's commands as actions, and the menus that offer them: the
// menu bar ("Datei", "Ansicht", "Hilfe") and the same commands in the
// drawing's context menu. Which commands there are follows the program's
// description: "Öffnen..." for a program that reads a data file the user
// chooses, "Ordner wählen..." for one that works in a folder the user
// chooses, "Ansicht" for one with view options. Every command has a
// mnemonic (the underlined letter, with Alt in the menu bar).
#pragma once

#include <QAction>
#include <vector>

#include "shell/program_description.h"

class QMenuBar;
class QWidget;

namespace desktop {

struct WindowActions {
  QAction* open = nullptr;            // "Öffnen...", Ctrl+O; none without a data file
  QAction* folder = nullptr;          // "Ordner wählen..."; none without a work folder
  QAction* savePicture = nullptr;     // "Bild speichern unter...", Ctrl+S
  QAction* copyPicture = nullptr;     // "Bild kopieren", Ctrl+C
  QAction* exportResults = nullptr;   // "Ergebnisse exportieren..."
  QAction* quit = nullptr;            // "Beenden", Ctrl+Q
  std::vector<QAction*> viewOptions;  // checkable, in the description's order
  QAction* guide = nullptr;           // "Anleitung", F1
  QAction* about = nullptr;           // "Über NAME"

  // Every action but "Beenden": what a run disables.
  std::vector<QAction*> idleOnly() const;
};

// The actions, owned by `window` and added to it, so that their shortcuts
// work wherever the focus lies in the window. Each action's objectName is
// its field's name ("savePicture"), a view option's that of its
// description.
WindowActions createWindowActions(QWidget* window, const shell::ProgramDescription& program);

void fillMenuBar(QMenuBar* bar, const WindowActions& actions);
// The same commands as the context menu of `area`.
void fillContextMenu(QWidget* area, const WindowActions& actions);

}  // namespace desktop
