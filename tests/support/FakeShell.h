// A desktop stand-in for tests: records what the program asked of it.
#pragma once

#include <QStringList>

#include "core/desktop/ShellServices.h"
#include "core/formats/Bitmap.h"

// Each request is recorded in the public fields below for the test to check. ClipboardFiles hands
// back whatever the test placed in clipboardFiles.
class FakeShell : public ShellServices {
 public:
  void ShowInFileManager(const QString& path) override { shownFiles << path; }
  void OpenFolder(const QString& folder) override { openedFolders << folder; }
  void CopyPicture(const Bitmap& picture) override {
    clipboardPicture = picture;
    // Counts every copy, while clipboardPicture keeps only the last one.
    ++copies;
  }
  QStringList ClipboardFiles() override { return clipboardFiles; }
  void PlaySound(const QString& name) override { sounds << name; }

  QStringList shownFiles;
  QStringList openedFolders;
  Bitmap clipboardPicture;
  int copies = 0;
  QStringList clipboardFiles;
  QStringList sounds;
};
