// The pictures the commands show on their buttons and menu entries, drawn or taken from the style.
#pragma once

#include <QIcon>
#include <QString>

// Side of the toolbar and command pictures, in pixels.
constexpr int IconSize = 22;

// The pictures drawn by the program (the desktop theme has none for these).
enum class Picture {
  Paste,
  List,
  Capture,
  Settings,
  Grab,
  Snap,
  Copy,
  Flip,
  SceneIdle,
  SceneRunning,
  Chrono,
  PicturePanel,
  Options,
};
QIcon drawnIcon(Picture picture);

// The picture of the command with this name; an empty icon for a command without one.
QIcon commandIcon(const QString& name);
