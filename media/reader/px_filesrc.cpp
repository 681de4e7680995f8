/*
 * A GStreamer base source that reads a file through RemoteFile rather than on the program's own
 * threads. The location comes from the "location" property or a "file" URI and may change only in
 * NULL or READY. start makes the RemoteFile from the location, opens it and records its size. fill
 * and getSize then use it on the streaming thread, while unlock and unlockStop cancel and resume
 * its waits from any thread, and stop takes it away. The element is registered only when the
 * reader program is there, and MakeFileSource falls back to the framework's file source otherwise.
 */
#include "media/reader/px_filesrc.h"

#include <gst/base/gstbasesrc.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "media/MediaLog.h"
#include "media/reader/RemoteFile.h"

GST_DEBUG_CATEGORY_STATIC(filesrc_debug);
#define GST_CAT_DEFAULT filesrc_debug

namespace {

enum { PropLocation = 1 };

// Made with new in px_filesrc_init and deleted in finalize, because GObject instance memory runs
// no C++ constructors or destructors for the mutex, string and pointer.
struct FileSrcState {
  std::mutex lock;       // the location may be set from any thread
  std::string location;  // bytes, as the file system names the file
  // Open between start and stop; reads come from the streaming thread, Cancel from any.
  std::unique_ptr<RemoteFile> file;
  // The last size read; getSize keeps it when a later Size call does not answer Ok.
  uint64_t size = 0;
};

}  // namespace

// The GstBaseSrc parent must stay the first member, since the element pointer is cast to
// PxFileSrc* and back.
struct PxFileSrc {
  GstBaseSrc parent;
  FileSrcState* state;
};

struct PxFileSrcClass {
  GstBaseSrcClass parent_class;
};

static void px_filesrc_uri_handler_init(gpointer iface, gpointer data);

G_DEFINE_TYPE_WITH_CODE(PxFileSrc, px_filesrc, GST_TYPE_BASE_SRC,
                        G_IMPLEMENT_INTERFACE(GST_TYPE_URI_HANDLER, px_filesrc_uri_handler_init))

