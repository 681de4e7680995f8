/*
 * Emulates a V4L2 capture card behind v4l2::Calls: open hands out the single descriptor Fd, and
 * ioctl counts each request and passes it to answer, which dispatches to one handler per request
 * and turns its errno-style result into -1 with errno set. Controls come from controlsOfCard into
 * a map keyed by id, whose ascending order drives enumeration through next. Control reads and
 * writes pass through valueControl and validate and are logged. SetStreaming makes input and
 * standard changes fail with EBUSY.
 */
#include "tests/support/TwinV4l2Card.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <iterator>

namespace {

// Bits a query may OR into its id to ask for the control after that id; they are masked off before
// any lookup.
constexpr uint32_t NextFlags = V4L2_CTRL_FLAG_NEXT_CTRL | V4L2_CTRL_FLAG_NEXT_COMPOUND;
// Index of the tuner-fed input: only it names a tuner in VIDIOC_ENUMINPUT and shows full signal in
// VIDIOC_G_TUNER.
constexpr uint32_t TvInput = 1;

// One input as VIDIOC_ENUMINPUT reports it; audioset is a bitmask of AudioInputs indices, and
// standards of 0 makes the standard calls answer ENODATA.
struct InputDescription {
  const char* name;
  uint32_t type;
  uint32_t audioset;
  v4l2_std_id standards;
  uint32_t capabilities;
};

const InputDescription InputsOfCard[TwinV4l2Card::Inputs] = {
    {"Webcam 0", V4L2_INPUT_TYPE_CAMERA, 0, 0, 0},
    {"TV 1", V4L2_INPUT_TYPE_TUNER, 0x3, V4L2_STD_ALL, V4L2_IN_CAP_STD},
    {"S-Video 2", V4L2_INPUT_TYPE_CAMERA, 0x3, V4L2_STD_ALL, V4L2_IN_CAP_STD},
    {"HDMI 3", V4L2_INPUT_TYPE_CAMERA, 0, 0, V4L2_IN_CAP_DV_TIMINGS},
};

const char* const AudioInputs[] = {"TV", "Line-In"};

// As the kernel lists them: the broad standard before the narrower ones it holds.
const std::pair<v4l2_std_id, const char*> StandardsOfCard[] = {
    {V4L2_STD_NTSC, "NTSC"},     {V4L2_STD_NTSC_M, "NTSC-M"}, {V4L2_STD_PAL, "PAL"},
    {V4L2_STD_PAL_BG, "PAL-BG"}, {V4L2_STD_PAL_DK, "PAL-DK"}, {V4L2_STD_SECAM, "SECAM"},
};

// 44 MHz to 958 MHz in 62.5 kHz units.
constexpr uint32_t TunerLow = 44 * 16;
constexpr uint32_t TunerHigh = 958 * 16;

bool isMenu(uint32_t type) {
  return type == V4L2_CTRL_TYPE_MENU || type == V4L2_CTRL_TYPE_INTEGER_MENU;
}

// Types from V4L2_CTRL_COMPOUND_TYPES up, such as the U8 array, carry a payload: the value calls
// refuse them and NEXT_CTRL alone skips them.
bool isCompound(uint32_t type) { return type >= V4L2_CTRL_COMPOUND_TYPES; }

// A value as the driver keeps it: integers within the range on its steps, a menu index the menu
// has, a bitmask of the bits it offers.
int validate(const TwinV4l2Card::Control& control, int64_t& value) {
  // Returns 0 with the value possibly rewritten, or the errno the driver would give; setControl
  // stores and logs only the rewritten value.
  switch (control.type) {
    case V4L2_CTRL_TYPE_INTEGER:
    case V4L2_CTRL_TYPE_INTEGER64: {
      // Clamped, then rounded down onto the step grid counted from the minimum: with minimum 3 and
      // step 4, 12 becomes 3 + (9 - 9 % 4) = 11.
      value = std::clamp(value, control.minimum, control.maximum);
      const uint64_t offset = uint64_t(value - control.minimum);
      value = control.minimum + int64_t(offset - offset % control.step);
      return 0;
    }
    case V4L2_CTRL_TYPE_BOOLEAN:
      value = value != 0;
      return 0;
    case V4L2_CTRL_TYPE_MENU:
    case V4L2_CTRL_TYPE_INTEGER_MENU:
      // Out of range is ERANGE but an in-range hole is EINVAL: for Menu (1 to 4, skipMask 0x04), 5
      // gives ERANGE and 2 gives EINVAL.
      if (value < control.minimum || value > control.maximum) return ERANGE;
      // Only indices under 64 are tested, since a wider shift of the 64-bit mask is undefined.
      if (value < 64 && (control.skipMask >> value) & 1) return EINVAL;
      return 0;
    case V4L2_CTRL_TYPE_BITMASK:
      // A bitmask's maximum is the set of bits it offers: 0x100 against 0x8002a4ff sets a bit not
      // offered and gives ERANGE.
      return uint64_t(value) & ~uint64_t(control.maximum) ? ERANGE : 0;
    default:
      return 0;
  }
}

// Copies at most N - 1 bytes of the UTF-8 text and never writes the last byte, so the name ends
// there only because every caller zeroes the field first.
template <size_t N>
void copyText(__u8 (&field)[N], const QString& text) {
  std::strncpy(reinterpret_cast<char*>(field), text.toUtf8().constData(), N - 1);
}

template <size_t N>
void copyText(char (&field)[N], const QString& text) {
  std::strncpy(field, text.toUtf8().constData(), N - 1);
}

// A class heading: step 0, flagged both read-only and write-only; valueControl refuses it for any
// value call.
TwinV4l2Card::Control classControl(uint32_t id, const char* name) {
  TwinV4l2Card::Control control;
  control.id = id;
  control.type = V4L2_CTRL_TYPE_CTRL_CLASS;
  control.name = QString::fromLatin1(name);
  control.step = 0;
  control.flags = V4L2_CTRL_FLAG_READ_ONLY | V4L2_CTRL_FLAG_WRITE_ONLY;
  return control;
}

// Type INTEGER and step 1 come from Control's defaults; ofType changes the type on the copy it
// returns.
TwinV4l2Card::Control integer(uint32_t id, const char* name, int64_t minimum, int64_t maximum,
                              int64_t defaultValue, uint32_t flags = 0) {
  TwinV4l2Card::Control control;
  control.id = id;
  control.name = QString::fromLatin1(name);
  control.minimum = minimum;
  control.maximum = maximum;
  control.defaultValue = defaultValue;
  control.flags = flags;
  return control;
}

TwinV4l2Card::Control ofType(uint32_t type, TwinV4l2Card::Control control) {
  control.type = type;
  return control;
}

// Builds the table, then sets each value to its default and adds menu names, skip masks, slider
// flags and step changes the table cannot express.
QList<TwinV4l2Card::Control> controlsOfCard() {
  using Twin = TwinV4l2Card;
  QList<Twin::Control> controls = {
      classControl(V4L2_CID_USER_CLASS, "User Controls"),
      integer(V4L2_CID_BRIGHTNESS, "Brightness", 0, 255, 128),
      integer(V4L2_CID_CONTRAST, "Contrast", 0, 255, 128),
      integer(V4L2_CID_SATURATION, "Saturation", 0, 255, 128),
      // Of no effect while the automatic hue runs.
      integer(V4L2_CID_HUE, "Hue", -128, 128, 0, V4L2_CTRL_FLAG_INACTIVE),
      integer(V4L2_CID_AUDIO_VOLUME, "Volume", 0, 255, 200),
      ofType(V4L2_CTRL_TYPE_BOOLEAN, integer(V4L2_CID_AUDIO_MUTE, "Mute", 0, 1, 0)),
      ofType(V4L2_CTRL_TYPE_BOOLEAN, integer(V4L2_CID_AUTOGAIN, "Gain, Automatic", 0, 1, 1)),
      // The gain the automatic gain has come to: the hardware's, new at each reading.
      integer(V4L2_CID_GAIN, "Gain", 0, 255, 100, V4L2_CTRL_FLAG_VOLATILE),
      ofType(V4L2_CTRL_TYPE_BUTTON,
             integer(Twin::ButtonId, "Button", 0, 0, 0,
                     V4L2_CTRL_FLAG_WRITE_ONLY | V4L2_CTRL_FLAG_EXECUTE_ON_WRITE)),
      ofType(V4L2_CTRL_TYPE_INTEGER64,
             integer(Twin::Integer64Id, "Integer 64 Bits", LLONG_MIN, LLONG_MAX, 0)),
      ofType(V4L2_CTRL_TYPE_MENU, integer(Twin::MenuId, "Menu", 1, 4, 3)),
      ofType(V4L2_CTRL_TYPE_STRING, integer(Twin::StringId, "String", 2, 4, 0)),
      ofType(V4L2_CTRL_TYPE_BITMASK,
             integer(Twin::BitmaskId, "Bitmask", 0, 0x8002a4ff, 0x80002000)),
      ofType(V4L2_CTRL_TYPE_INTEGER_MENU, integer(Twin::IntegerMenuId, "Integer Menu", 1, 8, 4)),
      integer(Twin::ReadOnlyId, "Read-Only Integer 32 Bits", 0, 255, 17, V4L2_CTRL_FLAG_READ_ONLY),
      ofType(V4L2_CTRL_TYPE_INTEGER64,
             integer(Twin::SmallInteger64Id, "Small Integer 64 Bits", -1000, 1000000, 500)),
      ofType(V4L2_CTRL_TYPE_U8, integer(Twin::ArrayId, "U8 Array", 0, 255, 0)),

      classControl(V4L2_CID_CAMERA_CLASS, "Camera Controls"),
      ofType(V4L2_CTRL_TYPE_MENU, integer(V4L2_CID_EXPOSURE_AUTO, "Auto Exposure", 0, 3, 3)),
      integer(V4L2_CID_EXPOSURE_ABSOLUTE, "Exposure Time, Absolute", 3, 2047, 250,
              V4L2_CTRL_FLAG_INACTIVE),
      integer(V4L2_CID_PAN_RELATIVE, "Pan, Relative", -4000, 4000, 0, V4L2_CTRL_FLAG_WRITE_ONLY),
      ofType(V4L2_CTRL_TYPE_BOOLEAN,
             integer(V4L2_CID_FOCUS_AUTO, "Focus, Automatic Continuous", 0, 1, 1)),

      classControl(V4L2_CID_IMAGE_SOURCE_CLASS, "Image Source Controls"),
      integer(V4L2_CID_VBLANK, "Vertical Blanking", 4, 1000, 100),
      integer(V4L2_CID_HBLANK, "Horizontal Blanking", 200, 200, 200, V4L2_CTRL_FLAG_READ_ONLY),
      integer(V4L2_CID_ANALOGUE_GAIN, "Analogue Gain", 0, 1023, 0),
  };
  for (Twin::Control& control : controls) {
    control.value = control.defaultValue;
    switch (control.id) {
      case Twin::MenuId:
        control.menu = {"Menu Item 0 (Skipped)", "Menu Item 1", "Menu Item 2 (Skipped)",
                        "Menu Item 3", "Menu Item 4"};
        // Bit 2 marks item 2 as a hole, and item 0 lies below the minimum of 1, so only 1, 3 and 4
        // can be chosen.
        control.skipMask = 0x04;
        break;
      case Twin::IntegerMenuId:
        control.numbers = {1, 1, 2, 3, 5, 8, 13, 21, 42};
        // Indices 1 to 8 with 1 skipped; numbers[0] is never reached, the minimum being 1.
        control.skipMask = 0x02;
        break;
      case V4L2_CID_EXPOSURE_AUTO:
        // A webcam's usual pair: manual and aperture priority, the others skipped.
        control.menu = {"Auto Mode", "Manual Mode", "Shutter Priority Mode",
                        "Aperture Priority Mode"};
        // 0x05 sets bits 0 and 2, leaving indices 1 and 3, with 3 the default.
        control.skipMask = 0x05;
        break;
      case V4L2_CID_BRIGHTNESS:
      case V4L2_CID_CONTRAST:
      case V4L2_CID_SATURATION:
      case V4L2_CID_HUE:
      case V4L2_CID_AUDIO_VOLUME:
      case V4L2_CID_GAIN:
        control.flags |= V4L2_CTRL_FLAG_SLIDER;
        break;
      case Twin::StringId:
        // For a string control the minimum and maximum (2 and 4) are lengths.
        control.step = 1;
        control.value = 0;
        break;
      case Twin::ArrayId:
        control.flags |= V4L2_CTRL_FLAG_HAS_PAYLOAD;
        break;
      default:
        break;
    }
    // A button built by integer() had step 1; buttons and class headings report step 0.
    if (control.type == V4L2_CTRL_TYPE_BUTTON || control.type == V4L2_CTRL_TYPE_CTRL_CLASS)
      control.step = 0;
  }
  return controls;
}

}  // namespace

