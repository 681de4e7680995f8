/*
 * Builds the four-tab settings panel and a radio-group helper, and keeps the controls and the
 * global Prefs in step. The constructor lays out each tab at fixed positions and then connects
 * every control, so that a user change writes its Prefs field at once and, where the window must
 * react, emits one of the panel's signals. ShowPreferences works the other way: it sets each
 * control from a TPrefs with its signals blocked, then redoes by hand the label and visibility
 * updates those signals would have made. ReadPreferences copies the controls back into a TPrefs.
 * The build steps leave tab texts, captions and radio items empty, so ApplyEnglishTexts must run
 * before the panel shows any text.
 */
#include "ui/panels/optionsunit.h"

#include <QAbstractItemView>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QStyle>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <climits>

#include "core/formats/PngFile.h"
#include "core/settings/PSFunctions.h"
#include "core/settings/Preferences.h"
#include "core/settings/PrefsStore.h"
#include "core/settings/naming.h"
#include "core/text/restext.h"
#include "ui/widgets/ClickFilter.h"

namespace {

// Fixed outer size of the panel; the tab widget and the close label below are placed inside it by
// absolute coordinates.
constexpr int PanelWidth = 242;
constexpr int PanelHeight = 412;
// Radio items start 18 px below the group's top edge; each single-line item takes 20 px, and a
// taller wrapped item pushes the following ones further down.
constexpr int RadioItemTop = 18;
constexpr int RadioItemStep = 20;

// Creates a child control of `parent`, names it and places it at `place`; the parent owns it, so
// no caller deletes it.
template <typename T>
T* make(QWidget* parent, const char* name, const QRect& place) {
  auto* widget = new T(parent);
  widget->setObjectName(name);
  widget->setGeometry(place);
  return widget;
}

// The hint passes through restext::ForDisplay before it becomes the tooltip.
void setHint(QWidget* control, const QString& hint) {
  control->setToolTip(restext::ForDisplay(hint));
}

// Replaces every "%s" in the text with restext::ProductName; text without "%s" comes back
// unchanged.
QString withProductName(QString text) {
  return text.replace(QLatin1String("%s"), restext::ProductName);
}

// The caption of a check box or radio item broken into lines at blanks, so that it stays inside
// `width` pixels (the indicator included) in the control's font.
QString fittedCaption(const QAbstractButton* button, const QString& text, int width) {
  const QFontMetrics metrics(button->font());
  const QStyle* style = button->style();
  // Room left for the text after the indicator, the label spacing and 4 px of margin. With width
  // 222, indicator 13 and spacing 4, room is 201 px.
  const int room = width - style->pixelMetric(QStyle::PM_IndicatorWidth) -
                   style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing) - 4;
  // Text that already fits, or a control too narrow to hold any text, keeps the caption as it is,
  // with no breaks.
  if (room <= 0 || metrics.horizontalAdvance(text) <= room) return text;
  QStringList lines;
  QString line;
  for (const QString& word : text.split(u' ')) {
    const QString longer = line.isEmpty() ? word : line + u' ' + word;
    // Greedy wrap: a word goes onto a new line only when the current line is not empty, so a
    // single word wider than the room stays whole on its own line.
    if (!line.isEmpty() && metrics.horizontalAdvance(longer) > room) {
      lines << line;
      line = word;
    } else {
      line = longer;
    }
  }
  // The last line is still pending when the loop ends and must be added here.
  lines << line;
  return lines.join(u'\n');
}

// The caption, in as many lines as it needs; the control grows downwards to hold them.
void setCaption(QAbstractButton* button, const QString& text) {
  button->setText(fittedCaption(button, text, button->width()));
  const int lines = int(button->text().count(u'\n')) + 1;
  // Height for the wrapped caption: one 18 px line plus one line spacing per extra line. Three
  // lines at a spacing of 15 give 18 + 2*15 = 48 px.
  const int height = 18 + (lines - 1) * button->fontMetrics().lineSpacing();
  // The control only grows: a caption that needs fewer lines than the current height leaves the
  // height as it is.
  if (button->height() < height) button->resize(button->width(), height);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
TRadioGroup::TRadioGroup(QWidget* parent) : QGroupBox(parent), m_buttons(new QButtonGroup(this)) {
  // Exclusive, so checking one item unchecks the one before, which makes idToggled fire twice per
  // change.
  m_buttons->setExclusive(true);
  connect(m_buttons, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
    // Only the newly checked item emits Click, so a change gives one Click carrying the new id;
    // the toggle to unchecked is dropped.
    if (checked) emit Click(id);
  });
}

