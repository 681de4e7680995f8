// The one-letter commands, each on the session and the preferences.
#include "ui/session/CommandList.h"

#include <QDir>
#include <QFile>
#include <algorithm>

#include <sys/stat.h>

#include "core/formats/PngFile.h"
#include "core/settings/IntervalloLogic.h"
#include "core/settings/PSFunctions.h"
#include "core/settings/Preferences.h"
#include "core/settings/naming.h"
#include "core/sources/ReadableFile.h"
#include "core/sources/TimingTrace.h"
#include "core/text/restext.h"
#include "ui/session/Session.h"

namespace {

// A pattern without wildcards names one entry. When that entry is there but is nothing the search
// gives (a folder, a pipe, a device, a dangling or looping link), finding nothing would pass over
// the user's mistake in silence.
bool namesUnloadableEntry(const QString& pattern) {
  const QString name = pattern.mid(pattern.lastIndexOf(u'/') + 1);
  if (name.isEmpty() || name.contains(u'*') || name.contains(u'?') || pattern.contains(QChar(0)))
    return false;
  struct stat info;
  if (::lstat(QFile::encodeName(pattern).constData(), &info) != 0) return false;
  return !fileReadProblem(pattern).isEmpty();
}

// The JPEG quality's range, and the intervalometer's.
constexpr int MinJpegQuality = 1;
constexpr int MaxJpegQuality = 100;
constexpr int MinIntervalloValue = 1;
constexpr int MaxIntervalloValue = 999999;

}  // namespace

bool CommandList::Run(const TparamList& list) {
  for (size_t i = 0; i < list.size(); ++i) {
    if (m_host.Stopped() || m_session.IsTornDown()) break;
    runCommand(list[i], i);
  }
  return m_quit;
}

bool CommandList::switched(bool on, QChar prefix) {
  if (prefix == u'+') return true;
  if (prefix == u'-') return false;
  if (prefix == u'/') return !on;
  return on;
}