TwinV4l2Card::TwinV4l2Card(Options options) : m_options(options) {
  // Keyed by id, so the map iterates in ascending id order, which next relies on.
  for (const Control& control : controlsOfCard()) m_controls[control.id] = control;
  // 479250 kHz * 2 / 125 = 7668 units of 62.5 kHz.
  m_frequency = 479250 * 2 / 125;  // channel 22 of the UHF band, 479.25 MHz
}

// The flags are ignored; each open returns the same Fd and counts one more open descriptor, so
// IsOpen stays true until as many closes have succeeded.
int TwinV4l2Card::open(const char* path, int) {
  if (m_options.openError) {
    errno = m_options.openError;
    return -1;
  }
  m_path = QString::fromLocal8Bit(path);
  ++m_openFds;
  return Fd;
}

int TwinV4l2Card::close(int fd) {
  if (fd != Fd || m_openFds == 0) {
    errno = EBADF;
    return -1;
  }
  --m_openFds;
  return 0;
}

int TwinV4l2Card::ioctl(int fd, unsigned long request, void* argument) {
  // Counted before the descriptor is checked, so Count includes requests that failed with EBADF.
  ++m_counts[request];
  int error = EBADF;
  if (fd == Fd && m_openFds > 0) error = answer(request, argument);
  if (error == 0) return 0;
  errno = error;
  return -1;
}