void TRadioGroup::SetItems(const QStringList& items) {
  // Old items are taken out of the group before deletion, so ids 0..n-1 belong only to the new
  // items.
  for (QAbstractButton* old : m_buttons->buttons()) {
    m_buttons->removeButton(old);
    delete old;
  }
  int top = RadioItemTop;
  for (int i = 0; i < items.size(); ++i) {
    auto* item = new QRadioButton(this);
    // Each item is named after the group plus its index, e.g. "rgPrefs2" for the third item.
    item->setObjectName(objectName() + QString::number(i));
    // The caption as given is kept in a property because the shown text may hold line breaks added
    // by setCaption; Items() reads this property.
    item->setProperty("itemText", items[i]);
    item->setGeometry(8, top, width() - 12, 18);
    setCaption(item, items[i]);
    // The next item moves down by 20 px plus whatever the wrapped item grew beyond 18 px. A 48 px
    // item moves the next one down 50 px.
    top += RadioItemStep + item->height() - 18;
    item->setToolTip(toolTip());
    item->show();
    // The button id equals the list index, so ItemIndex, SetItemIndex and Click all use the
    // caller's item indices.
    m_buttons->addButton(item, i);
  }
}

QStringList TRadioGroup::Items() const {
  QStringList items;
  for (QAbstractButton* button : m_buttons->buttons())
    items << button->property("itemText").toString();
  return items;
}

QRadioButton* TRadioGroup::Item(int index) const {
  // Null when no item has this id, e.g. before SetItems or for an index past the end.
  return qobject_cast<QRadioButton*>(m_buttons->button(index));
}

// checkedId gives -1 when no item is checked, which includes a group with no items.
int TRadioGroup::ItemIndex() const { return m_buttons->checkedId(); }

void TRadioGroup::SetItemIndex(int index) {
  // A null button (index -1 or out of range) falls through to clearing the selection.
  if (QAbstractButton* item = m_buttons->button(index)) {
    item->setChecked(true);
    return;
  }
  // None selected: an exclusive group cannot uncheck its last item by itself.
  if (QAbstractButton* checked = m_buttons->checkedButton()) {
    // Exclusivity is turned off only while the checked item is cleared; unchecking gives a toggle
    // to unchecked, which emits no Click.
    m_buttons->setExclusive(false);
    checked->setChecked(false);
    m_buttons->setExclusive(true);
  }
}

// ---------------------------------------------------------------------------------------------
TOptionsFrame::TOptionsFrame(QWidget* parent) : QFrame(parent) {
  setObjectName("TOptionsFrame");
  setFrameStyle(QFrame::Panel | QFrame::Raised);
  setAutoFillBackground(true);
  resize(PanelWidth, PanelHeight);

  // The tabs are added in build order (shortcuts, preferences, advanced, pictures);
  // ApplyEnglishTexts labels them by that index.
  PageControl1 = make<QTabWidget>(this, "PageControl1", QRect(2, 4, 238, 378));
  PageControl1->setUsesScrollButtons(true);
  PageControl1->setElideMode(Qt::ElideNone);
  // Four tabs side by side in the narrow panel.
  PageControl1->setStyleSheet(QStringLiteral("QTabBar::tab { padding: 3px 3px; font-size: 7pt; }"));
  buildShortcutsTab();
  buildPreferencesTab();
  buildAdvancedTab();
  buildPicturesTab();
  // The panel opens on the advanced tab.
  PageControl1->setCurrentWidget(TabAdvanced);

  // The underlined, centred label under the tabs acts as the close button; connectControls makes a
  // click on it emit closeClicked.
  labFermerF6 = make<QLabel>(this, "labFermerF6", QRect(8, 388, 226, 16));
  labFermerF6->setCursor(Qt::PointingHandCursor);
  labFermerF6->setAlignment(Qt::AlignCenter);
  QFont underlined = labFermerF6->font();
  underlined.setUnderline(true);
  labFermerF6->setFont(underlined);

  // Runs after all four tabs are built, because it connects to the controls those steps create.
  connectControls();
}

void TOptionsFrame::buildShortcutsTab() {
  TabShortcuts = new QWidget;
  TabShortcuts->setObjectName("TabShortcuts");
  PageControl1->addTab(TabShortcuts, QString());
  // A read-only table that fills with rows only through ShowShortcuts.
  ValueListEditor1 = make<QTableWidget>(TabShortcuts, "ValueListEditor1", QRect(2, 4, 226, 310));
  ValueListEditor1->setColumnCount(2);
  ValueListEditor1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  ValueListEditor1->setSelectionBehavior(QAbstractItemView::SelectRows);
  ValueListEditor1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // Nothing to scroll sideways: the keys column is as wide as its longest key, the descriptions
  // take the rest and wrap, and each row is as tall as its text.
  ValueListEditor1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  ValueListEditor1->setWordWrap(true);
  ValueListEditor1->verticalHeader()->hide();
  ValueListEditor1->verticalHeader()->setMinimumSectionSize(18);
  ValueListEditor1->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  // Its caption and hint are set only in ApplyEnglishTexts.
  cbSortShortcut = make<QCheckBox>(TabShortcuts, "cbSortShortcut", QRect(6, 320, 216, 18));
}

