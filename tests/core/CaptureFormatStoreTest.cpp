// The format kept per capture device: kept and read back per identity, other devices' and other
// lines left alone, and what is not a format read as none.
#include "core/devices/CaptureFormatStore.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "tests/support/NamedPipe.h"

namespace {

TEST(CaptureFormatStoreTest, KeepsEachDevicesFormat) {
  QTemporaryDir dir;
  const QString path = dir.filePath("Velmoran/CaptureFormats.conf");
  CaptureFormatStore store(path);
  EXPECT_EQ(store.Load("video:/dev/video0"), std::nullopt);  // no file yet

  const CaptureFormat mjpeg{"MJPG", 1280, 720, 15, 1};
  const CaptureFormat raw{"YUY2", 640, 480, 30000, 1001};
  ASSERT_TRUE(store.Save("video:/dev/video0", mjpeg));
  ASSERT_TRUE(store.Save("simulated:camera", raw));
  ASSERT_TRUE(store.Save("video:/dev/video0", raw));  // replaced, not added
  EXPECT_EQ(store.Load("video:/dev/video0"), raw);
  EXPECT_EQ(store.Load("simulated:camera"), raw);
  EXPECT_EQ(store.Load("video:/dev/video1"), std::nullopt);
  // A bracket in an identity does not break the file.
  ASSERT_TRUE(store.Save("odd]id[", mjpeg));
  EXPECT_EQ(store.Load("odd]id["), mjpeg);
  EXPECT_EQ(store.Load("video:/dev/video0"), raw);
}

TEST(CaptureFormatStoreTest, WhatIsNotAFormatIsNone) {
  QTemporaryDir dir;
  const QString path = dir.filePath("CaptureFormats.conf");
  const char* cases[] = {
      "[dev]\nPixelFormat=YUY2\nWidth=640\nHeight=480\n",                   // no rate
      "[dev]\nPixelFormat=YUY2\nWidth=wide\nHeight=480\nFrameRate=30/1\n",  // not a number
      "[dev]\nPixelFormat=YUY2\nWidth=640\nHeight=480\nFrameRate=30/0\n",   // no rate at all
      "[dev]\nPixelFormat=YUY2\nWidth=-640\nHeight=480\nFrameRate=30/1\n",  // negative size
      "[dev]\nPixelFormat=\nWidth=640\nHeight=480\nFrameRate=30/1\n",       // no pixel format
  };
  for (const char* text : cases) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
    file.close();
    EXPECT_EQ(CaptureFormatStore(path).Load("dev"), std::nullopt) << text;
  }
}

TEST(CaptureFormatStoreTest, ANamedPipeInTheFilesPlaceIsNeitherReadNorReplaced) {
  QTemporaryDir dir;
  const NamedPipe pipe(dir.filePath("CaptureFormats.conf"));
  ASSERT_TRUE(pipe.made());
  const CaptureFormatStore store(pipe.path());
  std::optional<CaptureFormat> kept = CaptureFormat{};
  bool saved = true;
  EXPECT_TRUE(pipe.finishesAlone([&] {
    kept = store.Load("dev");
    saved = store.Save("dev", CaptureFormat{"YUY2", 640, 480, 30, 1});
  }));
  EXPECT_EQ(kept, std::nullopt);
  EXPECT_FALSE(saved);
  EXPECT_TRUE(pipe.isStillAPipe());
}

}  // namespace
