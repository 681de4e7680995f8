/*
 * Turns the driver's control descriptions into DeviceControls and writes values back. The first
 * listing, from List or from a Set that comes before it, settles in m_query which query call the
 * driver knows, and every later listing, read and write uses that choice. List maps each
 * description to a kind, drops what no editor shows, fills menus, reads the current value and
 * records each kept control's type in m_types for Set.
 */
#include "media/devices/V4l2Controls.h"

#include <linux/videodev2.h>

#include <cerrno>
#include <cstring>
#include <limits>

#include "media/MediaLog.h"

namespace {

// Asks for the first control after the given id, compound ones included; OR'd with the last id
// found to walk the list.
constexpr uint32_t NextFlags = V4L2_CTRL_FLAG_NEXT_CTRL | V4L2_CTRL_FLAG_NEXT_COMPOUND;
// A menu longer than this is a driver's mistake, not a list to show.
constexpr int64_t MostMenuItems = 256;

// Driver name fields need not end in NUL, so the length stops at the field's size.
QString textOf(const char* text, size_t size) {
  return QString::fromUtf8(text, qsizetype(strnlen(text, size)));
}

bool isAudioControl(uint32_t id) {
  return id >= V4L2_CID_AUDIO_VOLUME && id <= V4L2_CID_AUDIO_LOUDNESS;
}

bool fitsInt(int64_t value) {
  return value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max();
}

}  // namespace

QList<DeviceControl> V4l2Controls::List() {
  QList<DeviceControl> controls;
  // Cleared so a control the driver no longer lists has no type left for Set.
  m_types.clear();
  for (const Description& found : describeAll()) {
    // Class entries only head a group of controls and hold no value.
    if (found.flags & V4L2_CTRL_FLAG_DISABLED || found.type == V4L2_CTRL_TYPE_CTRL_CLASS) continue;
    DeviceControl control;
    if (!asControl(found, control)) continue;
    m_types.insert(found.id, found.type);
    controls.push_back(control);
  }
  return controls;
}

bool V4l2Controls::Set(uint32_t id, int64_t value) {
  // A Set before any List only settles the query call; m_types is then empty and every id is
  // written as a 32-bit integer.
  if (m_query == Query::Unknown) describeAll();
  const uint32_t type = m_types.value(id, V4L2_CTRL_TYPE_INTEGER);
  if (m_query != Query::Extended) {
    v4l2_control control{};
    control.id = id;
    control.value = __s32(value);
    return m_handle->call(VIDIOC_S_CTRL, &control, "VIDIOC_S_CTRL");
  }
  v4l2_ext_control control{};
  control.id = id;
  if (type == V4L2_CTRL_TYPE_INTEGER64)
    control.value64 = value;
  else
    control.value = __s32(value);
  v4l2_ext_controls controls{};
  // The class is taken from the id, as the extended call needs one for the controls it is given.
  controls.which = V4L2_CTRL_ID2WHICH(id);
  controls.count = 1;
  controls.controls = &control;
  return m_handle->call(VIDIOC_S_EXT_CTRLS, &controls, "VIDIOC_S_EXT_CTRLS");
}

QList<V4l2Controls::Description> V4l2Controls::describeAll() {
  switch (m_query) {
    case Query::Extended:
      return describeExtended();
    case Query::Plain:
      return describePlain();
    case Query::PlainById:
      return describePlainById();
    case Query::Unknown:
      break;
  }
  // The first listing finds which call the driver knows.
  m_query = Query::Extended;
  QList<Description> found = describeExtended();
  if (!found.isEmpty() || m_handle->lastError() != ENOTTY) return found;
  qCInfo(lcMedia) << m_handle->path() << "has no VIDIOC_QUERY_EXT_CTRL; VIDIOC_QUERYCTRL lists";
  m_query = Query::Plain;
  found = describePlain();
  // An empty listing here, even from a device that has no controls, sends this and every later
  // listing to the id-by-id walk.
  if (!found.isEmpty()) return found;
  // A driver that does not know NEXT_CTRL is asked control by control.
  m_query = Query::PlainById;
  return describePlainById();
}