void TOptionsFrame::buildPreferencesTab() {
  TabPreferences = new QWidget;
  TabPreferences->setObjectName("TabPreferences");
  PageControl1->addTab(TabPreferences, QString());
  cbPrefsQuittant = make<QCheckBox>(TabPreferences, "cbPrefsQuittant", QRect(6, 10, 222, 18));
  sbSavePrefs = make<QToolButton>(TabPreferences, "sbSavePrefs", QRect(8, 40, 24, 24));
  sbSavePrefs->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
  LabelSauverNow = make<QLabel>(TabPreferences, "LabelSauverNow", QRect(38, 44, 184, 16));
  sbDeletePrefs = make<QToolButton>(TabPreferences, "sbDeletePrefs", QRect(8, 72, 24, 24));
  sbDeletePrefs->setIcon(style()->standardIcon(QStyle::SP_TrashIcon));
  LabelEffacerPrefs = make<QLabel>(TabPreferences, "LabelEffacerPrefs", QRect(38, 76, 184, 16));
  // The items of the store group come from ApplyEnglishTexts; an item's index is the store kind
  // minus one.
  rgPrefs = make<TRadioGroup>(TabPreferences, "rgPrefs", QRect(4, 108, 224, 100));
  cbImagetteGauche = make<QCheckBox>(TabPreferences, "cbImagetteGauche", QRect(8, 218, 214, 18));
  cbImagetteGauche->setChecked(true);  // Prefs.PictureAtLeft's default
}

void TOptionsFrame::buildAdvancedTab() {
  TabAdvanced = new QWidget;
  TabAdvanced->setObjectName("TabAdvanced");
  PageControl1->addTab(TabAdvanced, QString());
  // A label in a sunken frame, used as a read-only italic note above the advanced settings.
  Memo4 = make<QLabel>(TabAdvanced, "Memo4", QRect(4, 4, 224, 86));
  Memo4->setWordWrap(true);
  Memo4->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  Memo4->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  QFont italic = Memo4->font();
  italic.setItalic(true);
  Memo4->setFont(italic);

  cbConfirm = make<QCheckBox>(TabAdvanced, "cbConfirm", QRect(6, 96, 222, 18));
  cbConfirm->setChecked(true);
  cbUtiliserNomVideo = make<QCheckBox>(TabAdvanced, "cbUtiliserNomVideo", QRect(6, 120, 222, 18));
  cbUtiliserNomVideo->setChecked(true);
  // Indented under the video-name box and two lines tall; updateNamingVisibility shows it only
  // while that box is checked.
  cbLimiterLongueur = make<QCheckBox>(TabAdvanced, "cbLimiterLongueur", QRect(18, 144, 210, 32));
  cbLimiterLongueur->setChecked(true);
  labelMax = make<QLabel>(TabAdvanced, "labelMax", QRect(36, 182, 110, 18));
  RacineLengthEdit = make<QSpinBox>(TabAdvanced, "RacineLengthEdit", QRect(148, 180, 64, 22));
  // A length below 0 means nothing more than 0 does (the empty root).
  RacineLengthEdit->setRange(0, INT_MAX);
  // Default length of the root before ShowPreferences sets the stored one.
  RacineLengthEdit->setValue(8);

  Label6 = make<QLabel>(TabAdvanced, "Label6", QRect(6, 212, 222, 16));
  deDossierSave = make<QLineEdit>(TabAdvanced, "deDossierSave", QRect(6, 230, 196, 22));
  deDossierSaveButton =
      make<QToolButton>(TabAdvanced, "deDossierSaveButton", QRect(204, 230, 24, 22));
  deDossierSaveButton->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));

  // Its caption and hint come from ApplyEnglishTexts; a click only emits secretClicked.
  BitBtn2 = make<QPushButton>(TabAdvanced, "BitBtn2", QRect(6, 270, 96, 26));
}

