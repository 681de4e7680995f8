// Whether a path names something a file source can open, said before the media framework sees it:
// there a folder or a device only comes back as missing codecs, and a pipe may never open.
#pragma once

#include <QString>

// Why `path` cannot be loaded as a video file, as the user reads it ("<path> is not a file.",
// "<path> cannot be read: Permission denied."); empty for an ordinary file this process may
// read. Only the file's type and permissions are looked at: nothing is read from it.
QString fileReadProblem(const QString& path);