QList<V4l2Controls::Description> V4l2Controls::describeExtended() {
  QList<Description> all;
  v4l2_query_ext_ctrl query{};
  // With id 0 plus the flags, the driver answers with its first control.
  query.id = NextFlags;
  while (m_handle->call(VIDIOC_QUERY_EXT_CTRL, &query, "VIDIOC_QUERY_EXT_CTRL", true)) {
    Description found;
    found.id = query.id;
    found.type = query.type;
    found.name = textOf(query.name, sizeof query.name);
    found.minimum = query.minimum;
    found.maximum = query.maximum;
    found.step = query.step;
    found.defaultValue = query.default_value;
    found.flags = query.flags;
    // Arrays of plain types are compound too.
    if (query.nr_of_dims > 0) found.type = V4L2_CTRL_COMPOUND_TYPES;
    // Stops on an id that does not grow, so a driver answering the same control again cannot loop
    // forever.
    if (!all.isEmpty() && found.id <= all.last().id) {
      qCWarning(lcMedia) << m_handle->path() << "lists its controls out of order after" << Qt::hex
                         << all.last().id << "; the listing ends there";
      break;
    }
    all.push_back(found);
    query.id = found.id | NextFlags;
  }
  // EINVAL ends the listing; ENOTTY is a driver older than the call.
  if (m_handle->lastError() != EINVAL && m_handle->lastError() != ENOTTY) {
    qCWarning(lcMedia) << m_handle->path()
                       << "control listing ended early:" << std::strerror(m_handle->lastError());
  }
  return all;
}

bool V4l2Controls::describePlainOne(uint32_t id, Description& found) {
  v4l2_queryctrl query{};
  query.id = id;
  // Quiet, since failing is how both listings end; on failure, found keeps what it held.
  if (!m_handle->call(VIDIOC_QUERYCTRL, &query, "VIDIOC_QUERYCTRL", true)) return false;
  found = Description();
  found.id = query.id;
  found.type = query.type;
  found.name = textOf(reinterpret_cast<const char*>(query.name), sizeof query.name);
  found.minimum = query.minimum;
  found.maximum = query.maximum;
  // The plain step is signed; a negative one becomes 0, which asControl then shows as 1.
  found.step = uint64_t(std::max(query.step, 0));
  found.defaultValue = query.default_value;
  found.flags = query.flags;
  return true;
}

QList<V4l2Controls::Description> V4l2Controls::describePlain() {
  QList<Description> all;
  Description found;
  uint32_t id = V4L2_CTRL_FLAG_NEXT_CTRL;
  while (describePlainOne(id, found)) {
    if (!all.isEmpty() && found.id <= all.last().id) {
      qCWarning(lcMedia) << m_handle->path() << "lists its controls out of order after" << Qt::hex
                         << all.last().id << "; the listing ends there";
      break;
    }
    all.push_back(found);
    id = found.id | V4L2_CTRL_FLAG_NEXT_CTRL;
  }
  return all;
}

// Every id of the standard range is asked with gaps skipped, so this costs one ioctl per id.
QList<V4l2Controls::Description> V4l2Controls::describePlainById() {
  QList<Description> all;
  Description found;
  for (uint32_t id = V4L2_CID_BASE; id < V4L2_CID_LASTP1; ++id)
    if (describePlainOne(id, found)) all.push_back(found);
  // The driver's own controls follow one another from PRIVATE_BASE up to the first missing.
  for (uint32_t id = V4L2_CID_PRIVATE_BASE; id < V4L2_CID_PRIVATE_BASE + 256; ++id) {
    // Capped at 256 private ids.
    if (!describePlainOne(id, found)) break;
    all.push_back(found);
  }
  return all;
}

