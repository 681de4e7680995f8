// Sets the process's time zone for one test, and puts the old one back.
#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <ctime>

class TimeZoneForTest {
 public:
  explicit TimeZoneForTest(const char* zone)
      : m_old(qgetenv("TZ")), m_had(qEnvironmentVariableIsSet("TZ")) {
    qputenv("TZ", zone);
    tzset();
  }
  ~TimeZoneForTest() {
    if (m_had)
      qputenv("TZ", m_old);
    else
      qunsetenv("TZ");
    tzset();
  }
  TimeZoneForTest(const TimeZoneForTest&) = delete;
  TimeZoneForTest& operator=(const TimeZoneForTest&) = delete;

 private:
  QByteArray m_old;
  bool m_had;
};
