// Runs the built program as a user's shell would: off screen, in a home folder of its own, and
// tells how it ended.
#pragma once

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

struct ProgramEnd {
  bool finished = false;  // within the time allowed
  bool crashed = false;   // ended by a signal
  int exitCode = -1;
  int elapsedMs = 0;
  QString errors;  // standard error
};

class ProgramRun {
 public:
  // A fresh home, configuration and media framework registry: the framework then builds its
  // registry at start, as on a first run, which takes seconds.
  ProgramRun();
  QProcessEnvironment& Environment() { return m_environment; }
  QString Home() const { return m_home.path(); }
  // Starts the program with `arguments` and waits up to `timeoutMs` for its end; a program still
  // running then is killed.
  ProgramEnd Run(const QStringList& arguments, int timeoutMs);
  // Starts it and returns at once.
  void Start(const QStringList& arguments);
  QProcess& Process() { return m_process; }
  // Waits for the started program's end, killing it after `timeoutMs`.
  ProgramEnd Finish(int timeoutMs);

 private:
  QTemporaryDir m_home;
  QProcessEnvironment m_environment;
  QProcess m_process;
  qint64 m_startedMs = 0;
};