void TOptionsFrame::buildPicturesTab() {
  TabPictures = new QWidget;
  TabPictures->setObjectName("TabPictures");
  PageControl1->addTab(TabPictures, QString());

  // Item indices of this group are cast to ImageExtensionChoice in connectControls and
  // ReadPreferences, so the item order must match that enum from ExtensionBmp to ExtensionPng.
  rgImageExtension = make<TRadioGroup>(TabPictures, "rgImageExtension", QRect(4, 4, 92, 84));
  // The JPEG quality group and the PNG compression group share one place; showFormatGroups keeps
  // at most one visible.
  GroupBox2 = make<QGroupBox>(TabPictures, "GroupBox2", QRect(100, 4, 124, 64));
  TrackBar1 = make<QSlider>(GroupBox2, "TrackBar1", QRect(6, 24, 84, 24));
  TrackBar1->setOrientation(Qt::Horizontal);
  // Quality from 1 to 100; Label1 shows the slider's position once it moves.
  TrackBar1->setRange(1, 100);
  TrackBar1->setValue(50);
  TrackBar1->setPageStep(10);
  Label1 = make<QLabel>(GroupBox2, "Label1", QRect(94, 26, 26, 18));
  GroupBox2->hide();  // shown for JPEG only
  gbPngCompression = make<QGroupBox>(TabPictures, "gbPngCompression", QRect(100, 4, 124, 64));
  PngCompressionBar = make<QSlider>(gbPngCompression, "PngCompressionBar", QRect(6, 24, 84, 24));
  PngCompressionBar->setOrientation(Qt::Horizontal);
  // The PNG bar takes its range and default from MinPngCompression, MaxPngCompression and
  // DefaultPngCompression and moves one level per page step.
  PngCompressionBar->setRange(MinPngCompression, MaxPngCompression);
  PngCompressionBar->setValue(DefaultPngCompression);
  PngCompressionBar->setPageStep(1);
  labPngCompression = make<QLabel>(gbPngCompression, "labPngCompression", QRect(94, 26, 26, 18));
  gbPngCompression->hide();  // shown for PNG only

  cbWriteOrigin = make<QCheckBox>(TabPictures, "cbWriteOrigin", QRect(6, 92, 218, 18));
  cbWriteOrigin->setChecked(true);  // Prefs.WriteOrigin's default

  // Item indices are cast to ImageRatioChoice between RatioNative and RatioForced16x9, so the item
  // order must follow that enum.
  rgImageRatio = make<TRadioGroup>(TabPictures, "rgImageRatio", QRect(4, 130, 220, 80));

  gbImageName = make<QGroupBox>(TabPictures, "gbImageName", QRect(4, 212, 220, 136));
  Label3 = make<QLabel>(gbImageName, "Label3", QRect(8, 24, 40, 18));
  NomRacineEdit = make<QLineEdit>(gbImageName, "NomRacineEdit", QRect(50, 22, 160, 22));
  NomRacineEdit->setText(QStringLiteral("Pictorel"));  // Prefs.Root's default
  rbNumero = make<QRadioButton>(gbImageName, "rbNumero", QRect(8, 54, 100, 18));
  numEdit = make<QLineEdit>(gbImageName, "numEdit", QRect(110, 52, 100, 22));
  LabDigits = make<QLabel>(gbImageName, "LabDigits", QRect(24, 82, 110, 18));
  DigitsEdit = make<QSpinBox>(gbImageName, "DigitsEdit", QRect(140, 80, 70, 22));
  // Digit count from 0 to MaxDigits; ShowNumber and numEditChange set it to the number's length,
  // clamped to this range.
  DigitsEdit->setRange(0, MaxDigits);
  DigitsEdit->setValue(4);
  // rbNumero, rbTimecode and rbDatecode share gbImageName as parent, so they are mutually
  // exclusive as auto-exclusive radio buttons.
  rbTimecode = make<QRadioButton>(gbImageName, "rbTimecode", QRect(8, 110, 200, 18));
  rbDatecode = make<QRadioButton>(gbImageName, "rbDatecode", QRect(8, 128, 200, 18));
  rbDatecode->hide();          // never offered
  rbNumero->setChecked(true);  // numbered names by default
}