namespace {

// Callbacks pass the same object as GstBaseSrc*, GObject* or GstURIHandler*, so one cast serves
// them all.
FileSrcState& stateOf(gpointer element) { return *reinterpret_cast<PxFileSrc*>(element)->state; }

GstStaticPadTemplate srcTemplate =
    GST_STATIC_PAD_TEMPLATE("src", GST_PAD_SRC, GST_PAD_ALWAYS, GST_STATIC_CAPS_ANY);

// The reader of the element's file, made once its location is known.
RemoteFile* fileOf(FileSrcState& s) {
  // The pointer is used after the lock is released; it stays valid until stop or a failed start
  // resets s.file.
  std::lock_guard guard(s.lock);
  return s.file.get();
}

// The reader is made under the lock but opened outside it, so unlock can take the lock and Cancel
// a hanging Open from another thread.
gboolean start(GstBaseSrc* src) {
  FileSrcState& s = stateOf(src);
  RemoteFile* file = nullptr;
  std::string location;
  {
    std::lock_guard guard(s.lock);
    location = s.location;
    if (!location.empty()) {
      s.file = std::make_unique<RemoteFile>(QByteArray::fromStdString(location));
      file = s.file.get();
    }
  }
  if (!file) {
    GST_ELEMENT_ERROR(src, RESOURCE, NOT_FOUND, ("No file name specified for reading."), (nullptr));
    return FALSE;
  }
  const RemoteFile::Outcome opened = file->Open();
  uint64_t size = 0;
  // Size is asked only after a good Open; otherwise the Open outcome is reported, e.g. Failed with
  // the errno of a missing file gives "Could not open file".
  const RemoteFile::Outcome sized =
      opened.status == RemoteFile::Status::Ok ? file->Size(&size) : opened;
  if (sized.status != RemoteFile::Status::Ok) {
    if (sized.status == RemoteFile::Status::Cancelled)
      GST_ELEMENT_ERROR(src, RESOURCE, OPEN_READ, ("The file did not answer."),
                        ("%s: opening was given up", location.c_str()));
    else
      GST_ELEMENT_ERROR(src, RESOURCE, OPEN_READ,
                        ("Could not open file \"%s\" for reading.", location.c_str()),
                        ("%s", g_strerror(sized.error)));
    // The file is dropped under the lock so that unlock, fileOf and getSize see no file after a
    // failed start.
    std::lock_guard guard(s.lock);
    s.file.reset();
    return FALSE;
  }
  s.size = size;
  GST_DEBUG_OBJECT(src, "opened %s, %" G_GUINT64_FORMAT " bytes", location.c_str(), size);
  return TRUE;
}

gboolean stop(GstBaseSrc* src) {
  FileSrcState& s = stateOf(src);
  std::unique_ptr<RemoteFile> file;
  {
    std::lock_guard guard(s.lock);
    // Moved out under the lock and destroyed when `file` leaves scope, so its destruction runs
    // outside the lock.
    file = std::move(s.file);
  }
  return TRUE;
}

gboolean unlock(GstBaseSrc* src) {
  FileSrcState& s = stateOf(src);
  std::lock_guard guard(s.lock);
  // The wait in progress in fill then returns Cancelled, which fill turns into GST_FLOW_FLUSHING.
  if (s.file) s.file->Cancel();
  return TRUE;
}

gboolean unlockStop(GstBaseSrc* src) {
  FileSrcState& s = stateOf(src);
  std::lock_guard guard(s.lock);
  // Clears the cancel, so reads after a flush wait normally again.
  if (s.file) s.file->Resume();
  return TRUE;
}

gboolean isSeekable(GstBaseSrc*) { return TRUE; }

gboolean getSize(GstBaseSrc* src, guint64* size) {
  FileSrcState& s = stateOf(src);
  RemoteFile* file = fileOf(s);
  if (!file) return FALSE;
  // A file still being written grows: asked again each time, as the framework's source does.
  uint64_t now = 0;
  // A failed or cancelled Size leaves the previous size in place.
  if (file->Size(&now).status == RemoteFile::Status::Ok) s.size = now;
  *size = s.size;
  return TRUE;
}

GstFlowReturn fill(GstBaseSrc* src, guint64 offset, guint length, GstBuffer* buffer) {
  FileSrcState& s = stateOf(src);
  RemoteFile* file = fileOf(s);
  if (!file) return GST_FLOW_ERROR;
  GstMapInfo map;
  if (!gst_buffer_map(buffer, &map, GST_MAP_WRITE)) return GST_FLOW_ERROR;
  // The length is clamped to the mapped size so the read never writes past the buffer.
  const RemoteFile::Outcome read = file->Read(offset, map.data, std::min<gsize>(length, map.size));
  gst_buffer_unmap(buffer, &map);
  switch (read.status) {
    case RemoteFile::Status::Cancelled:
      return GST_FLOW_FLUSHING;
    case RemoteFile::Status::Failed:
      GST_ELEMENT_ERROR(src, RESOURCE, READ, (nullptr),
                        ("reading at %" G_GUINT64_FORMAT ": %s", offset, g_strerror(read.error)));
      return GST_FLOW_ERROR;
    case RemoteFile::Status::Ok:
      break;
  }
  // Ok with zero bytes is the end of the file.
  if (read.bytes == 0) return GST_FLOW_EOS;
  // A short read shrinks the buffer: 4096 asked at offset 10000 of a 12000-byte file reads 2000,
  // giving offsets 10000 to 12000.
  gst_buffer_set_size(buffer, read.bytes);
  GST_BUFFER_OFFSET(buffer) = offset;
  GST_BUFFER_OFFSET_END(buffer) = offset + read.bytes;
  return GST_FLOW_OK;
}

bool setLocation(GstElement* element, const char* location, GError** error) {
  // The state is read under the object lock; a new location set in READY is picked up by the next
  // start.
  GstState state = GST_STATE_NULL;
  GST_OBJECT_LOCK(element);
  state = GST_STATE(element);
  GST_OBJECT_UNLOCK(element);
  if (state != GST_STATE_NULL && state != GST_STATE_READY) {
    g_set_error(error, GST_URI_ERROR, GST_URI_ERROR_BAD_STATE,
                "Changing the location of a file source while it plays is not supported.");
    return false;
  }
  FileSrcState& s = stateOf(element);
  std::lock_guard guard(s.lock);
  // A null location clears it, and the next start then fails with NOT_FOUND.
  s.location = location ? location : "";
  return true;
}

void setProperty(GObject* object, guint id, const GValue* value, GParamSpec* spec) {
  if (id != PropLocation) {
    G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, spec);
    return;
  }
  GError* error = nullptr;
  // The property setter has no error return, so a refused change is only logged.
  if (!setLocation(GST_ELEMENT(object), g_value_get_string(value), &error)) {
    qCWarning(lcMedia) << "file source:" << error->message;
    g_error_free(error);
  }
}

