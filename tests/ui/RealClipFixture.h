// The window over the real graph module with a generated clip loaded as the open command loads
// it, and the pictures it saves read back.
#pragma once

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QImage>
#include <cstring>

#include "media/graph.h"
#include "tests/support/TestMedia.h"
#include "tests/ui/PicturesFixture.h"

namespace pictures {

class RealClipTest : public PicturesTest {
 protected:
  TGrabForm& loadClip(const char* name) {
    const QString clip = TestMedia(name);
    EXPECT_TRUE(QFileInfo::exists(clip))
        << clip.toStdString() << " is missing: build the test-media target first";
    TGrabForm& window = makeForm();
    window.SetGraphModule(&m_real);
    window.LoadVideoFile(clip);
    EXPECT_TRUE(SourceReady.load());
    return window;
  }

  // A saved picture, decoded.
  static Bitmap savedPicture(const QString& file) {
    const QImage rgb = QImage(file).convertToFormat(QImage::Format_BGR888);
    Bitmap decoded(rgb.width(), rgb.height(), Bitmap::Format::BGR24);
    for (int y = 0; y < rgb.height(); ++y)
      std::memcpy(decoded.MutableRow(y), rgb.constScanLine(y), size_t(rgb.width()) * 3);
    return decoded;
  }

  Tdm m_real;
};

}  // namespace pictures