int TwinV4l2Card::Count(unsigned long request) const {
  const auto found = m_counts.find(request);
  return found == m_counts.end() ? 0 : found->second;
}

// Throws std::out_of_range for an id the card lacks; the reference lets a test change a control's
// state directly.
TwinV4l2Card::Control& TwinV4l2Card::ControlOf(uint32_t id) { return m_controls.at(id); }

int TwinV4l2Card::answer(unsigned long request, void* argument) {
  switch (request) {
    case VIDIOC_QUERYCAP: {
      auto& caps = *static_cast<v4l2_capability*>(argument);
      caps = {};
      copyText(caps.driver, QStringLiteral("vivid"));
      copyText(caps.card, QStringLiteral("vivid"));
      copyText(caps.bus_info, QStringLiteral("platform:vivid-000"));
      caps.device_caps =
          V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_TUNER | V4L2_CAP_AUDIO | V4L2_CAP_STREAMING;
      caps.capabilities = caps.device_caps | V4L2_CAP_DEVICE_CAPS;
      return 0;
    }
    case VIDIOC_QUERY_EXT_CTRL:
      // ENOTTY is what the kernel answers for an ioctl it does not know.
      if (!m_options.extendedQueries) return ENOTTY;
      return queryExt(*static_cast<v4l2_query_ext_ctrl*>(argument));
    case VIDIOC_QUERYCTRL:
      return query(*static_cast<v4l2_queryctrl*>(argument));
    case VIDIOC_QUERYMENU:
      return queryMenu(*static_cast<v4l2_querymenu*>(argument));
    case VIDIOC_G_CTRL: {
      auto& control = *static_cast<v4l2_control*>(argument);
      int64_t value = 0;
      const int error = getControl(control.id, value, false);
      // valueControl has already refused 64-bit and string controls here; the cast keeps the low
      // 32 bits.
      if (error == 0) control.value = __s32(value);
      return error;
    }
    case VIDIOC_S_CTRL: {
      auto& control = *static_cast<v4l2_control*>(argument);
      return setControl(control.id, control.value, false);
    }
    case VIDIOC_G_EXT_CTRLS:
      return extControls(*static_cast<v4l2_ext_controls*>(argument), false);
    case VIDIOC_S_EXT_CTRLS:
      return extControls(*static_cast<v4l2_ext_controls*>(argument), true);
    case VIDIOC_ENUMINPUT:
      return enumInput(*static_cast<v4l2_input*>(argument));
    case VIDIOC_G_INPUT:
      *static_cast<int*>(argument) = int(m_input);
      return 0;
    case VIDIOC_S_INPUT:
      // The int is read as unsigned, so -1 becomes a huge index and fails with EINVAL.
      return setInput(uint32_t(*static_cast<int*>(argument)));
    case VIDIOC_ENUMAUDIO: {
      auto& audio = *static_cast<v4l2_audio*>(argument);
      if (audio.index >= std::size(AudioInputs)) return EINVAL;
      const uint32_t index = audio.index;
      audio = {};
      audio.index = index;
      copyText(audio.name, QString::fromLatin1(AudioInputs[index]));
      audio.capability = V4L2_AUDCAP_STEREO;
      return 0;
    }
    case VIDIOC_S_AUDIO: {
      const auto& audio = *static_cast<v4l2_audio*>(argument);
      // The index must be a bit of the current input's audioset; the check against 32 keeps the
      // shift defined. On input 0 or 3 every index fails.
      if (audio.index >= 32 || !(InputsOfCard[m_input].audioset & (1u << audio.index)))
        return EINVAL;
      m_audio = audio.index;
      return 0;
    }
    case VIDIOC_ENUMSTD:
      return enumStandard(*static_cast<v4l2_standard*>(argument));
    case VIDIOC_G_STD:
      return getStandard(*static_cast<v4l2_std_id*>(argument));
    case VIDIOC_S_STD:
      return setStandard(*static_cast<v4l2_std_id*>(argument));
    case VIDIOC_G_TUNER:
      return getTuner(*static_cast<v4l2_tuner*>(argument));
    case VIDIOC_G_FREQUENCY:
      return frequency(*static_cast<v4l2_frequency*>(argument), false);
    case VIDIOC_S_FREQUENCY:
      return frequency(*static_cast<v4l2_frequency*>(argument), true);
    default:
      // Any request without a handler gets ENOTTY.
      return ENOTTY;
  }
}

