/*
 * Draws a framed half-ellipse dial with a needle from its bottom centre toward the current value.
 * SetRange raises the maximum to at least the minimum and re-clamps the value through SetProgress,
 * which repaints only when the clamped value changes.
 */
#include "ui/widgets/NeedleGauge.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <numbers>

NeedleGauge::NeedleGauge(QWidget* parent) : QWidget(parent) {}

void NeedleGauge::SetRange(int minValue, int maxValue) {
  m_minValue = minValue;
  m_maxValue = std::max(minValue, maxValue);
  SetProgress(m_progress);
}

void NeedleGauge::SetProgress(int value) {
  const int clamped = std::clamp(value, m_minValue, m_maxValue);
  if (clamped == m_progress) return;
  m_progress = clamped;
  update();
}

void NeedleGauge::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  painter.setPen(palette().color(QPalette::Mid));
  painter.setBrush(palette().color(QPalette::Base));
  painter.drawRect(area);

  // The dial is the upper half of an ellipse standing on the bottom edge.
  const QPointF pivot(area.center().x(), area.bottom() - 1.0);
  const double radiusX = area.width() / 2.0 - 2.0;
  const double radiusY = area.height() - 3.0;
  painter.setPen(palette().color(QPalette::Dark));
  painter.setBrush(Qt::NoBrush);
  // Qt arc angles are in sixteenths of a degree, so 0 to 180*16 sweeps the upper half, starting
  // from the right end.
  painter.drawArc(QRectF(pivot.x() - radiusX, pivot.y() - radiusY, 2 * radiusX, 2 * radiusY), 0,
                  180 * 16);

  const int span = m_maxValue - m_minValue;
  // With range 0..100 and progress 25, fraction is 0.25 and angle 0.75π, so the needle leans up
  // and left; an empty span puts it at the far left.
  const double fraction = span > 0 ? double(m_progress - m_minValue) / span : 0.0;
  const double angle = std::numbers::pi * (1.0 - fraction);  // minimum at the left
  const QPointF tip(pivot.x() + radiusX * std::cos(angle), pivot.y() - radiusY * std::sin(angle));
  painter.setPen(QPen(palette().color(QPalette::WindowText), 1.5));
  painter.drawLine(pivot, tip);
}
