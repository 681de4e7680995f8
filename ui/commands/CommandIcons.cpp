/*
 * Gives each command its picture: commandIcon looks the command's name up in a table built once,
 * whose entries each make an icon when called, by taking one of the style's standard icons, a
 * navigation glyph, or a drawing from drawnIcon. drawnIcon paints one Picture on a transparent
 * IconSize square with a shared palette and two helpers, one for a paper sheet and one for a
 * camera, which several pictures reuse. Every call makes a fresh icon. A name not in the table
 * gives an empty QIcon.
 */
#include "ui/commands/CommandIcons.h"

#include <QApplication>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <functional>

#include "ui/nav/nav_bar.h"

// --- Pictures of the commands --------------------------------------------------------------------

// Small drawings for the commands the desktop's standard pictures do not cover.
QIcon drawnIcon(Picture picture) {
  // The square starts fully transparent, so only the strokes and fills drawn below show on the
  // toolbar.
  QPixmap pixmap(IconSize, IconSize);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor ink(40, 40, 60);
  const QColor paper(250, 250, 245);
  const QColor accent(30, 90, 170);
  // This pen outlines every shape until a case changes it; a changed pen then stays in force for
  // the rest of that case only, because each call starts over.
  p.setPen(QPen(ink, 1.2));
  // A paper-filled rectangle drawn with whatever pen is current; a later sheet covers an earlier
  // one where they overlap, as in Copy.
  auto sheet = [&](QRectF r) {
    p.setBrush(paper);
    p.drawRect(r);
  };
  // The camera is a rounded body filled with the given colour, a small viewfinder bump on top, and
  // a paper lens centred at (11, 12.5) with radius 3.6; Capture, Settings, Grab and Snap all start
  // from it.
  auto camera = [&](QColor body) {
    p.setBrush(body);
    // Edges sit on half-pixel coordinates so that the thin antialiased outlines fall on pixel
    // centres and stay sharp at 22 pixels.
    p.drawRoundedRect(QRectF(2.5, 6.5, 17, 12), 2, 2);
    p.drawRect(QRectF(7.5, 4.5, 6, 2));
    p.setBrush(paper);
    p.drawEllipse(QPointF(11, 12.5), 3.6, 3.6);
  };
  switch (picture) {
    case Picture::Paste:
      p.setBrush(QColor(190, 150, 90));
      p.drawRoundedRect(QRectF(3.5, 3.5, 13, 16), 1.5, 1.5);
      // The sheet is drawn after the board so it lies over it, and the clip last, over both.
      sheet(QRectF(8.5, 8.5, 11, 12));
      p.drawRect(QRectF(7.5, 2.5, 5, 3));
      break;
    case Picture::List:
      sheet(QRectF(4.5, 2.5, 13, 17));
      // Lines at y = 6, 9, 12 and 15 (the next, 18, is past 16), each shifted by half a pixel:
      // four text lines on the sheet.
      for (int y = 6; y <= 16; y += 3) p.drawLine(QPointF(7, y + 0.5), QPointF(15, y + 0.5));
      break;
    case Picture::Capture:
      camera(QColor(120, 120, 130));
      p.setBrush(Qt::red);
      p.setPen(Qt::NoPen);
      // The pen is removed first so the red dot has no dark outline.
      p.drawEllipse(QPointF(17, 8.5), 1.6, 1.6);
      break;
    case Picture::Settings:
      camera(QColor(120, 120, 130));
      p.setPen(QPen(accent, 2));
      // The accent slash crosses the camera's lower right corner, in a 2-pixel pen.
      p.drawLine(QPointF(13, 21), QPointF(21, 13));
      break;
    case Picture::Grab:
      camera(accent);
      p.setPen(QPen(QColor(0, 140, 0), 2));
      p.drawLine(QPointF(15, 19), QPointF(20, 19));
      // With the line above, a green plus centred at (17.5, 19).
      p.drawLine(QPointF(17.5, 16.5), QPointF(17.5, 21.5));
      break;
    case Picture::Snap:
      camera(accent);
      break;
    case Picture::Copy:
      sheet(QRectF(2.5, 2.5, 11, 13));
      sheet(QRectF(8.5, 7.5, 11, 13));
      break;
    case Picture::Flip:
      p.setBrush(accent);
      // Two accent triangles, one pointing up and one down, with the line between them as the
      // mirror axis.
      p.drawPolygon(QPolygonF({QPointF(11, 1.5), QPointF(17, 8), QPointF(5, 8)}));
      p.drawPolygon(QPolygonF({QPointF(11, 20.5), QPointF(17, 14), QPointF(5, 14)}));
      p.drawLine(QPointF(3, 11), QPointF(19, 11));
      break;
    case Picture::SceneIdle:
    case Picture::SceneRunning: {
      // Running fills the box red and writes in white; idle uses paper and ink, so the two states
      // differ at a glance.
      p.setBrush(picture == Picture::SceneRunning ? QColor(230, 60, 40) : paper);
      p.drawRect(QRectF(2.5, 4.5, 17, 13));
      QFont font = QApplication::font();
      // An 8-pixel bold font keeps the three letters inside the 13-pixel-high box, centred by
      // AlignCenter.
      font.setPixelSize(8);
      font.setBold(true);
      p.setFont(font);
      p.setPen(picture == Picture::SceneRunning ? Qt::white : ink);
      p.drawText(QRectF(2.5, 4.5, 17, 13), Qt::AlignCenter, QStringLiteral("scn"));
      break;
    }
    case Picture::Chrono:
      p.setBrush(paper);
      p.drawEllipse(QPointF(11, 12), 8, 8);
      p.drawRect(QRectF(9.5, 1.5, 3, 2));
      p.setPen(QPen(Qt::red, 1.5));
      // Both hands start at the dial's centre (11, 12): one points up to 12 o'clock and one right
      // to 3 o'clock.
      p.drawLine(QPointF(11, 12), QPointF(11, 6.5));
      p.drawLine(QPointF(11, 12), QPointF(15, 12));
      break;
    case Picture::PicturePanel:
      p.setBrush(QColor(170, 210, 240));
      p.drawRect(QRectF(2.5, 4.5, 17, 13));
      p.setBrush(QColor(60, 140, 60));
      p.setPen(Qt::NoPen);
      // The pen was removed, so the hills and the sun are plain fills inside the outlined frame.
      p.drawPolygon(QPolygonF(
          {QPointF(3, 17), QPointF(9, 9), QPointF(14, 15), QPointF(16, 12), QPointF(19, 17)}));
      p.setBrush(QColor(250, 200, 40));
      p.drawEllipse(QPointF(15.5, 8), 1.8, 1.8);
      break;
    case Picture::Options:
      p.setPen(QPen(ink, 1.5));
      for (int i = 0; i < 3; ++i) {
        // Three rails at y = 5.5, 11 and 16.5, each with a knob moved 5 pixels further right (x =
        // 5, 10, 15), like a set of sliders.
        const double y = 5.5 + i * 5.5;
        p.drawLine(QPointF(3, y), QPointF(19, y));
        p.setBrush(accent);
        p.drawRect(QRectF(5 + i * 5, y - 2, 3.5, 4));
      }
      break;
  }
  return QIcon(pixmap);
}

