/*
 * Builds an isolated environment once, in a fresh temporary home. Start launches the program with
 * it, and Finish waits, kills a program past its time and collects how it ended, so Start must
 * come before Finish.
 */
#include "tests/program/ProgramRun.h"

#include <QDateTime>
#include <QDir>

ProgramRun::ProgramRun() : m_environment(QProcessEnvironment::systemEnvironment()) {
  m_environment.insert("QT_QPA_PLATFORM", "offscreen");
  m_environment.insert("HOME", m_home.path());
  m_environment.insert("XDG_CONFIG_HOME", m_home.filePath(".config"));
  m_environment.insert("XDG_CACHE_HOME", m_home.filePath(".cache"));
  m_environment.insert("GST_REGISTRY", m_home.filePath("registry.bin"));
  // The run does not inherit this variable from the test's environment.
  m_environment.remove("PICTOREL_DISC_IMAGES");
  QDir(m_home.path()).mkpath("Pictures");
}

void ProgramRun::Start(const QStringList& arguments) {
  m_process.setProcessEnvironment(m_environment);
  m_process.setWorkingDirectory(m_home.path());
  m_startedMs = QDateTime::currentMSecsSinceEpoch();
  m_process.start(QStringLiteral(PICTOREL_PROGRAM), arguments);
}

ProgramEnd ProgramRun::Finish(int timeoutMs) {
  ProgramEnd end;
  end.finished = m_process.waitForFinished(timeoutMs);
  if (!end.finished) {
    m_process.kill();
    m_process.waitForFinished(5000);
  }
  end.elapsedMs = int(QDateTime::currentMSecsSinceEpoch() - m_startedMs);
  // A run killed after its timeout counts as unfinished, never as crashed.
  end.crashed = end.finished && m_process.exitStatus() == QProcess::CrashExit;
  end.exitCode = m_process.exitCode();
  end.errors = QString::fromUtf8(m_process.readAllStandardError());
  return end;
}

ProgramEnd ProgramRun::Run(const QStringList& arguments, int timeoutMs) {
  Start(arguments);
  return Finish(timeoutMs);
}