void getProperty(GObject* object, guint id, GValue* value, GParamSpec* spec) {
  if (id != PropLocation) {
    G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, spec);
    return;
  }
  FileSrcState& s = stateOf(object);
  std::lock_guard guard(s.lock);
  // An empty location is reported as NULL.
  g_value_set_string(value, s.location.empty() ? nullptr : s.location.c_str());
}

// --- URI handler ---------------------------------------------------------------------------------

GstURIType uriType(GType) { return GST_URI_SRC; }

const gchar* const* uriProtocols(GType) {
  static const gchar* protocols[] = {"file", nullptr};
  return protocols;
}

gchar* uriGet(GstURIHandler* handler) {
  FileSrcState& s = stateOf(handler);
  std::lock_guard guard(s.lock);
  // gst_filename_to_uri returns a new string that the caller frees.
  return s.location.empty() ? nullptr : gst_filename_to_uri(s.location.c_str(), nullptr);
}

gboolean uriSet(GstURIHandler* handler, const gchar* uri, GError** error) {
  // g_filename_from_uri fails and sets the error for URIs that are not local file URIs.
  gchar* location = g_filename_from_uri(uri, nullptr, error);
  if (!location) return FALSE;
  const bool set = setLocation(GST_ELEMENT(handler), location, error);
  g_free(location);
  return set;
}

}  // namespace

static void px_filesrc_uri_handler_init(gpointer iface, gpointer) {
  auto* handler = static_cast<GstURIHandlerInterface*>(iface);
  handler->get_type = uriType;
  handler->get_protocols = uriProtocols;
  handler->get_uri = uriGet;
  handler->set_uri = uriSet;
}

static void px_filesrc_finalize(GObject* object) {
  // The state is freed before chaining up, since the parent's finalize ends the object.
  delete reinterpret_cast<PxFileSrc*>(object)->state;
  G_OBJECT_CLASS(px_filesrc_parent_class)->finalize(object);
}

static void px_filesrc_class_init(PxFileSrcClass* klass) {
  GST_DEBUG_CATEGORY_INIT(filesrc_debug, "pictorel-filesrc", 0, "Pictorel file source");
  auto* objectClass = G_OBJECT_CLASS(klass);
  objectClass->finalize = px_filesrc_finalize;
  objectClass->set_property = setProperty;
  objectClass->get_property = getProperty;
  g_object_class_install_property(
      objectClass, PropLocation,
      g_param_spec_string("location", "File Location", "Location of the file to read", nullptr,
                          GParamFlags(G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS)));
  auto* elementClass = GST_ELEMENT_CLASS(klass);
  gst_element_class_set_static_metadata(elementClass, "Pictorel file", "Source/File",
                                        "Reads a file through a reader process", "Pictorel");
  gst_element_class_add_static_pad_template(elementClass, &srcTemplate);
  auto* baseClass = GST_BASE_SRC_CLASS(klass);
  baseClass->start = start;
  baseClass->stop = stop;
  baseClass->unlock = unlock;
  baseClass->unlock_stop = unlockStop;
  baseClass->is_seekable = isSeekable;
  baseClass->get_size = getSize;
  baseClass->fill = fill;
}

static void px_filesrc_init(PxFileSrc* self) {
  self->state = new FileSrcState;
  // Offsets and lengths handed to fill are therefore byte positions in the file.
  gst_base_src_set_format(GST_BASE_SRC(self), GST_FORMAT_BYTES);
}

namespace {
// Set by RegisterFileSourceElement and read by MakeFileSource to choose the element.
bool g_registered = false;
}

bool RegisterFileSourceElement() {
  if (!RemoteFile::ReaderAvailable()) return false;
  // Ahead of the framework's file source, which has the primary rank.
  g_registered =
      gst_element_register(nullptr, "pxfilesrc", GST_RANK_PRIMARY + 1, px_filesrc_get_type());
  return g_registered;
}

GstElement* MakeFileSource(const char* name) {
  // Falls back to "filesrc" when the reader is missing or registration failed.
  return gst_element_factory_make(g_registered ? "pxfilesrc" : "filesrc", name);
}
