// The intervalometer over a file or a disc track: the run goes to each time in turn, takes the
// frame there and saves it, one interval apart, from where it was started to the end. What only
// a window can do (ask about an existing file, show the count) goes through the host; without a
// window a test is the host.
#pragma once

#include <cstdint>

class Session;
class TIntervalloLogic;

class IntervalloRunHost {
 public:
  virtual ~IntervalloRunHost() = default;
  // Saves the picture just taken as the save command does (asking first when the file exists).
  virtual void SavePicture() = 0;
  // The pictures still to take, after each one.
  virtual void ShowPicturesLeft(int64_t count) = 0;
  // Gives Escape, the switch and the window's other events their turn, once per picture.
  virtual void LetEventsRun() = 0;
  // The run was switched off, Escape was pressed or the window closed.
  virtual bool Stopped() const = 0;
};

// Runs the pictures `logic` fixed (FixRun) on the session's current source, silently, then goes
// back to the start. A load or a close during the run ends it where it is. Returns whether the
// source it started with is still current.
bool RunIntervalloOverFile(Session& session, TIntervalloLogic& logic, IntervalloRunHost& host);