const TwinV4l2Card::Control* TwinV4l2Card::find(uint32_t id) const {
  const auto found = m_controls.find(id);
  return found == m_controls.end() ? nullptr : &found->second;
}

const TwinV4l2Card::Control* TwinV4l2Card::next(uint32_t after, bool simple, bool compound) const {
  // upper_bound yields the first id strictly above after, so id 0 with a NEXT flag starts from the
  // lowest id; compound controls are kept when compound is set, the rest when simple is.
  for (auto each = m_controls.upper_bound(after); each != m_controls.end(); ++each)
    if (isCompound(each->second.type) ? compound : simple) return &each->second;
  return nullptr;
}

int TwinV4l2Card::queryExt(v4l2_query_ext_ctrl& query) const {
  const uint32_t asked = query.id & ~NextFlags;
  const uint32_t next = query.id & NextFlags;
  const Control* control = nullptr;
  if (next == 0)
    control = find(asked);
  else
    // NEXT_CTRL alone: the plain controls; NEXT_COMPOUND alone: the compound ones; both: all.
    control =
        this->next(asked, next & V4L2_CTRL_FLAG_NEXT_CTRL, next & V4L2_CTRL_FLAG_NEXT_COMPOUND);
  // No such id, or nothing after it, gives EINVAL, which also ends an enumeration.
  if (!control) return EINVAL;
  query = {};
  query.id = control->id;
  query.type = control->type;
  copyText(query.name, control->name);
  query.minimum = control->minimum;
  query.maximum = control->maximum;
  query.step = control->step;
  query.default_value = control->defaultValue;
  query.flags = control->flags;
  // 8 bytes for a 64-bit integer, 4 for other single values; the U8 array is 8 one-byte elements
  // in one dimension.
  query.elem_size = control->type == V4L2_CTRL_TYPE_INTEGER64 ? 8 : 4;
  query.elems = 1;
  if (control->type == V4L2_CTRL_TYPE_U8) {
    query.elem_size = 1;
    query.elems = 8;
    query.nr_of_dims = 1;
    query.dims[0] = 8;
  }
  return 0;
}

