// The desktop services behind paste, copy and the file manager clicks.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QUrl>

#include "core/formats/Bitmap.h"
#include "core/sources/FlagWait.h"
#include "ui/desktop/QtShell.h"

namespace {

// The clipboard holds three URLs, one of them remote; ClipboardFiles keeps only the local files,
// in their given order, so two paths come back and the space in the first comes back as a plain
// space. Plain text replaces the list next: a path written as text is not a file list, so the
// result is empty.
TEST(QtShellClipboard, FileListGivesItsLocalFilesInOrder) {
  QtShell shell;
  auto* data = new QMimeData;
  data->setUrls({QUrl::fromLocalFile("/videos/a b.avi"), QUrl("https://example.org/c.avi"),
                 QUrl::fromLocalFile("/videos/d.avi")});
  QGuiApplication::clipboard()->setMimeData(data);
  EXPECT_EQ(shell.ClipboardFiles(), (QStringList{"/videos/a b.avi", "/videos/d.avi"}));

  QGuiApplication::clipboard()->setText("/videos/a.avi");
  EXPECT_TRUE(shell.ClipboardFiles().isEmpty());
}

TEST(QtShellClipboard, PictureGoesOnTheClipboardWithItsColours) {
  QtShell shell;
  Bitmap picture(3, 2, Bitmap::Format::BGR24);  // rows padded to 12 bytes
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) {
      // MutableRow gives the start of row y, so each pixel is found from that row pointer plus 3
      // bytes per pixel, which stays right whatever padding follows the row.
      uint8_t* pixel = picture.MutableRow(y) + 3 * x;
      pixel[0] = uint8_t(10 * x);   // blue
      pixel[1] = uint8_t(100 + y);  // green
      pixel[2] = 200;               // red
    }
  shell.CopyPicture(picture);
  const QImage copied = QGuiApplication::clipboard()->image();
  ASSERT_EQ(copied.size(), QSize(3, 2));
  // Pixel (2, 1) was written as blue 10 * 2 = 20, green 100 + 1 = 101 and red 200, so the
  // clipboard image must read back as RGB (200, 101, 20); a swapped channel order would give (20,
  // 101, 200).
  EXPECT_EQ(copied.pixelColor(2, 1), QColor(200, 101, 20));
}

// Stands in for the desktop's file manager on the session bus.
class FakeFileManager : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
 public:
  QStringList shown;
 public slots:
  // Published on the bus through ExportAllSlots under the file manager interface; it keeps the
  // URIs it was sent, ignores the second string, then calls WakeWaiters.
  void ShowItems(const QStringList& uris, const QString&) {
    shown = uris;
    WakeWaiters();
  }
};

// The test skips instead of failing when there is no session bus or a real file manager already
// owns the name, since it could not register the service then.
TEST(QtShellFileManager, AsksTheFileManagerOverTheSessionBusToShowTheFile) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) GTEST_SKIP() << "no session bus (run under dbus-run-session)";
  const QString service = "org.freedesktop.FileManager1";
  if (bus.interface()->isServiceRegistered(service)) GTEST_SKIP() << "a file manager runs here";
  FakeFileManager manager;
  ASSERT_TRUE(bus.registerService(service));
  ASSERT_TRUE(bus.registerObject("/org/freedesktop/FileManager1", &manager,
                                 QDBusConnection::ExportAllSlots));
  QtShell shell;
  // ShowInFileManager must send the path as one percent-encoded file URI; the slot runs from the
  // event loop, so the test waits up to 5000 ms for it.
  shell.ShowInFileManager("/videos/my clip.avi");
  EXPECT_TRUE(WaitUntil([&] { return !manager.shown.isEmpty(); }, 5000));
  EXPECT_EQ(manager.shown, QStringList{"file:///videos/my%20clip.avi"});
  // Both registrations are undone so the bus holds nothing of this test afterwards.
  bus.unregisterObject("/org/freedesktop/FileManager1");
  bus.unregisterService(service);
}

}  // namespace

#include "LoadShellTest.moc"
