/*
 * Builds the About panel in a host frame at a fixed 233 x 401 size: a title, two drawn marks, a
 * text box, two links and a close label, all without words at first. ApplyEnglishTexts sets the
 * fonts, links and hints. ShowAbout then fills the title and the text, builds a mail link whose
 * subject names the version, and shows the host frame in front. A left click released on the close
 * label emits closeClicked.
 */
#include "ui/panels/aproposUnit.h"

#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QUrl>
#include <QUrlQuery>

#include "core/text/restext.h"

namespace {

constexpr int PanelWidth = 233;
constexpr int PanelHeight = 401;

// The program's mark: a frame of film with a picture being taken out of it.
QPixmap programMark(int width, int height) {
  // Every size is a fraction of the width or height, so the same drawing serves the 41 x 41 and
  // the 160 x 120 marks.
  QPixmap picture(width, height);
  picture.fill(Qt::transparent);
  QPainter p(&picture);
  p.setRenderHint(QPainter::Antialiasing);
  // The film band takes 70% of the height, centred: for 41 x 41 it runs from y 6.15 to 34.85.
  const QRectF film(1, height * 0.15, width - 2, height * 0.7);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(40, 40, 40));
  p.drawRoundedRect(film, 3, 3);
  p.setBrush(QColor(230, 230, 230));
  // Holes are an eighth of the band's height, one row along each edge, 2.2 holes apart. The loop
  // stops before a hole would pass the band's right end: for 41 x 41 each hole is about 3.59
  // pixels.
  const double hole = film.height() / 8;
  for (double x = film.left() + hole; x + hole < film.right(); x += hole * 2.2) {
    p.drawRect(QRectF(x, film.top() + hole * 0.5, hole, hole));
    p.drawRect(QRectF(x, film.bottom() - hole * 1.5, hole, hole));
  }
  p.setBrush(QColor(90, 150, 220));
  // The middle picture is 60% of the width and stands 2.2 holes in from the band's top and bottom.
  p.drawRect(QRectF(film.left() + width * 0.2, film.top() + hole * 2.2, width * 0.6,
                    film.height() - hole * 4.4));
  p.setBrush(QColor(128, 0, 0));
  // A dark red dot in the lower right, its radius 14% of the width.
  p.drawEllipse(QPointF(width * 0.78, height * 0.78), width * 0.14, width * 0.14);
  return picture;
}

QString linkHtml(const QString& url, const QString& text) {
  return QStringLiteral("<a href=\"%1\" style=\"color:blue\">%2</a>")
      .arg(url.toHtmlEscaped(), text.toHtmlEscaped());
}

void setLinkFont(QLabel* label) {
  QFont link(QStringLiteral("Verdana"));
  link.setPointSize(8);
  link.setUnderline(true);
  label->setFont(link);
}

}  // namespace

