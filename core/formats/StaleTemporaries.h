// Temporary files that a killed save left behind. Our saves write a temporary beside the target
// and rename it over the target; a save killed before the rename leaves the temporary, hidden or
// not, which nothing else would ever remove.
#pragma once

#include <QByteArray>
#include <QRegularExpression>
#include <QString>

// Old enough that no save still running can own the file (a save takes seconds).
constexpr qint64 StaleTemporaryAgeSeconds = 15 * 60;

// Removes the files of `folder` whose names match `pattern` and that were last changed more than
// `olderThanSeconds` ago. Each folder and pattern is looked at once per run of the program, so a
// batch that saves thousands of pictures lists its folder once. Returns how many were removed.
int RemoveStaleTemporaries(const QString& folder, const QRegularExpression& pattern,
                           qint64 olderThanSeconds = StaleTemporaryAgeSeconds);

// The name patterns of our own temporaries: ".<picture>.XXXXXX" beside a picture (a BMP, JPEG
// or PNG file), and "<settings file>.XXXXXX" beside the settings file.
QRegularExpression PictureTemporaryPattern();
QRegularExpression SettingsTemporaryPattern(const QString& settingsFileName);

// The mkstemp template of the temporary beside the picture file `pictureName` (its name within
// its folder, as the file system spells it): ".<picture name>.XXXXXX". A long name is cut to
// leave room for the rest, but keeps its extension and whole characters, so that the temporary
// still matches PictureTemporaryPattern() and can be removed by the name a listing gives.
QByteArray PictureTemporaryTemplate(const QByteArray& pictureName);