void TOptionsFrame::ApplyEnglishTexts() {
  // Labels only as many tabs as both lists hold; a shorter text list leaves the last tabs blank.
  for (int i = 0; i < PageControl1->count() && i < restext::OptionsTabs.size(); ++i)
    PageControl1->setTabText(i, restext::OptionsTabs[i]);

  setCaption(cbSortShortcut, restext::SortShortcutCaption);
  setHint(cbSortShortcut, restext::SortShortcutHint);

  setCaption(cbPrefsQuittant, restext::PrefsQuittantCaption);
  setHint(cbPrefsQuittant, restext::PrefsQuittantHint);
  LabelSauverNow->setText(restext::SauverNowCaption);
  // The save button and its label get the same hint, so hovering either explains the action.
  for (QWidget* w : {static_cast<QWidget*>(sbSavePrefs), static_cast<QWidget*>(LabelSauverNow)})
    setHint(w, withProductName(restext::SauverNowHint));
  LabelEffacerPrefs->setText(restext::EffacerPrefsCaption);
  for (QWidget* w :
       {static_cast<QWidget*>(sbDeletePrefs), static_cast<QWidget*>(LabelEffacerPrefs)})
    setHint(w, restext::EffacerPrefsHint);
  rgPrefs->setTitle(restext::PrefsStoreCaption);
  setHint(rgPrefs, restext::PrefsStoreHint);
  {
    // SetItems drops the selection, so the current index is noted first and restored with signals
    // blocked, so relabelling is not seen as a choice.
    const int selected = rgPrefs->ItemIndex();
    const QSignalBlocker quiet(rgPrefs);
    rgPrefs->SetItems(restext::PrefsStoreItems);
    // A group with nothing selected stays with nothing selected, unlike the two picture groups
    // below.
    rgPrefs->SetItemIndex(selected);
  }
  cbImagetteGauche->setText(restext::ImagetteGaucheCaption);

  Memo4->setText(restext::AdvancedNote);
  setCaption(cbConfirm, restext::ConfirmCaption);
  setHint(cbConfirm, restext::ConfirmHint);
  setCaption(cbUtiliserNomVideo, restext::UtiliserNomVideoCaption);
  setHint(cbUtiliserNomVideo, restext::UtiliserNomVideoHint);
  setCaption(cbLimiterLongueur, restext::LimiterLongueurCaption);
  setHint(cbLimiterLongueur, restext::LimiterLongueurHint);
  labelMax->setText(restext::MaxLengthCaption);
  Label6->setText(restext::DossierSaveCaption);
  setHint(deDossierSave, restext::DossierSaveHint);
  setHint(deDossierSaveButton, restext::DossierSaveHint);
  BitBtn2->setText(restext::SecretCaption);
  setHint(BitBtn2, restext::SecretHint);

  rgImageExtension->setTitle(restext::ImageExtensionCaption);
  setHint(rgImageExtension, restext::ImageExtensionHint);
  {
    const int selected = rgImageExtension->ItemIndex();
    const QSignalBlocker quiet(rgImageExtension);
    rgImageExtension->SetItems(restext::ImageExtensionItems);
    // Unlike rgPrefs, no selection becomes the first item: the first time the texts are applied,
    // the format group ends with item 0 checked and emits no Click.
    rgImageExtension->SetItemIndex(selected < 0 ? 0 : selected);
  }
  GroupBox2->setTitle(restext::JpegQualityCaption);
  setHint(GroupBox2, restext::JpegQualityHint);
  setHint(TrackBar1, restext::TrackBarHint);
  Label1->setText(restext::JpegQualityShown);
  gbPngCompression->setTitle(restext::PngCompressionCaption);
  setHint(gbPngCompression, restext::PngCompressionHint);
  setHint(PngCompressionBar, restext::PngTrackBarHint);
  // The PNG label shows the bar's current level; the JPEG label above gets
  // restext::JpegQualityShown until the slider moves or ShowPreferences runs.
  labPngCompression->setText(QString::number(PngCompressionBar->value()));
  setCaption(cbWriteOrigin, restext::WriteOriginCaption);
  setHint(cbWriteOrigin, restext::WriteOriginHint);
  rgImageRatio->setTitle(restext::ImageRatioCaption);
  setHint(rgImageRatio, restext::ImageRatioHint);
  {
    const int selected = rgImageRatio->ItemIndex();
    const QSignalBlocker quiet(rgImageRatio);
    rgImageRatio->SetItems(restext::ImageRatioItems);
    rgImageRatio->SetItemIndex(selected < 0 ? 0 : selected);
  }
  gbImageName->setTitle(restext::ImageNameCaption);
  Label3->setText(restext::RootCaption);
  setHint(NomRacineEdit, restext::RootHint);
  rbNumero->setText(restext::NumeroCaption);
  setHint(rbNumero, restext::NumeroHint);
  {
    // Blocked so that filling in the shown number neither emits numberChanged nor resizes
    // DigitsEdit through numEditChange.
    const QSignalBlocker quiet(numEdit);
    numEdit->setText(restext::NumberShown);
  }
  LabDigits->setText(restext::DigitsCaption);
  rbTimecode->setText(restext::TimecodeCaption);
  setHint(rbTimecode, restext::TimecodeHint);
  rbDatecode->setText(restext::DatecodeCaption);

  labFermerF6->setText(restext::CloseOptionsCaption);
}