int TwinV4l2Card::query(v4l2_queryctrl& query) const {
  const uint32_t asked = query.id & ~NextFlags;
  // The old call never lists compound controls.
  const Control* control =
      query.id & V4L2_CTRL_FLAG_NEXT_CTRL ? next(asked, true, false) : find(asked);
  if (!control) return EINVAL;
  // Zeroed first, so a 64-bit or compound control reports minimum, maximum, step and default all
  // 0.
  query = {};
  query.id = control->id;
  query.type = control->type;
  copyText(query.name, control->name);
  query.flags = control->flags;
  // Its fields are 32 bits: the kernel gives no range for what does not fit them.
  switch (control->type) {
    case V4L2_CTRL_TYPE_INTEGER:
    case V4L2_CTRL_TYPE_BOOLEAN:
    case V4L2_CTRL_TYPE_MENU:
    case V4L2_CTRL_TYPE_INTEGER_MENU:
    case V4L2_CTRL_TYPE_STRING:
    case V4L2_CTRL_TYPE_BITMASK:
      query.minimum = __s32(control->minimum);
      query.maximum = __s32(control->maximum);
      query.step = __s32(control->step);
      query.default_value = __s32(control->defaultValue);
      break;
    default:
      break;
  }
  return 0;
}

int TwinV4l2Card::queryMenu(v4l2_querymenu& item) const {
  const Control* control = find(item.id);
  // Range is checked before holes, as in validate, but both answer EINVAL here.
  if (!control || !isMenu(control->type)) return EINVAL;
  const int64_t index = item.index;
  if (index < control->minimum || index > control->maximum) return EINVAL;
  if (index < 64 && (control->skipMask >> index) & 1) return EINVAL;
  if (control->type == V4L2_CTRL_TYPE_MENU) {
    if (index >= control->menu.size()) return EINVAL;
    // The item's name sits in a packed union: copied through a plain array.
    __u8 name[sizeof item.name] = {};
    copyText(name, control->menu[index]);
    std::memcpy(item.name, name, sizeof name);
  } else {
    if (index >= control->numbers.size()) return EINVAL;
    // An integer menu item carries a number, not a name: index 4 of Integer Menu gives 5.
    item.value = control->numbers[index];
  }
  return 0;
}