void CommandList::runCommand(const TparamObject& command, size_t& index) {
  const QString& argument = command.Argument;
  const QChar prefix = command.Prefix;
  switch (command.Letter.unicode()) {
    case u'F': {
      if (prefix == OpenFilePrefix) {  // a file named alone on the command line
        m_host.LoadVideoFile(argument);
        break;
      }
      m_searchIndex = index;
      m_searchStarted = true;
      const QString found = m_search.FindFirst(argument);
      if (!found.isEmpty())
        m_host.LoadVideoFile(found);
      else if (namesUnloadableEntry(argument))
        m_host.LoadVideoFile(argument);  // which says what is wrong with it
      break;
    }
    case u'+': {
      const QString next = m_searchStarted ? m_search.FindNext() : QString();
      if (next.isEmpty()) {
        m_search.Close();
        break;
      }
      m_host.LoadVideoFile(next);
      index = m_searchIndex;  // the commands after that F run again for this file
      break;
    }
    case u'G':
      TraceMark("grab starts");
      // Without a picture of this source, saving would write the last picture taken (of
      // another file) again under its old name.
      if (!m_session.TakeSnapshot()) {
        if (!m_session.IsTornDown()) m_host.ReportNothingGrabbed();
        break;
      }
      TraceMark("picture taken");
      m_host.SavePicture();
      TraceMark("picture saved");
      break;
    case u'P':
      m_session.GoTo(argument, true);
      break;
    case u'I': {
      struct UnitWord {
        const char* word;
        IntervalloUnitIndex unit;
      };
      // Tried in this order.
      static constexpr UnitWord words[] = {
          {"Frames", UnitFrames}, {"Seconds", UnitSeconds}, {"Minutes", UnitMinutes}};
      bool given = false;
      for (const UnitWord& w : words) {
        const QString word = QString::fromLatin1(w.word);
        if (!argument.endsWith(word, Qt::CaseInsensitive)) continue;
        Prefs.IntervalloValue =
            std::clamp(StrToIntSafe(argument.left(argument.size() - word.size())),
                       MinIntervalloValue, MaxIntervalloValue);
        Prefs.IntervalloUnit = w.unit;
        given = true;
        break;
      }
      m_host.StartIntervallo(given);
      break;
    }
    case u'B':
      Prefs.ImageExtension = ExtensionBmp;
      m_session.UpdateNextName();
      m_host.PreferencesChanged();
      break;
    case u'J':
      if (!argument.isEmpty())
        Prefs.JpegQuality = std::clamp(StrToIntSafe(argument), MinJpegQuality, MaxJpegQuality);
      Prefs.ImageExtension = ExtensionJpeg;
      m_session.UpdateNextName();
      m_host.PreferencesChanged();
      break;
    case u'K':
      // PNG, at the compression given (0..9) or the one in force.
      if (!argument.isEmpty())
        Prefs.PngCompression =
            std::clamp(StrToIntSafe(argument), MinPngCompression, MaxPngCompression);
      Prefs.ImageExtension = ExtensionPng;
      m_session.UpdateNextName();
      m_host.PreferencesChanged();
      break;
    case u'X':
      if (argument == QLatin1String("N"))
        Prefs.ImageRatio = RatioNative;
      else if (argument == QLatin1String("4x3"))
        Prefs.ImageRatio = RatioForced4x3;
      else if (argument == QLatin1String("16x9"))
        Prefs.ImageRatio = RatioForced16x9;
      else
        break;
      m_host.PreferencesChanged();
      break;
    case u'N':
      // The number of digits is the number's own length.
      Prefs.Digits = std::min<int>(int(argument.size()), MaxDigits);
      m_session.SetNumberText(padNumberText(argument, Prefs.Digits));
      Prefs.NameSuffixKind = SuffixRunningNumber;
      m_session.UpdateNextName();
      m_host.PreferencesChanged();
      break;
    case u'T':
      Prefs.NameSuffixKind = SuffixTimecode;
      m_session.UpdateNextName();
      m_host.PreferencesChanged();
      break;
    case u'R':
      Prefs.Root = argument;
      Prefs.UseVideoName = false;
      m_session.UpdateRoot();
      m_session.UpdateNextName();
      m_host.PreferencesChanged();
      break;
    case u'S': {
      // An empty folder would send the pictures to the file system's root: ignored.
      if (argument.trimmed().isEmpty()) break;
      const QString folder = withTrailingSlash(QDir::cleanPath(QDir(argument).absolutePath()));
      // Said here, where the folder is named, rather than by every save that follows.
      if (const QString reason = createFolderReason(folder); !reason.isEmpty())
        m_host.ReportFailure(restext::FillPercentS(restext::FolderNotCreated, {folder, reason}));
      Prefs.PicturesFolder = folder;
      m_session.UpdateNextName();
      m_host.PreferencesChanged();
      break;
    }
    case u'C':
      Prefs.ConfirmOverwrite = switched(Prefs.ConfirmOverwrite, prefix);
      m_host.PreferencesChanged();
      break;
    case u'U':
      Prefs.UseVideoName = switched(Prefs.UseVideoName, prefix);
      m_session.UpdateRoot();
      m_session.UpdateNextName();
      m_host.PreferencesChanged();
      break;
    case u'D':
      Prefs.DeinterlacePictures = switched(Prefs.DeinterlacePictures, prefix);
      m_host.PreferencesChanged();
      break;
    case u'V':
      if (switched(m_host.VerticalFlip(), prefix) != m_host.VerticalFlip())
        m_host.SetVerticalFlip(!m_host.VerticalFlip());
      break;
    case u'Z':
      Prefs.SaveOnQuit = switched(Prefs.SaveOnQuit, prefix);
      m_host.PreferencesChanged();
      break;
    case u'W': {
      // The program goes on meanwhile, so Esc ends the wait and the list, and closing works.
      const int waitMs = StrToIntSafe(argument);
      if (waitMs > 0) m_host.Wait(waitMs);
      break;
    }
    case u'Q':
      m_quit = true;
      break;
    default:
      break;  // no such command
  }
}
