/*
 * Builds the interval panel: a value box with a unit list, an on/off switch, a beep check box, a
 * large count label and a single-shot timer. The panel keeps no interval of its own: it reports
 * user changes and the timer's end as signals. The caller reads Value, Unit and Beep, sets and
 * shows counts, and arms each countdown. ShowSettings loads saved values without emitting
 * anything.
 */
#include "ui/panels/intervallo.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <algorithm>

#include "core/text/restext.h"

namespace {

// The switch's two pictures: a lever at the left on grey (off), at the right on green (on).
QPixmap switchPicture(bool on) {
  // The track is 41 pixels from x 1.5, and the 19-pixel lever sits at x 1.5 or 23.5, so it meets
  // the left or the right end: 23.5 + 19 = 42.5.
  QPixmap picture(44, 22);
  picture.fill(Qt::transparent);
  QPainter p(&picture);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(64, 64, 64), 1));
  p.setBrush(on ? QColor(40, 170, 60) : QColor(170, 170, 170));
  p.drawRoundedRect(QRectF(1.5, 3.5, 41, 15), 7.5, 7.5);
  p.setBrush(QColor(245, 245, 245));
  p.drawEllipse(QRectF(on ? 23.5 : 1.5, 1.5, 19, 19));
  return picture;
}

}  // namespace

Tintervalloframe::Tintervalloframe(QFrame* place) : QWidget(place) {
  setObjectName("Tintervalloframe");
  setGeometry(0, 0, place->width(), place->height());
  // In front of the slider and the navigation bar it covers.
  place->setAutoFillBackground(true);
  setAutoFillBackground(true);

  gbIntervallo = new QGroupBox(this);
  gbIntervallo->setObjectName("gbIntervallo");
  gbIntervallo->setGeometry(0, 0, width(), height());

  RxSpinEdit7 = new QSpinBox(gbIntervallo);
  RxSpinEdit7->setObjectName("RxSpinEdit7");
  RxSpinEdit7->setGeometry(10, 26, 82, 24);
  // Zero would be an interval without length: refused like any value out of range.
  RxSpinEdit7->setRange(MinValue, MaxValue);
  // The range is set first, so the starting 10 is clamped to the new range rather than to the
  // default 0 to 99.
  RxSpinEdit7->setValue(10);

  cboxIntervallo = new QComboBox(gbIntervallo);
  cboxIntervallo->setObjectName("cboxIntervallo");
  cboxIntervallo->setGeometry(98, 26, 88, 24);

  RxSwitch1 = new QToolButton(gbIntervallo);
  RxSwitch1->setObjectName("RxSwitch1");
  RxSwitch1->setGeometry(194, 24, 50, 28);
  // A checkable button keeps its state, and the icon shows the Off or On picture to match.
  RxSwitch1->setCheckable(true);
  RxSwitch1->setAutoRaise(true);
  QIcon pictures;
  pictures.addPixmap(switchPicture(false), QIcon::Normal, QIcon::Off);
  pictures.addPixmap(switchPicture(true), QIcon::Normal, QIcon::On);
  RxSwitch1->setIcon(pictures);
  RxSwitch1->setIconSize(QSize(44, 22));

  cbBeep = new QCheckBox(gbIntervallo);
  cbBeep->setObjectName("cbBeep");
  cbBeep->setGeometry(252, 28, 64, 20);

  chronolab = new QLabel(gbIntervallo);
  chronolab->setObjectName("chronolab");
  chronolab->setGeometry(318, 12, 108, 50);
  chronolab->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  QFont big(restext::FontSansSerif);
  big.setPixelSize(32);
  big.setBold(true);
  chronolab->setFont(big);
  QPalette purple = chronolab->palette();
  purple.setColor(QPalette::WindowText, QColor(128, 0, 128));
  chronolab->setPalette(purple);
  chronolab->hide();

  chrono = new QTimer(this);
  chrono->setObjectName("chrono");
  // Each ArmCountdown starts one wait; the caller must arm the next one after countdownElapsed.
  chrono->setSingleShot(true);
  // A precise timer keeps millisecond accuracy instead of the coarse timer's slack of up to 5%.
  chrono->setTimerType(Qt::PreciseTimer);

  connect(RxSpinEdit7, &QSpinBox::valueChanged, this, &Tintervalloframe::valueChanged);
  connect(cboxIntervallo, &QComboBox::currentIndexChanged, this, [this](int index) {
    // Clearing the list gives index -1, which is not passed on.
    if (index >= 0) emit unitChanged(index);
  });
  connect(RxSwitch1, &QToolButton::clicked, this, &Tintervalloframe::switchClicked);
  // clicked fires only for the user's clicks, so SetSwitch and ShowSettings change the switch and
  // the box without emitting anything.
  connect(cbBeep, &QCheckBox::clicked, this, &Tintervalloframe::beepClicked);
  connect(chrono, &QTimer::timeout, this, &Tintervalloframe::countdownElapsed);
}