void TOptionsFrame::connectControls() {
  // The check mark is inverted: checked means the shortcuts are not sorted by name.
  connect(cbSortShortcut, &QCheckBox::toggled, this, [this](bool checked) {
    Prefs.SortShortcutsByName = !checked;
    emit sortShortcutsChanged();
  });

  // Settings with no further effect in the panel are only written to Prefs here.
  connect(cbPrefsQuittant, &QCheckBox::toggled, this,
          [](bool checked) { Prefs.SaveOnQuit = checked; });
  connect(sbSavePrefs, &QToolButton::clicked, this, &TOptionsFrame::savePrefsClicked);
  connect(sbDeletePrefs, &QToolButton::clicked, this, &TOptionsFrame::deletePrefsClicked);
  connect(rgPrefs, &TRadioGroup::Click, this, &TOptionsFrame::prefsStoreChosen);
  connect(cbImagetteGauche, &QCheckBox::toggled, this, &TOptionsFrame::imagetteGaucheClicked);

  connect(cbConfirm, &QCheckBox::toggled, this,
          [](bool checked) { Prefs.ConfirmOverwrite = checked; });
  // The two naming boxes change which length controls are visible and how the root is built, so
  // both recompute visibility and emit rootRuleChanged.
  connect(cbUtiliserNomVideo, &QCheckBox::toggled, this, [this](bool checked) {
    Prefs.UseVideoName = checked;
    updateNamingVisibility();
    emit rootRuleChanged();
  });
  connect(cbLimiterLongueur, &QCheckBox::toggled, this, [this](bool checked) {
    Prefs.LimitLength = checked;
    updateNamingVisibility();
    emit rootRuleChanged();
  });
  connect(RacineLengthEdit, &QSpinBox::valueChanged, this, [this](int value) {
    Prefs.RootLength = value;
    emit rootRuleChanged();
  });
  connect(deDossierSaveButton, &QToolButton::clicked, this, &TOptionsFrame::browseFolderClicked);
  connect(BitBtn2, &QPushButton::clicked, this, &TOptionsFrame::secretClicked);

  connect(rgImageExtension, &TRadioGroup::Click, this, [this](int index) {
    // The index is clamped into the enum's range, so an extra item still maps to ExtensionPng; the
    // quality or compression group is switched before the window hears of the change.
    Prefs.ImageExtension =
        ImageExtensionChoice(std::clamp(index, int(ExtensionBmp), int(ExtensionPng)));
    showFormatGroups(Prefs.ImageExtension);
    emit imageExtensionChanged();
  });
  // The label beside each slider follows its value, and Prefs gets the value on every step of a
  // drag.
  connect(TrackBar1, &QSlider::valueChanged, this, [this](int position) {
    Label1->setText(QString::number(position));
    Prefs.JpegQuality = position;
  });
  connect(PngCompressionBar, &QSlider::valueChanged, this, [this](int level) {
    labPngCompression->setText(QString::number(level));
    Prefs.PngCompression = level;
  });
  connect(cbWriteOrigin, &QCheckBox::toggled, this,
          [](bool checked) { Prefs.WriteOrigin = checked; });
  connect(rgImageRatio, &TRadioGroup::Click, this, [this](int index) {
    Prefs.ImageRatio = ImageRatioChoice(std::clamp(index, int(RatioNative), int(RatioForced16x9)));
    emit imageRatioChanged();
  });
  connect(NomRacineEdit, &QLineEdit::textChanged, this, [this](const QString& text) {
    Prefs.Root = text;
    emit rootTextChanged();
  });
  // Each radio item emits only when it becomes checked; the matching uncheck of the other item is
  // ignored, so one choice gives one signal.
  connect(rbNumero, &QRadioButton::toggled, this, [this](bool checked) {
    if (checked) emit numeroChosen();
  });
  connect(rbTimecode, &QRadioButton::toggled, this, [this](bool checked) {
    if (checked) emit timecodeChosen();
  });
  // numEdit and DigitsEdit feed each other through numEditChange and DigitsEditChange.
  connect(numEdit, &QLineEdit::textChanged, this, &TOptionsFrame::numEditChange);
  connect(DigitsEdit, &QSpinBox::valueChanged, this, &TOptionsFrame::DigitsEditChange);

  // A QLabel has no clicked signal, so the installed callback is what turns a click on the label
  // into closeClicked.
  ClickFilter::install(labFermerF6, [this] { emit closeClicked(); });
}

// The digits field follows the number's length; the number is re-padded to the digits. Each
// feeds the other once, then both agree and nothing changes any more.
void TOptionsFrame::numEditChange() {
  // The digit count becomes the typed text's length, clamped to DigitsEdit's range; if it changes,
  // DigitsEditChange re-pads the text.
  DigitsEdit->setValue(int(numEdit->text().size()));
  emit numberChanged();
}

