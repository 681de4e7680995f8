#include "ui/widgets/VideoWidget.h"

#include <QImage>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPainter>

VideoWidget::VideoWidget(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAutoFillBackground(false);
}

void VideoWidget::ShowFrame(const Bitmap& frame) {
  {
    std::lock_guard lock(m_lock);
    m_frame = frame;              // shares the pixels: no copy on the streaming thread
    if (m_updatePending) return;  // one repaint request in flight is enough
    m_updatePending = true;
  }
  QMetaObject::invokeMethod(
      this, [this] { update(); }, Qt::QueuedConnection);
}

void VideoWidget::SetVideoVisible(bool visible) {
  QMetaObject::invokeMethod(
      this,
      [this, visible] {
        if (!visible) {
          std::lock_guard lock(m_lock);
          m_frame = Bitmap();
        }
        update();
      },
      Qt::QueuedConnection);
}

Bitmap VideoWidget::CurrentFrame() const {
  std::lock_guard lock(m_lock);
  return m_frame;
}

void VideoWidget::SetPictureAspect(const QSize& aspect) {
  if (aspect == m_aspect) return;
  m_aspect = aspect;
  update();
}

QRect VideoWidget::PictureRect() const {
  if (!isWindow() || m_aspect.isEmpty()) return rect();
  const QSize shown = m_aspect.scaled(size(), Qt::KeepAspectRatio);
  return QRect(QPoint((width() - shown.width()) / 2, (height() - shown.height()) / 2), shown);
}

void VideoWidget::paintEvent(QPaintEvent*) {
  Bitmap frame;
  {
    std::lock_guard lock(m_lock);
    frame = m_frame;
    m_updatePending = false;
  }
  QPainter painter(this);
  if (frame.IsEmpty()) {
    painter.fillRect(rect(), Qt::black);
    return;
  }
  const QImage::Format format =
      frame.PixelFormat() == Bitmap::Format::BGR24 ? QImage::Format_BGR888 : QImage::Format_RGB32;
  const QImage image(frame.Row(0), frame.Width(), frame.Height(), frame.Stride(), format);
  // Stretched to the picture's place: in the window the surface's own size carries the chosen
  // aspect; in full screen the bars around it are black.
  const QRect picture = PictureRect();
  if (picture != rect()) painter.fillRect(rect(), Qt::black);
  painter.drawImage(picture, image);
}

void VideoWidget::mousePressEvent(QMouseEvent* event) {
  event->accept();
  emit mousePressed(event->button(), event->modifiers());
}