namespace {

// Asked of the application's current style, so the picture follows the desktop theme.
QIcon standardIcon(QStyle::StandardPixmap which) {
  return QApplication::style()->standardIcon(which);
}

// The picture a command shows on its controls, by the command's name.
}  // namespace

// The table is filled on the first call only; each entry is a lambda, so an icon is made only for
// the name asked and only when asked. Keys must match the command names exactly as written, case
// included.
QIcon commandIcon(const QString& name) {
  static const QHash<QString, std::function<QIcon()>> pictures = {
      {"OuvrirFichierAction", [] { return standardIcon(QStyle::SP_DialogOpenButton); }},
      {"PasteAction", [] { return drawnIcon(Picture::Paste); }},
      {"OuvrirListeAction", [] { return drawnIcon(Picture::List); }},
      {"ViderAction", [] { return standardIcon(QStyle::SP_TrashIcon); }},
      {"GrabAction", [] { return drawnIcon(Picture::Grab); }},
      {"snapAction", [] { return drawnIcon(Picture::Snap); }},
      {"SauverImageAction", [] { return standardIcon(QStyle::SP_DialogSaveButton); }},
      {"CopierAction", [] { return drawnIcon(Picture::Copy); }},
      {"FullscreenAction", [] { return standardIcon(QStyle::SP_TitleBarMaxButton); }},
      {"VertFlipAction", [] { return drawnIcon(Picture::Flip); }},
      {"IntervalloShowAction", [] { return drawnIcon(Picture::Chrono); }},
      {"DossierSaveAction", [] { return standardIcon(QStyle::SP_DirIcon); }},
      {"ImagePanelAction", [] { return drawnIcon(Picture::PicturePanel); }},
      {"optionsAction", [] { return drawnIcon(Picture::Options); }},
      {"AproposAction", [] { return standardIcon(QStyle::SP_MessageBoxInformation); }},
      {"QuitterAction", [] { return standardIcon(QStyle::SP_DialogCloseButton); }},
      {"TogglePlayAction", [] { return standardIcon(QStyle::SP_MediaPlay); }},
      {"ReculeHomeAction", [] { return standardIcon(QStyle::SP_MediaSkipBackward); }},
      {"AvanceEndAction", [] { return standardIcon(QStyle::SP_MediaSkipForward); }},
      {"ReculeLowAction", [] { return navGlyphIcon(NavGlyph::BackFrame); }},
      {"AvanceLowAction", [] { return navGlyphIcon(NavGlyph::ForwardFrame); }},
      {"ReculeMediumAction", [] { return navGlyphIcon(NavGlyph::BackSecond); }},
      {"AvanceMediumAction", [] { return navGlyphIcon(NavGlyph::ForwardSecond); }},
      {"ReculeHighAction", [] { return navGlyphIcon(NavGlyph::BackMinute); }},
      {"AvancehighAction", [] { return navGlyphIcon(NavGlyph::ForwardMinute); }},
      {"ReculetrackAction", [] { return navGlyphIcon(NavGlyph::PreviousTrack); }},
      {"AvanceTrackAction", [] { return navGlyphIcon(NavGlyph::NextTrack); }},
  };
  const auto found = pictures.find(name);
  // A name that is not in the table gives a null QIcon, which controls show as no picture.
  return found == pictures.end() ? QIcon() : found.value()();
}
