// The window follows the session: whatever handler ran last inside another's wait, the controls
// show the source's state after the last command.
#include <QLineEdit>

#include "ui/panels/optionsunit.h"
#include "ui/window/main.h"

void TGrabForm::followSession() {
  connect(m_session, &Session::positionChanged, this,
          [this](const PositionReading& reading) { showPosition(reading); });
  connect(m_session, &Session::nextNameChanged, this,
          [this](const NextNameState& next) { showNextName(next); });
  connect(m_session, &Session::pictureTaken, this,
          [this](const Snapshot& picture) { showPicture(picture); });
  connect(m_session, &Session::pictureSaved, this,
          [this](const Snapshot&) { showPictureSaved(true); });
  connect(m_session, &Session::numberChanged, this,
          [this](const QString& number) { m_options->ShowNumber(number); });
  m_session->SetNumberText(m_options->NumberText());
  showNextName(m_session->NextName());
}