int TwinV4l2Card::valueControl(uint32_t id, bool wide, Control*& control) {
  auto found = m_controls.find(id);
  if (found == m_controls.end()) return EINVAL;
  control = &found->second;
  if (control->type == V4L2_CTRL_TYPE_CTRL_CLASS || isCompound(control->type)) return EINVAL;
  if (!wide &&
      (control->type == V4L2_CTRL_TYPE_INTEGER64 || control->type == V4L2_CTRL_TYPE_STRING))
    return EINVAL;
  return 0;
}

int TwinV4l2Card::getControl(uint32_t id, int64_t& value, bool wide) {
  Control* found = nullptr;
  if (const int error = valueControl(id, wide, found)) return error;
  Control& control = *found;
  // Write-only controls such as Button and Pan, Relative answer EACCES, and the read is not
  // logged.
  if (control.flags & V4L2_CTRL_FLAG_WRITE_ONLY) return EACCES;
  m_reads << id;
  // The hardware moved since the last reading.
  if (control.flags & V4L2_CTRL_FLAG_VOLATILE)
    control.value = control.minimum +
                    (control.value - control.minimum + 7) % (control.maximum - control.minimum + 1);
  value = control.value;
  return 0;
}

int TwinV4l2Card::setControl(uint32_t id, int64_t value, bool wide) {
  Control* found = nullptr;
  if (const int error = valueControl(id, wide, found)) return error;
  Control& control = *found;
  // Read-only is checked before validation, so Horizontal Blanking refuses even its own value.
  if (control.flags & V4L2_CTRL_FLAG_READ_ONLY) return EACCES;
  if (const int error = validate(control, value)) return error;
  // The log holds the validated value: Brightness set to 300 is logged and kept as 255.
  m_writes << std::make_pair(id, value);
  if (control.type != V4L2_CTRL_TYPE_BUTTON) control.value = value;
  return 0;
}

