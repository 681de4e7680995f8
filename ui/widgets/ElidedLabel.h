// A one-line label that shortens its text in the middle when it does not fit, keeping text() whole.
// One part of the text may be named as the one to shorten (a long image path), so that what is
// before and after it (the disc kind, its label, its track count) stays readable.
#pragma once

#include <QLabel>

class ElidedLabel : public QLabel {
 public:
  explicit ElidedLabel(QWidget* parent = nullptr) : QLabel(parent) {}

  // The text, of which `length` characters from `from` are shortened first.
  void setText(const QString& text, qsizetype from, qsizetype length);
  void setText(const QString& text) { setText(text, 0, text.size()); }

  // The text as it is painted at the label's present width.
  QString shownText() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString m_partOf;  // the text the part was given with
  qsizetype m_partFrom = 0;
  qsizetype m_partLength = 0;
};
