#include "ui/session/IntervalloFileRun.h"

#include "core/settings/IntervalloLogic.h"
#include "ui/session/Session.h"

bool RunIntervalloOverFile(Session& session, TIntervalloLogic& logic, IntervalloRunHost& host) {
  if (session.IsTornDown() || !session.CurrentSource()) return false;
  const uint64_t source = session.SourceSerial();
  // The run works on the source it started with; a close or another load ends it.
  const auto sameSource = [&session, source] {
    return !session.IsTornDown() && session.SourceSerial() == source;
  };
  // A disc run stays on the track it started on, whatever the readings hold meanwhile.
  const int32_t track = session.CurrentSource()->Kind() == SourceKind::Disc ? logic.RunTrack : 0;

  session.Pause();
  session.CurrentSource()->SetVolume(0);  // the run is silent
  for (int64_t k = 0; k < logic.PicturesToTake; ++k) {
    if (host.Stopped()) break;
    session.GoToTime(logic.RunTime(k), track, true);
    if (!sameSource()) break;
    session.TakeSnapshot();
    host.LetEventsRun();
    if (!sameSource() || host.Stopped()) break;  // the picture just taken is not saved
    logic.SecondsLeft -= 1;
    host.ShowPicturesLeft(logic.SecondsLeft);
    host.SavePicture();
    if (!sameSource()) break;
  }
  if (!sameSource()) return false;
  session.Move(Session::Step::Home);
  return true;
}