int TwinV4l2Card::extControls(v4l2_ext_controls& controls, bool set) {
  if (controls.count > V4L2_CTRL_MAX_DIMS * 1024) return EINVAL;
  for (uint32_t i = 0; i < controls.count; ++i) {
    v4l2_ext_control& each = controls.controls[i];
    // A class named in `which` holds every control asked for.
    const bool classWhich =
        controls.which != V4L2_CTRL_WHICH_CUR_VAL && controls.which != V4L2_CTRL_WHICH_DEF_VAL;
    // An unknown id, or one outside the class named in which, sets error_idx to count; on a set,
    // the entries before it have already been applied.
    if (!find(each.id) || (classWhich && V4L2_CTRL_ID2WHICH(each.id) != controls.which)) {
      controls.error_idx = controls.count;
      return EINVAL;
    }
    const Control& control = *find(each.id);
    const bool wide = control.type == V4L2_CTRL_TYPE_INTEGER64;
    int error = 0;
    if (set) {
      error = setControl(each.id, wide ? each.value64 : each.value, true);
    } else if (controls.which == V4L2_CTRL_WHICH_DEF_VAL) {
      // Defaults come straight from the table without getControl, so they are not logged as reads
      // and write-only controls answer too.
      if (wide)
        each.value64 = control.defaultValue;
      else
        each.value = __s32(control.defaultValue);
    } else {
      int64_t value = 0;
      error = getControl(each.id, value, true);
      if (wide)
        each.value64 = value;
      else
        each.value = __s32(value);
    }
    if (error) {
      // A failing get or set points error_idx at its own entry.
      controls.error_idx = i;
      return error;
    }
  }
  return 0;
}

