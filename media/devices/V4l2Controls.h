// A V4L2 device's controls as the settings show them: listed through VIDIOC_QUERY_EXT_CTRL, or
// VIDIOC_QUERYCTRL on drivers older than it; each value read from the device at every listing
// (volatile ones change on their own), none read from a write-only control. Read-only and
// inactive controls are listed disabled; those no editor can show (strings, bitmasks, arrays,
// 64-bit ranges beyond 32 bits) are left out, said once in the log.
#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <cstdint>
#include <memory>

#include "core/devices/CaptureSettings.h"
#include "media/devices/V4l2Handle.h"

class V4l2Controls {
 public:
  explicit V4l2Controls(std::shared_ptr<V4l2Handle> handle) : m_handle(std::move(handle)) {}

  QList<DeviceControl> List();
  // False (and logged) when the device refuses it.
  bool Set(uint32_t id, int64_t value);

  // What a query answers, from either call.
  struct Description {
    uint32_t id = 0;
    uint32_t type = 0;
    QString name;
    int64_t minimum = 0;
    int64_t maximum = 0;
    uint64_t step = 0;
    int64_t defaultValue = 0;
    uint32_t flags = 0;
  };

 private:
  enum class Query { Unknown, Extended, Plain, PlainById };
  QList<Description> describeAll();
  QList<Description> describeExtended();
  QList<Description> describePlain();
  QList<Description> describePlainById();
  bool describePlainOne(uint32_t id, Description& found);
  bool asControl(const Description& found, DeviceControl& control);
  void readMenu(const Description& found, DeviceControl& control);
  bool readValue(const Description& found, int64_t& value);
  void leaveOut(const Description& found, const char* why);

  std::shared_ptr<V4l2Handle> m_handle;
  Query m_query = Query::Unknown;
  QHash<uint32_t, uint32_t> m_types;  // each listed control's type, for writing its value
  QSet<uint32_t> m_leftOut;           // said in the log once
};
