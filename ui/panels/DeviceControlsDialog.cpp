/*
 * Builds one editor for each device control of the requested kind (sound or picture). Each editor
 * is wired so that a user change goes straight to the device through SetControl, and a refusal is
 * only logged. Editors are named from the control id so editorOf can find them later.
 * restoreDefaults walks the copy of the controls kept here and moves each editor to its default,
 * which sends the value through those same connections.
 */
#include "ui/panels/DeviceControlsDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>
#include <algorithm>
#include <limits>

#include "ui/UiLog.h"

namespace {

// Qt widgets take int, so a 64-bit value is clamped into int range: 5000000000 becomes 2147483647.
int toInt(int64_t value) {
  return int(
      std::clamp<int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

QString editorName(uint32_t id) { return QStringLiteral("control%1").arg(id); }

}  // namespace

DeviceControlsDialog::DeviceControlsDialog(CaptureSettings& settings, bool audio, QWidget* parent)
    : QDialog(parent), m_settings(settings) {
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  layout->addLayout(form);
  for (const DeviceControl& control : settings.Controls()) {
    if (control.audio != audio) continue;
    m_controls << control;
    const uint32_t id = control.id;
    // Every editor's handler calls this. The name is captured by value so the log line can still
    // name the control after the loop moves on.
    const auto apply = [this, id, name = control.name](int64_t value) {
      if (!m_settings.SetControl(id, value)) qCInfo(lcUi) << "the device refused" << name << value;
    };
    QWidget* editor = nullptr;
    switch (control.kind) {
      // The slider and its value label share one row widget, so this case adds its own form row
      // and continues past the shared code after the switch. The slider, not the row, carries the
      // control's name, so editorOf finds the slider.
      case DeviceControl::Kind::Integer: {
        auto* row = new QWidget(this);
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        auto* slider = new QSlider(Qt::Horizontal, row);
        slider->setRange(toInt(control.minimum), toInt(control.maximum));
        slider->setSingleStep(toInt(control.step));
        // The page step is a tenth of the range, but at least one step: a range of 0 to 255 with
        // step 1 gives 25.
        slider->setPageStep(
            toInt(std::max<int64_t>(control.step, (control.maximum - control.minimum) / 10)));
        slider->setValue(toInt(control.value));
        slider->setMinimumWidth(200);
        auto* shown = new QLabel(QString::number(control.value), row);
        shown->setMinimumWidth(40);
        rowLayout->addWidget(slider);
        rowLayout->addWidget(shown);
        connect(slider, &QSlider::valueChanged, this, [apply, shown](int value) {
          shown->setNum(value);
          apply(value);
        });
        slider->setObjectName(editorName(id));
        row->setEnabled(control.enabled);
        form->addRow(control.name, row);
        continue;
      }
      case DeviceControl::Kind::Boolean: {
        auto* box = new QCheckBox(this);
        box->setChecked(control.value != 0);
        connect(box, &QCheckBox::toggled, this, [apply](bool on) { apply(on ? 1 : 0); });
        editor = box;
        break;
      }
      case DeviceControl::Kind::Menu: {
        auto* list = new QComboBox(this);
        for (const auto& [value, name] : control.items) list->addItem(name, qlonglong(value));
        // findData gives -1 when the current value is not a menu item, which leaves the list with
        // no selection.
        list->setCurrentIndex(list->findData(qlonglong(control.value)));
        connect(list, &QComboBox::currentIndexChanged, this, [apply, list](int index) {
          // Index -1, which means no selection, sends nothing.
          if (index >= 0) apply(list->itemData(index).toLongLong());
        });
        editor = list;
        break;
      }
      case DeviceControl::Kind::Button: {
        auto* button = new QPushButton(control.name, this);
        connect(button, &QPushButton::clicked, this, [apply] { apply(1); });
        editor = button;
        break;
      }
    }
    editor->setObjectName(editorName(id));
    editor->setEnabled(control.enabled);
    // A button's caption already names it, so its row gets no label.
    form->addRow(control.kind == DeviceControl::Kind::Button ? QString() : control.name, editor);
  }
  // The dialog shows this line when the device has no control of the requested kind.
  if (m_controls.isEmpty()) form->addRow(new QLabel(tr("The device has no controls."), this));
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  m_defaults = buttons->addButton(tr("Defaults"), QDialogButtonBox::ResetRole);
  connect(m_defaults, &QPushButton::clicked, this, &DeviceControlsDialog::restoreDefaults);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
}

// findChild searches all descendants, so it also reaches a slider inside its row widget.
QWidget* DeviceControlsDialog::editorOf(uint32_t id) const {
  return findChild<QWidget*>(editorName(id));
}

// Setting a widget to the value it already shows emits no change signal. In that case the value is
// sent to the device directly; otherwise the setter below emits, and the editor's connection sends
// it. A button, or a control without an editor, is left untouched.
void DeviceControlsDialog::setEditorValue(const DeviceControl& control, int64_t value) {
  QWidget* editor = editorOf(control.id);
  if (auto* slider = qobject_cast<QSlider*>(editor)) {
    // The comparison uses the clamped value, the same value the slider would take.
    if (slider->value() == toInt(value)) m_settings.SetControl(control.id, value);
    slider->setValue(toInt(value));
  } else if (auto* box = qobject_cast<QCheckBox*>(editor)) {
    if (box->isChecked() == (value != 0)) m_settings.SetControl(control.id, value);
    box->setChecked(value != 0);
  } else if (auto* list = qobject_cast<QComboBox*>(editor)) {
    // A default that is no menu item gives -1. That clears the selection, and the handler sends
    // nothing, unless the list already had no selection; in that case the value was sent directly
    // just above.
    const int index = list->findData(qlonglong(value));
    if (list->currentIndex() == index) m_settings.SetControl(control.id, value);
    list->setCurrentIndex(index);
  }
}

// The defaults come from the controls copied when the dialog was built.
void DeviceControlsDialog::restoreDefaults() {
  // Each editor moves, and its change goes to the device; one already there is sent again, in
  // case the device was changed elsewhere.
  // A control the device takes no value for now is left as it is.
  for (const DeviceControl& control : m_controls)
    if (control.kind != DeviceControl::Kind::Button && control.enabled)
      setEditorValue(control, control.defaultValue);
}