int TwinV4l2Card::enumInput(v4l2_input& input) const {
  if (input.index >= Inputs) return EINVAL;
  const InputDescription& description = InputsOfCard[input.index];
  const uint32_t index = input.index;
  input = {};
  input.index = index;
  copyText(input.name, QString::fromLatin1(description.name));
  input.type = description.type;
  input.audioset = description.audioset;
  // Only the TV input names a tuner, the one set in Options.
  input.tuner = index == TvInput ? m_options.tvTuner : 0;
  input.std = description.standards;
  input.capabilities = description.capabilities;
  return 0;
}

int TwinV4l2Card::setInput(uint32_t index) {
  if (index >= Inputs) return EINVAL;
  // Choosing the current input succeeds even while streaming; only a change is refused with EBUSY.
  if (index == m_input) return 0;
  if (m_streaming) return EBUSY;
  m_input = index;
  return 0;
}

int TwinV4l2Card::enumStandard(v4l2_standard& standard) const {
  if (standard.index >= std::size(StandardsOfCard)) return EINVAL;
  const auto& [id, name] = StandardsOfCard[standard.index];
  const uint32_t index = standard.index;
  standard = {};
  standard.index = index;
  standard.id = id;
  copyText(standard.name, QString::fromLatin1(name));
  // Any bit of V4L2_STD_525_60 gives 1001/30000 and 525 lines: NTSC and NTSC-M get these, the PAL
  // and SECAM entries 1/25 and 625.
  const bool sixty = id & V4L2_STD_525_60;
  standard.frameperiod = sixty ? v4l2_fract{1001, 30000} : v4l2_fract{1, 25};
  standard.framelines = sixty ? 525 : 625;
  return 0;
}

int TwinV4l2Card::getStandard(v4l2_std_id& id) const {
  // Inputs 0 and 3 have no standards and answer ENODATA; each input keeps its own choice in
  // m_standards.
  if (!InputsOfCard[m_input].standards) return ENODATA;
  id = m_standards[m_input];
  return 0;
}

int TwinV4l2Card::setStandard(v4l2_std_id id) {
  if (!InputsOfCard[m_input].standards) return ENODATA;
  // Only the bits the current input offers are kept and stored; none left gives EINVAL, and a set
  // equal to the current one succeeds even while streaming.
  const v4l2_std_id kept = id & InputsOfCard[m_input].standards;
  if (!kept) return EINVAL;
  if (kept == m_standards[m_input]) return 0;
  if (m_streaming) return EBUSY;
  m_standards[m_input] = kept;
  return 0;
}

int TwinV4l2Card::getTuner(v4l2_tuner& tuner) const {
  if (tuner.index != m_options.tvTuner) return EINVAL;
  const uint32_t index = tuner.index;
  tuner = {};
  tuner.index = index;
  copyText(tuner.name, QStringLiteral("TV Tuner"));
  tuner.type = V4L2_TUNER_ANALOG_TV;
  tuner.capability =
      V4L2_TUNER_CAP_NORM | V4L2_TUNER_CAP_STEREO | V4L2_TUNER_CAP_LANG1 | V4L2_TUNER_CAP_LANG2;
  tuner.rangelow = TunerLow;
  tuner.rangehigh = TunerHigh;
  tuner.rxsubchans = V4L2_TUNER_SUB_STEREO;
  tuner.audmode = V4L2_TUNER_MODE_STEREO;
  tuner.signal = m_input == TvInput ? 0xffff : 0;
  return 0;
}

int TwinV4l2Card::frequency(v4l2_frequency& frequency, bool set) {
  if (frequency.tuner != m_options.tvTuner) return EINVAL;
  if (!set) {
    frequency.type = V4L2_TUNER_ANALOG_TV;
    frequency.frequency = m_frequency;
    return 0;
  }
  if (frequency.type != V4L2_TUNER_ANALOG_TV) return EINVAL;
  // Out-of-range frequencies are clamped, not refused: 100 becomes 704 (44 MHz), 20000 becomes
  // 15328.
  m_frequency = std::clamp(frequency.frequency, TunerLow, TunerHigh);
  return 0;
}