void Tintervalloframe::ApplyEnglishTexts() {
  gbIntervallo->setTitle(restext::IntervalloCaption);
  gbIntervallo->setToolTip(restext::ForDisplay(restext::IntervalloHint));
  RxSpinEdit7->setToolTip(restext::ForDisplay(restext::IntervalloValueHint));
  {
    const QSignalBlocker quiet(cboxIntervallo);  // filling the list changes no setting
    cboxIntervallo->clear();
    cboxIntervallo->addItems(restext::IntervalloUnits);
    // The shown unit is selected only when it matches an item; otherwise the first item, selected
    // by addItems, stays.
    cboxIntervallo->setCurrentText(restext::IntervalloUnitShown);
  }
  cboxIntervallo->setToolTip(restext::ForDisplay(restext::IntervalloUnitHint));
  RxSwitch1->setToolTip(restext::ForDisplay(restext::IntervalloSwitchHint));
  cbBeep->setText(restext::BeepCaption);
  cbBeep->setToolTip(restext::ForDisplay(restext::BeepHint));
  chronolab->setText(restext::ChronoLabInitial);
  chronolab->setToolTip(restext::ForDisplay(restext::ChronoLabHint));
}

void Tintervalloframe::ShowSettings(int value, int unit, bool beep) {
  // The blockers keep saved values from coming back as valueChanged and unitChanged, as if the
  // user had changed them.
  const QSignalBlocker quietValue(RxSpinEdit7);
  const QSignalBlocker quietUnit(cboxIntervallo);
  // A saved value outside the range is clamped to the nearest limit.
  RxSpinEdit7->setValue(std::clamp(value, MinValue, MaxValue));
  // A unit outside the list leaves the current unit as it is.
  if (unit >= 0 && unit < cboxIntervallo->count()) cboxIntervallo->setCurrentIndex(unit);
  cbBeep->setChecked(beep);
}

int Tintervalloframe::Value() const { return RxSpinEdit7->value(); }

// An empty list gives currentIndex -1, which is reported as unit 0.
int Tintervalloframe::Unit() const { return std::max(0, cboxIntervallo->currentIndex()); }

QString Tintervalloframe::UnitText(int unit) const { return cboxIntervallo->itemText(unit); }

bool Tintervalloframe::Beep() const { return cbBeep->isChecked(); }

bool Tintervalloframe::SwitchedOn() const { return RxSwitch1->isChecked(); }

void Tintervalloframe::SetSwitch(bool on) { RxSwitch1->setChecked(on); }

// Only the value and the unit are locked; the switch and the beep box stay usable.
void Tintervalloframe::LockSettings(bool locked) {
  RxSpinEdit7->setEnabled(!locked);
  cboxIntervallo->setEnabled(!locked);
}

void Tintervalloframe::SetCount(int64_t count) { chronolab->setText(QString::number(count)); }

// SetCount changes only the text; this also makes the label visible.
void Tintervalloframe::ShowCount(int64_t count) {
  SetCount(count);
  chronolab->show();
}

void Tintervalloframe::HideCount() { chronolab->hide(); }

void Tintervalloframe::ShowBeepBox(bool shown) { cbBeep->setVisible(shown); }

// start on a running timer restarts it, so a new countdown replaces any wait still pending.
void Tintervalloframe::ArmCountdown(int ms) { chrono->start(ms); }

void Tintervalloframe::StopCountdown() { chrono->stop(); }
