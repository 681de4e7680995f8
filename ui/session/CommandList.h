// Runs a command list (from the command line or a file) against the session: one-letter
// commands that load files, move, grab and change the settings pictures are saved with. What
// only a window can do (show a load, ask about an existing file, run the intervalometer's panel)
// goes through the host; without a window a test is the host.
#pragma once

#include <QString>
#include <cstddef>

#include "core/settings/params.h"

class Session;

class CommandListHost {
 public:
  virtual ~CommandListHost() = default;
  // Loads a video file as the open command does; a failure is reported by the host.
  virtual void LoadVideoFile(const QString& path) = 0;
  // Saves the picture just taken as the save command does (asking first when the file exists).
  virtual void SavePicture() = 0;
  // A grab found no picture to take.
  virtual void ReportNothingGrabbed() = 0;
  // A failure the list goes on after (a pictures folder that cannot be created).
  virtual void ReportFailure(const QString& text) = 0;
  // The preferences changed under the controls: whatever shows them follows.
  virtual void PreferencesChanged() = 0;
  virtual bool VerticalFlip() const = 0;
  virtual void SetVerticalFlip(bool on) = 0;
  // Starts the intervalometer; with `intervalGiven`, at the interval now in the preferences,
  // else at the one its panel holds.
  virtual void StartIntervallo(bool intervalGiven) = 0;
  // Lets the program run for `ms` milliseconds, or until the list is stopped.
  virtual void Wait(int ms) = 0;
  // Escape was pressed or the window closed: the list ends.
  virtual bool Stopped() const = 0;
};

class CommandList {
 public:
  CommandList(Session& session, CommandListHost& host) : m_session(session), m_host(host) {}
  // Runs the commands in order until the end or a stop; true when the list asked to quit.
  bool Run(const TparamList& list);

 private:
  void runCommand(const TparamObject& command, size_t& index);
  // A switch command: "+" on, "-" off, "/" the other state.
  static bool switched(bool on, QChar prefix);

  Session& m_session;
  CommandListHost& m_host;
  TFileSearch m_search;      // the search of the last F, continued by "+"
  size_t m_searchIndex = 0;  // where that F stands in the list
  bool m_searchStarted = false;
  bool m_quit = false;
};