bool V4l2Controls::asControl(const Description& found, DeviceControl& control) {
  // Only integers, booleans, menus and buttons become controls; every other type is left out and
  // logged once.
  switch (found.type) {
    case V4L2_CTRL_TYPE_INTEGER:
      control.kind = DeviceControl::Kind::Integer;
      break;
    case V4L2_CTRL_TYPE_INTEGER64:
      // The plain query gives no range for them; a range beyond 32 bits fits no slider.
      if (m_query != Query::Extended) {
        leaveOut(found, "a 64-bit integer the driver gives no range for");
        return false;
      }
      if (!fitsInt(found.minimum) || !fitsInt(found.maximum)) {
        leaveOut(found, "a 64-bit range no slider can show");
        return false;
      }
      control.kind = DeviceControl::Kind::Integer;
      break;
    case V4L2_CTRL_TYPE_BOOLEAN:
      control.kind = DeviceControl::Kind::Boolean;
      break;
    case V4L2_CTRL_TYPE_MENU:
    case V4L2_CTRL_TYPE_INTEGER_MENU:
      control.kind = DeviceControl::Kind::Menu;
      break;
    case V4L2_CTRL_TYPE_BUTTON:
      control.kind = DeviceControl::Kind::Button;
      break;
    case V4L2_CTRL_TYPE_BITMASK:
      leaveOut(found, "a bitmask");
      return false;
    default:
      leaveOut(found, "a string, array or compound value");
      return false;
  }
  control.id = found.id;
  control.name = found.name;
  control.minimum = found.minimum;
  control.maximum = found.maximum;
  // A reported step of 0, as from a negative plain step, is shown as 1.
  control.step = found.step > 0 ? int64_t(found.step) : 1;
  control.defaultValue = found.defaultValue;
  control.audio = isAudioControl(found.id);
  control.enabled = !(
      found.flags & (V4L2_CTRL_FLAG_READ_ONLY | V4L2_CTRL_FLAG_INACTIVE | V4L2_CTRL_FLAG_GRABBED));
  if (control.kind == DeviceControl::Kind::Menu) {
    readMenu(found, control);
    if (control.items.isEmpty()) {
      leaveOut(found, "a menu without items");
      return false;
    }
  }
  // The default stands when the value cannot be read; readValue's failure is logged but does not
  // drop the control.
  control.value = control.defaultValue;
  // A write-only control (a relative move, an action) has no value to read.
  if (control.kind != DeviceControl::Kind::Button && !(found.flags & V4L2_CTRL_FLAG_WRITE_ONLY))
    readValue(found, control.value);
  return true;
}

// Indices run from the larger of minimum and 0 up to maximum, at most MostMenuItems of them
// counted from minimum: minimum 0 and maximum 1000 ask indices 0 to 255. Each item keeps the
// driver's index, not its position in the list.
void V4l2Controls::readMenu(const Description& found, DeviceControl& control) {
  // The driver answers EINVAL for the indices it skips: only those it answers are items.
  for (int64_t index = std::max<int64_t>(found.minimum, 0);
       index <= found.maximum && index - found.minimum < MostMenuItems; ++index) {
    v4l2_querymenu item{};
    item.id = found.id;
    item.index = __u32(index);
    if (!m_handle->call(VIDIOC_QUERYMENU, &item, "VIDIOC_QUERYMENU", true)) continue;
    // An integer menu's items are numbers, shown as their value.
    const QString name = found.type == V4L2_CTRL_TYPE_MENU
                             ? textOf(reinterpret_cast<const char*>(item.name), sizeof item.name)
                             : QString::number(qlonglong(item.value));
    control.items.push_back({index, name});
  }
}

// Uses the same call family as the listing, and a 64-bit control is read from value64; value
// changes only on success.
bool V4l2Controls::readValue(const Description& found, int64_t& value) {
  if (m_query != Query::Extended) {
    v4l2_control control{};
    control.id = found.id;
    if (!m_handle->call(VIDIOC_G_CTRL, &control, "VIDIOC_G_CTRL")) return false;
    value = control.value;
    return true;
  }
  v4l2_ext_control control{};
  control.id = found.id;
  v4l2_ext_controls controls{};
  controls.which = V4L2_CTRL_ID2WHICH(found.id);
  controls.count = 1;
  controls.controls = &control;
  if (!m_handle->call(VIDIOC_G_EXT_CTRLS, &controls, "VIDIOC_G_EXT_CTRLS")) return false;
  value = found.type == V4L2_CTRL_TYPE_INTEGER64 ? control.value64 : control.value;
  return true;
}

void V4l2Controls::leaveOut(const Description& found, const char* why) {
  // m_leftOut lives as long as the object, so a control left out at every listing is logged only
  // the first time.
  if (m_leftOut.contains(found.id)) return;
  m_leftOut.insert(found.id);
  qCInfo(lcMedia) << m_handle->path() << "control" << found.name << "left out:" << why;
}