void TOptionsFrame::DigitsEditChange(int digits) {
  // Prefs.Digits is written here only; ShowNumber and ShowPreferences set DigitsEdit quietly and
  // do not reach this line.
  Prefs.Digits = digits;
  numEdit->setText(padNumberText(numEdit->text(), digits));
}

namespace {

// Runs `set` on the control with the control's signals blocked; the blocker restores them when it
// goes out of scope, even if `set` throws.
template <typename Control, typename Set>
void setQuietly(Control* control, Set set) {
  const QSignalBlocker quiet(control);
  set(control);
}

}  // namespace

void TOptionsFrame::SetProgramIniAvailable(bool available) {
  // The item index is the store kind minus one; before SetItems there is no item and nothing
  // changes.
  if (QRadioButton* item = rgPrefs->Item(StoreProgramIni - 1)) item->setEnabled(available);
}

void TOptionsFrame::ShowPreferences(const TPrefs& prefs) {
  setQuietly(cbSortShortcut, [&](QCheckBox* c) { c->setChecked(!prefs.SortShortcutsByName); });
  setQuietly(cbPrefsQuittant, [&](QCheckBox* c) { c->setChecked(prefs.SaveOnQuit); });
  setQuietly(cbImagetteGauche, [&](QCheckBox* c) { c->setChecked(prefs.PictureAtLeft); });
  setQuietly(cbConfirm, [&](QCheckBox* c) { c->setChecked(prefs.ConfirmOverwrite); });
  setQuietly(cbUtiliserNomVideo, [&](QCheckBox* c) { c->setChecked(prefs.UseVideoName); });
  setQuietly(cbLimiterLongueur, [&](QCheckBox* c) { c->setChecked(prefs.LimitLength); });
  setQuietly(RacineLengthEdit, [&](QSpinBox* c) { c->setValue(prefs.RootLength); });
  // With Click blocked, the extension's visible group is switched by hand on the next line.
  setQuietly(rgImageExtension, [&](TRadioGroup* c) { c->SetItemIndex(prefs.ImageExtension); });
  showFormatGroups(prefs.ImageExtension);
  setQuietly(TrackBar1, [&](QSlider* c) { c->setValue(prefs.JpegQuality); });
  // The label shows the slider's value, not the stored one: a stored quality of 150 is clamped to
  // 100 and shown as 100.
  Label1->setText(QString::number(TrackBar1->value()));
  setQuietly(PngCompressionBar, [&](QSlider* c) { c->setValue(prefs.PngCompression); });
  labPngCompression->setText(QString::number(PngCompressionBar->value()));
  setQuietly(cbWriteOrigin, [&](QCheckBox* c) { c->setChecked(prefs.WriteOrigin); });
  setQuietly(rgImageRatio, [&](TRadioGroup* c) { c->SetItemIndex(prefs.ImageRatio); });
  // The root and folder fields are rewritten only when their text differs, so matching text is
  // left untouched.
  if (NomRacineEdit->text() != prefs.Root)
    setQuietly(NomRacineEdit, [&](QLineEdit* c) { c->setText(prefs.Root); });
  const bool numbered = prefs.NameSuffixKind == SuffixRunningNumber;
  // Checking one radio item unchecks the other through auto-exclusivity; both are silenced here,
  // so neither numeroChosen nor timecodeChosen fires.
  setQuietly(numbered ? rbNumero : rbTimecode, [](QRadioButton* c) { c->setChecked(true); });
  // The digits controls are shown only for numbered names.
  LabDigits->setVisible(numbered);
  DigitsEdit->setVisible(numbered);
  setQuietly(DigitsEdit, [&](QSpinBox* c) { c->setValue(prefs.Digits); });
  if (deDossierSave->text() != prefs.PicturesFolder)
    setQuietly(deDossierSave, [&](QLineEdit* c) { c->setText(prefs.PicturesFolder); });
  // Only a store kind within StoreRegistry..StoreProgramIni selects an item; any other value
  // leaves the group as it was.
  if (prefs.PrefsStore >= StoreRegistry && prefs.PrefsStore <= StoreProgramIni)
    setQuietly(rgPrefs, [&](TRadioGroup* c) { c->SetItemIndex(prefs.PrefsStore - 1); });
  // The naming boxes were set with signals blocked, so the length controls' visibility is
  // recomputed here.
  updateNamingVisibility();
}

QString TOptionsFrame::NumberText() const { return numEdit->text(); }

