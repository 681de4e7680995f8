// The scene button: writes the scene file of the loaded DV video, or stops a detection under way.
#include <QToolButton>

#include "core/sources/FlagWait.h"
#include "core/sources/GrabFile.h"
#include "core/sources/ProgramFlags.h"
#include "media/scenes.h"
#include "ui/commands/CommandIcons.h"
#include "ui/widgets/WaitCursor.h"
#include "ui/window/main.h"

void TGrabForm::scnBtnClick() {
  OverrideCursor hourglass(Qt::WaitCursor);
  const QIcon idle = drawnIcon(Picture::SceneIdle);
  if (m_sceneRunning) {
    // A second press during a detection: its waiting loop brought the click here.
    RaiseFlag(StopRequested);
    m_sceneRunning = false;
    ScnBtn->setIcon(idle);
    return;
  }
  // Scenes are found in a loaded video file only; anything else has no file to scan.
  const auto* file = dynamic_cast<const TgrabFile*>(m_session->CurrentSource());
  if (!m_sceneModule || !file || !file->CanDetectScenes) return;
  const QString videoPath = file->FileName;
  m_sceneRunning = true;
  ScnBtn->setIcon(drawnIcon(Picture::SceneRunning));
  Tsm* sm = m_sceneModule;
  sm->TimerProgress = nullptr;
  sm->SceneProgress = [this](int64_t progress) { SeekFromScene(progress); };
  const std::weak_ptr<void> alive = aliveToken();
  const bool finished = sm->WriteSceneFile(videoPath, true);
  sm->SceneProgress = nullptr;
  if (alive.expired()) return;  // the window closed during the detection
  if (finished) {
    m_session->CurrentSource()->AvanceEnd();
    Timer1Timer();
  }
  m_sceneRunning = false;
  ScnBtn->setIcon(idle);
}