TAproposFrame::TAproposFrame(QFrame* place) : QWidget(place), m_place(place) {
  setObjectName("TAproposFrame");
  setGeometry(0, 0, PanelWidth, PanelHeight);
  place->setFrameStyle(QFrame::Panel | QFrame::Raised);
  place->setAutoFillBackground(true);

  RxLabel1 = new QLabel(this);
  RxLabel1->setObjectName("RxLabel1");
  // The title is 233 - 41 - 4 - 8 = 180 pixels wide and ends at x 186, just before the small mark
  // at x 188.
  RxLabel1->setGeometry(6, 14, PanelWidth - 41 - 4 - 8, 26);
  QPalette maroon = RxLabel1->palette();
  maroon.setColor(QPalette::WindowText, QColor(128, 0, 0));
  RxLabel1->setPalette(maroon);
  auto* shadow = new QGraphicsDropShadowEffect(RxLabel1);
  shadow->setOffset(1.5, 1.5);
  // A blur radius of 0 gives a sharp grey copy of the text, 1.5 pixels down and to the right.
  shadow->setBlurRadius(0);
  shadow->setColor(QColor(160, 160, 160));
  RxLabel1->setGraphicsEffect(shadow);

  Image2 = new QLabel(this);
  Image2->setObjectName("Image2");
  Image2->setGeometry(PanelWidth - 41 - 4, 8, 41, 41);
  Image2->setPixmap(programMark(41, 41));

  Memo1 = new QPlainTextEdit(this);
  Memo1->setObjectName("Memo1");
  Memo1->setGeometry(10, 56, PanelWidth - 20, 214);
  Memo1->setReadOnly(true);
  Memo1->setFrameStyle(QFrame::NoFrame);
  // The viewport does not fill its background, so the panel's background shows behind the text.
  Memo1->viewport()->setAutoFillBackground(false);
  QFont italic(restext::FontArial);
  italic.setPointSize(8);
  italic.setItalic(true);
  Memo1->setFont(italic);

  linkHomepage = new QLabel(this);
  linkHomepage->setObjectName("linkHomepage");
  linkHomepage->setGeometry(12, 278, 100, 18);
  linkMail = new QLabel(this);
  linkMail->setObjectName("linkMail");
  linkMail->setGeometry(12, 300, 100, 18);
  for (QLabel* link : {linkHomepage, linkMail}) {
    link->setCursor(Qt::PointingHandCursor);
    link->setTextFormat(Qt::RichText);
    link->setOpenExternalLinks(true);  // the desktop's browser and mail program
  }

  Image1 = new QLabel(this);
  Image1->setObjectName("Image1");
  Image1->setGeometry(PanelWidth - 80 - 12, 278, 80, 60);
  Image1->setScaledContents(true);
  // The mark is drawn at 160 x 120 and scaled down into the 80 x 60 label.
  Image1->setPixmap(programMark(160, 120));

  labFermerF6 = new QLabel(this);
  labFermerF6->setObjectName("labFermerF6");
  labFermerF6->setGeometry(12, 350, PanelWidth - 24, 36);
  labFermerF6->setAlignment(Qt::AlignCenter);
  labFermerF6->setCursor(Qt::PointingHandCursor);
  // The label has no click signal, so eventFilter turns its mouse release into closeClicked.
  labFermerF6->installEventFilter(this);

  place->hide();
}

void TAproposFrame::ApplyEnglishTexts() {
  QFont title(restext::FontSansSerif);
  title.setPixelSize(19);
  title.setBold(true);
  RxLabel1->setFont(title);
  // Title and text are emptied here; ShowAbout fills them.
  RxLabel1->clear();
  Memo1->clear();
  linkHomepage->setText(linkHtml(restext::HomepageUrl, restext::AboutHomepage));
  setLinkFont(linkHomepage);
  // This link has no subject yet; ShowAbout replaces it with the address from MailUrl.
  linkMail->setText(
      linkHtml(QStringLiteral("mailto:") + restext::AboutMailAddress, restext::AboutMail));
  setLinkFont(linkMail);
  Image1->setToolTip(restext::ForDisplay(restext::AboutPictureHint));
  labFermerF6->setText(restext::ForDisplay(restext::AboutClose));
  QFont close(restext::FontArial);
  close.setPointSize(8);
  labFermerF6->setFont(close);
}

QString TAproposFrame::TitleText(const QString& versionText) {
  return restext::ProductName + " " + versionText + " " + restext::AboutLanguage;
}

QString TAproposFrame::AboutText(const QString& buildDateText) {
  return restext::FillPercentS(restext::AboutText,
                               {restext::AuthorName, restext::AboutCredits, buildDateText});
}

QString TAproposFrame::MailUrl(const QString& versionText) {
  QUrl url(QStringLiteral("mailto:") + restext::AboutMailAddress);
  QUrlQuery query;
  query.addQueryItem(
      QStringLiteral("subject"),
      restext::FillPercentS(restext::AboutMailSubject,
                            {restext::ProductName, versionText + " " + restext::AboutLanguage}));
  url.setQuery(query);
  // FullyEncoded percent-encodes the subject, so its spaces become %20 before linkHtml escapes the
  // whole address.
  return url.toString(QUrl::FullyEncoded);
}

void TAproposFrame::ShowAbout(const QString& versionText, const QString& buildDateText) {
  // The mail link is rebuilt here because the version is only known now.
  linkMail->setText(linkHtml(MailUrl(versionText), restext::AboutMail));
  RxLabel1->setText(TitleText(versionText));
  Memo1->setPlainText(restext::ForDisplay(AboutText(buildDateText)));
  // raise puts the host frame above its sibling widgets.
  m_place->show();
  m_place->raise();
}

bool TAproposFrame::eventFilter(QObject* watched, QEvent* event) {
  // Only a released left button counts. Returning true keeps the event from reaching the label.
  if (watched == labFermerF6 && event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    emit closeClicked();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}
