// What stands at a settings path. Settings are read from regular files only (symbolic links
// followed): opening a named pipe for reading waits for a writer, so a start would never end,
// and a device or a folder holds no settings. Anything else is left alone: not read, not replaced.
#pragma once

#include <QString>
#include <cstdint>

enum class FileKind : uint8_t { Missing, Regular, Folder, NamedPipe, Device, Socket };

// Symbolic links followed. Missing too when the path cannot be looked at (a parent that is a
// plain file, a folder without permission): whatever is there, nobody can open it either.
FileKind fileKindOf(const QString& path);
// The kind of an open file, from its descriptor; its size goes to `size` when given.
FileKind fileKindOf(int fd, qint64* size = nullptr);

// For the log: "a named pipe".
QString fileKindName(FileKind kind);
// Why such a file is not used, in the system's manner: "Is a directory", "Is a named pipe".
QString notRegularReason(FileKind kind);
