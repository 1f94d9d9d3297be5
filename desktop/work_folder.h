// The folder of a program that writes its files into its working folder
// (a description with changeFolder), when the desktop starts it.
//
// Desktop menus start programs in the home folder (or the root), where the
// program's files would lie loose among the user's own and a fixed name
// would meet whatever file has it. Started there, the program takes a
// folder of the user's own instead: the one it worked in last (the
// settings keep it) if it is still there, else NAME in the user's
// documents folder (XDG_DOCUMENTS_DIR), else NAME in the user's data
// folder (XDG_DATA_HOME), created when missing. Started anywhere else (a
// terminal in a folder of its own), it stays where it was started.
#pragma once

#include <QString>

namespace desktop {

// True when `folder` is the home folder itself or the root.
bool isHomeOrRoot(const QString& folder);

// The folder to work in for a program named `program` started in the home
// folder; `remembered` is the folder of the last session ("" for none).
// Empty when none of them can be had.
QString ownWorkFolder(const QString& program, const QString& remembered);

}  // namespace desktop
