#include "ui/widgets/ElidedLabel.h"

#include <QPainter>
#include <QStyle>

void ElidedLabel::setText(const QString& text, qsizetype from, qsizetype length) {
  m_partFrom = std::clamp<qsizetype>(from, 0, text.size());
  m_partLength = std::clamp<qsizetype>(length, 0, text.size() - m_partFrom);
  m_partOf = text;
  QLabel::setText(text);
  update();
}

QString ElidedLabel::shownText() const {
  const QString whole = text();
  const QFontMetrics metrics = fontMetrics();
  const int room = contentsRect().width();
  if (metrics.horizontalAdvance(whole) <= room) return whole;
  // A text set through QLabel's own setText has no part of its own: all of it may be shortened.
  const bool ownPart = whole == m_partOf;
  const QString before = ownPart ? whole.left(m_partFrom) : QString();
  const QString part = ownPart ? whole.mid(m_partFrom, m_partLength) : whole;
  const QString after = ownPart ? whole.mid(m_partFrom + m_partLength) : QString();
  const int partRoom = room - metrics.horizontalAdvance(before) - metrics.horizontalAdvance(after);
  // Too little room for a readable piece of the part: the whole text is shortened instead.
  if (partRoom < metrics.horizontalAdvance(QStringLiteral("/…/")) * 3)
    return metrics.elidedText(whole, Qt::ElideMiddle, room);
  return before + metrics.elidedText(part, Qt::ElideMiddle, partRoom) + after;
}

void ElidedLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  style()->drawItemText(&painter, contentsRect(), int(alignment()), palette(), isEnabled(),
                        shownText(), foregroundRole());
}