void TOptionsFrame::ReadPreferences(TPrefs& prefs) const {
  prefs.SaveOnQuit = cbPrefsQuittant->isChecked();
  prefs.PictureAtLeft = cbImagetteGauche->isChecked();
  // With no format or ratio item selected, the field in `prefs` keeps the value it had.
  if (rgImageExtension->ItemIndex() >= 0)
    prefs.ImageExtension = ImageExtensionChoice(
        std::clamp(rgImageExtension->ItemIndex(), int(ExtensionBmp), int(ExtensionPng)));
  prefs.JpegQuality = TrackBar1->value();
  prefs.PngCompression = PngCompressionBar->value();
  prefs.WriteOrigin = cbWriteOrigin->isChecked();
  if (rgImageRatio->ItemIndex() >= 0)
    prefs.ImageRatio =
        ImageRatioChoice(std::clamp(rgImageRatio->ItemIndex(), int(RatioNative), int(RatioForced16x9)));
  prefs.NameSuffixKind = rbTimecode->isChecked() ? SuffixTimecode : SuffixRunningNumber;
  prefs.Root = NomRacineEdit->text();
  prefs.RootLength = RacineLengthEdit->value();
  prefs.Digits = DigitsEdit->value();
  prefs.SortShortcutsByName = !cbSortShortcut->isChecked();
  // Item index 0..2 maps to store kind 1..3; a larger index is capped at 2 first, so it still
  // gives 3.
  if (rgPrefs->ItemIndex() >= 0) prefs.PrefsStore = PrefsStoreKind(std::min(rgPrefs->ItemIndex(), 2) + 1);
  prefs.ConfirmOverwrite = cbConfirm->isChecked();
  // An emptied field keeps the folder in force: no picture goes to an unknown place.
  const QString folder = folderText().trimmed();
  // The trimmed text goes through withTrailingSlash before it is stored.
  if (!folder.isEmpty()) prefs.PicturesFolder = withTrailingSlash(folder);
  prefs.UseVideoName = cbUtiliserNomVideo->isChecked();
  prefs.LimitLength = cbLimiterLongueur->isChecked();
}

void TOptionsFrame::ShowShortcuts(const QList<QPair<QString, QString>>& rows,
                                  const QStringList& headers, int keysColumn) {
  QTableWidget* list = ValueListEditor1;
  // clearContents deletes the old items but keeps the row count, which is reset to the new size
  // just after.
  list->clearContents();
  list->setColumnCount(2);
  QHeaderView* columns = list->horizontalHeader();
  // The keys column shrinks to its longest key and the other column takes the rest. With
  // keysColumn 1, column 1 fits its keys and column 0 stretches.
  columns->setSectionResizeMode(keysColumn, QHeaderView::ResizeToContents);
  columns->setSectionResizeMode(1 - keysColumn, QHeaderView::Stretch);
  list->setRowCount(int(rows.size()));
  for (int i = 0; i < int(rows.size()); ++i) {
    // Pair `first` always goes to column 0 and `second` to column 1, so the caller orders each
    // pair to match keysColumn.
    list->setItem(i, 0, new QTableWidgetItem(rows[i].first));
    list->setItem(i, 1, new QTableWidgetItem(rows[i].second));
  }
  list->setHorizontalHeaderLabels(headers);
}

void TOptionsFrame::ShowNumber(const QString& number) {
  // Same text as shown: nothing is touched.
  if (numEdit->text() == number) return;
  setQuietly(numEdit, [&](QLineEdit* c) { c->setText(number); });
  // Both controls are set quietly, so no numberChanged is emitted and Prefs.Digits is not
  // rewritten. "0042" sets the digits to 4.
  setQuietly(DigitsEdit, [&](QSpinBox* c) { c->setValue(int(number.size())); });
}

void TOptionsFrame::updateNamingVisibility() {
  const bool useVideoName = cbUtiliserNomVideo->isChecked();
  // The length field shows only when both boxes are checked; with the video-name box off, the
  // length box itself is hidden, whatever its state.
  const bool limited = useVideoName && cbLimiterLongueur->isChecked();
  cbLimiterLongueur->setVisible(useVideoName);
  labelMax->setVisible(limited);
  RacineLengthEdit->setVisible(limited);
}

QString TOptionsFrame::folderText() const { return deDossierSave->text(); }

void TOptionsFrame::showFormatGroups(int imageExtension) {
  // Any value other than ExtensionJpeg or ExtensionPng hides both groups.
  GroupBox2->setVisible(imageExtension == ExtensionJpeg);
  gbPngCompression->setVisible(imageExtension == ExtensionPng);
}

void TOptionsFrame::ShowOptions() {
  show();
  raise();
  // Inside the window's place for the panel: that place is what shows and hides.
  QWidget* place = parentWidget();
  // When the panel sits directly in the top-level window there is no separate place to show.
  if (place && place != window()) {
    place->show();
    place->raise();
  }
}
