// A V4L2 capture card as the kernel's video uAPI describes it, after the kernel's own virtual
// test driver: four inputs (0 a camera, 1 a TV input on a tuner, 2 S-Video, 3 HDMI), the
// analogue standards, and controls of the user, camera and image source classes carrying every
// flag a driver sets (read-only, inactive, volatile, write-only, menus with holes, 64-bit
// integers, bitmasks). It answers the settings' system calls with the driver's errors, and keeps
// what was asked of it for the tests to read.
#pragma once

#include <linux/videodev2.h>

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <map>
#include <utility>

#include "media/devices/V4l2Calls.h"

class TwinV4l2Card : public v4l2::Calls {
 public:
  struct Options {
    // False: a driver older than VIDIOC_QUERY_EXT_CTRL (it answers ENOTTY), known by
    // VIDIOC_QUERYCTRL only.
    bool extendedQueries = true;
    // The tuner the TV input (input 1) is on.
    uint32_t tvTuner = 0;
    // errno for every open (EACCES: a node the user may not open); 0 opens.
    int openError = 0;
  };

  struct Control {
    uint32_t id = 0;
    uint32_t type = V4L2_CTRL_TYPE_INTEGER;
    QString name;
    int64_t minimum = 0;
    int64_t maximum = 0;
    uint64_t step = 1;
    int64_t defaultValue = 0;
    uint32_t flags = 0;
    uint64_t skipMask = 0;   // menu indices the driver leaves out
    QStringList menu;        // menu item names by index
    QList<int64_t> numbers;  // integer menu values by index
    int64_t value = 0;
  };

  // Custom controls of the user class, where the kernel's test driver puts its own.
  static constexpr uint32_t CustomBase = V4L2_CID_USER_BASE | 0xf000;
  enum CustomId : uint32_t {
    ButtonId = CustomBase,
    Integer64Id = CustomBase + 3,
    MenuId = CustomBase + 4,
    StringId = CustomBase + 5,
    BitmaskId = CustomBase + 6,
    IntegerMenuId = CustomBase + 7,
    ReadOnlyId = CustomBase + 8,
    SmallInteger64Id = CustomBase + 9,
    ArrayId = CustomBase + 10,
  };

  TwinV4l2Card() : TwinV4l2Card(Options()) {}
  explicit TwinV4l2Card(Options options);

  int open(const char* path, int flags) override;
  int ioctl(int fd, unsigned long request, void* argument) override;
  int close(int fd) override;

  // A stream is running: the driver's buffers are in use, and the input and standard cannot
  // change (EBUSY).
  void SetStreaming(bool on) { m_streaming = on; }

  // The driver's state.
  uint32_t Input() const { return m_input; }
  v4l2_std_id Standard(uint32_t input) const { return m_standards[input]; }
  uint32_t Frequency() const { return m_frequency; }
  Control& ControlOf(uint32_t id);

  // What was asked of it.
  int Count(unsigned long request) const;
  // The controls whose value was read, in order (VIDIOC_G_CTRL, VIDIOC_G_EXT_CTRLS).
  const QList<uint32_t>& Reads() const { return m_reads; }
  // The values written (VIDIOC_S_CTRL, VIDIOC_S_EXT_CTRLS), in order.
  const QList<std::pair<uint32_t, int64_t>>& Writes() const { return m_writes; }
  bool IsOpen() const { return m_openFds > 0; }
  QString OpenedPath() const { return m_path; }

  static constexpr int Fd = 42;
  static constexpr uint32_t Inputs = 4;

 private:
  int answer(unsigned long request, void* argument);
  int queryExt(v4l2_query_ext_ctrl& query) const;
  int query(v4l2_queryctrl& query) const;
  int queryMenu(v4l2_querymenu& item) const;
  // The control whose value a G_CTRL/S_CTRL (`wide` false) or the extended calls read or
  // write; the driver's errno when it has no such value (a class, a compound control, or a
  // 64-bit or string one through the 32-bit calls).
  int valueControl(uint32_t id, bool wide, Control*& control);
  int getControl(uint32_t id, int64_t& value, bool wide);
  int setControl(uint32_t id, int64_t value, bool wide);
  int extControls(v4l2_ext_controls& controls, bool set);
  int enumInput(v4l2_input& input) const;
  int setInput(uint32_t index);
  int enumStandard(v4l2_standard& standard) const;
  int getStandard(v4l2_std_id& id) const;
  int setStandard(v4l2_std_id id);
  int getTuner(v4l2_tuner& tuner) const;
  int frequency(v4l2_frequency& frequency, bool set);
  const Control* find(uint32_t id) const;
  const Control* next(uint32_t after, bool simple, bool compound) const;

  Options m_options;
  std::map<uint32_t, Control> m_controls;
  std::map<unsigned long, int> m_counts;
  QList<uint32_t> m_reads;
  QList<std::pair<uint32_t, int64_t>> m_writes;
  QString m_path;
  int m_openFds = 0;
  bool m_streaming = false;
  uint32_t m_input = 0;
  uint32_t m_audio = 0;
  v4l2_std_id m_standards[Inputs] = {0, V4L2_STD_PAL_BG, V4L2_STD_PAL_BG, 0};
  uint32_t m_frequency = 0;
};
