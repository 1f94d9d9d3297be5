/*
 * Creates the window's commands as QAction objects and places them in the menu bar and in a
 * context menu. Both menus get the same objects, so text, enabled state and check mark agree
 * without further work. createWindowActions has to run first; the two fill functions only arrange
 * what it made. No action is connected to a handler here.
 */
#include "desktop/window_menus.h"

#include <QMenu>
#include <QMenuBar>
#include <QString>
#include <QWidget>

namespace desktop {

namespace {

// The window becomes the parent and deletes the action. The object name lets it be found with
// findChild, and an empty key sequence means no shortcut.
QAction* newAction(QWidget* window, const char* name, const QString& text,
                   const QKeySequence& shortcut = {}) {
  auto* action = new QAction(text, window);
  action->setObjectName(name);
  action->setShortcut(shortcut);
  // Attaches the action to the window itself, so its shortcut does not depend on a menu that
  // contains it.
  window->addAction(action);
  return action;
}

// QWidget has no addSeparator as QMenu does, so the context menu needs separator actions of its
// own, owned by the widget they are added to.
QAction* separator(QWidget* owner) {
  auto* action = new QAction(owner);
  action->setSeparator(true);
  return action;
}

}  // namespace

std::vector<QAction*> WindowActions::idleOnly() const {
  // quit is left out, so whoever switches these actions off as a group leaves it usable.
  std::vector<QAction*> all = {open, folder, savePicture, copyPicture, exportResults, guide, about};
  all.insert(all.end(), viewOptions.begin(), viewOptions.end());
  // open and folder are null when the program does not offer them; callers can use the result
  // without checking.
  std::erase(all, nullptr);
  return all;
}

WindowActions createWindowActions(QWidget* window, const shell::ProgramDescription& program) {
  WindowActions actions;
  if (program.openDataFile)
    actions.open = newAction(window, "open", "&Öffnen...", QKeySequence("Ctrl+O"));
  if (program.changeFolder) actions.folder = newAction(window, "folder", "Ordner &wählen...");
  actions.savePicture =
      newAction(window, "savePicture", "Bild &speichern unter...", QKeySequence("Ctrl+S"));
  actions.copyPicture = newAction(window, "copyPicture", "Bild &kopieren", QKeySequence("Ctrl+C"));
  actions.exportResults = newAction(window, "exportResults", "&Ergebnisse exportieren...");
  actions.quit = newAction(window, "quit", "&Beenden", QKeySequence("Ctrl+Q"));
  for (const shell::ViewOption& option : program.viewOptions) {
    QAction* action = newAction(window, option.name.c_str(), QString::fromStdString(option.text));
    action->setCheckable(true);
    // Keeps the order of program.viewOptions, so the action at index i belongs to the option at
    // index i.
    actions.viewOptions.push_back(action);
  }
  actions.guide = newAction(window, "guide", "&Anleitung", QKeySequence(Qt::Key_F1));
  actions.about = newAction(window, "about", "Ü&ber " + QString::fromStdString(program.name));
  return actions;
}

void fillMenuBar(QMenuBar* bar, const WindowActions& actions) {
  QMenu* file = bar->addMenu("&Datei");
  file->setObjectName("fileMenu");
  if (actions.open) file->addAction(actions.open);
  if (actions.folder) file->addAction(actions.folder);
  file->addAction(actions.savePicture);
  file->addAction(actions.copyPicture);
  file->addAction(actions.exportResults);
  file->addSeparator();
  file->addAction(actions.quit);
  // Without options the menu is left out rather than shown empty.
  if (!actions.viewOptions.empty()) {
    QMenu* view = bar->addMenu("&Ansicht");
    view->setObjectName("viewMenu");
    for (QAction* option : actions.viewOptions) view->addAction(option);
  }
  QMenu* help = bar->addMenu("&Hilfe");
  help->setObjectName("helpMenu");
  help->addAction(actions.guide);
  help->addAction(actions.about);
}

void fillContextMenu(QWidget* area, const WindowActions& actions) {
  // With this policy Qt builds the popup from the widget's own action list, in the order of the
  // calls below. They append, so a second call for the same area would repeat the separators.
  // Without view options there are two separators, before guide and before quit; with them a third
  // precedes the options.
  area->setContextMenuPolicy(Qt::ActionsContextMenu);
  if (actions.open) area->addAction(actions.open);
  if (actions.folder) area->addAction(actions.folder);
  area->addAction(actions.savePicture);
  area->addAction(actions.copyPicture);
  area->addAction(actions.exportResults);
  if (!actions.viewOptions.empty()) {
    area->addAction(separator(area));
    for (QAction* option : actions.viewOptions) area->addAction(option);
  }
  area->addAction(separator(area));
  area->addAction(actions.guide);
  area->addAction(actions.about);
  area->addAction(separator(area));
  area->addAction(actions.quit);
}

}  // namespace desktop
