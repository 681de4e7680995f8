// The intervalometer panel: interval value and unit, the on/off switch, the beep box and the
// large count of pictures or seconds left. It sits at the bottom of the video panel, hidden until
// shown; the window runs the intervalometer, shows its state through the functions below and
// listens to the panel's signals. No other file touches the panel's controls.
#pragma once

#include <QString>
#include <QWidget>
#include <cstdint>

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QSpinBox;
class QTimer;
class QToolButton;

class Tintervalloframe : public QWidget {
  Q_OBJECT
 public:
  // Fills `place` (the panel's place in the video panel).
  explicit Tintervalloframe(QFrame* place);

  // Captions, hints, the unit list and the count label's first text.
  void ApplyEnglishTexts();

  // Shows the interval and the beep choice without signalling a change; the value is kept
  // within its range, an unknown unit leaves the list as it is.
  void ShowSettings(int value, int unit, bool beep);
  int Value() const;
  int Unit() const;  // the unit list's index
  QString UnitText(int unit) const;
  bool Beep() const;

  // The switch: on while a run goes.
  bool SwitchedOn() const;
  void SetSwitch(bool on);
  // While a run goes the interval cannot be changed.
  void LockSettings(bool locked);
  // The large count: pictures or seconds left. SetCount changes the number whether it is shown
  // or not; ShowCount also shows it.
  void SetCount(int64_t count);
  void ShowCount(int64_t count);
  void HideCount();
  // Beeps are for live runs only.
  void ShowBeepBox(bool shown);

  // The countdown of a capture run: one single-shot tick at a time (countdownElapsed).
  void ArmCountdown(int ms);
  void StopCountdown();

  static constexpr int MinValue = 1;
  static constexpr int MaxValue = 999999;

 signals:
  void valueChanged(int value);
  void unitChanged(int unit);
  void switchClicked();
  void beepClicked(bool checked);
  void countdownElapsed();

 private:
  QGroupBox* gbIntervallo = nullptr;
  QSpinBox* RxSpinEdit7 = nullptr;
  QComboBox* cboxIntervallo = nullptr;
  QToolButton* RxSwitch1 = nullptr;  // on/off; a click flips it, then switchClicked
  QCheckBox* cbBeep = nullptr;
  QLabel* chronolab = nullptr;
  QTimer* chrono = nullptr;
};
