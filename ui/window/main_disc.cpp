// The disc menu and the disc loader: the video discs in the machine's drives and the disc images
// of PICTOREL_DISC_IMAGES, each listed with its label and kind, loaded on a click.
#include <QAction>
#include <QFrame>
#include <QMenu>
#include <QTimer>
#include <QToolButton>

#include <atomic>
#include <thread>
#include <vector>

#include "core/devices/DiscLayout.h"
#include "core/devices/DiscListing.h"
#include "core/settings/Preferences.h"
#include "core/sources/FlagWait.h"
#include "core/sources/grabCD.h"
#include "core/text/restext.h"
#include "media/devices/CdioDrives.h"
#include "ui/widgets/WaitCursor.h"
#include "ui/window/main.h"

namespace {

// Runs `work` on a thread of its own while the window goes on (a drive may take seconds to spin
// up), and returns its result.
template <typename Work>
auto offUiThread(Work work) -> decltype(work()) {
  decltype(work()) result;
  std::atomic<bool> done{false};
  std::thread worker([&] {
    result = work();
    RaiseFlag(done);
  });
  WaitUntil([&] { return done.load(); });
  worker.join();
  return result;
}

}  // namespace

void TGrabForm::connectDiscMenu() {
  CDMenu->setSeparatorsCollapsible(false);
  connect(CDMenu, &QMenu::aboutToShow, this, &TGrabForm::CDMenuPopup);
  OuvrirCDAction->OnExecute = [this] { OuvrirCDActionExecute(); };
}

DiscDrives& TGrabForm::discDrives() {
  if (!m_discDrives) {
    m_ownDiscDrives = std::make_unique<CdioDrives>();
    m_discDrives = m_ownDiscDrives.get();
  }
  return *m_discDrives;
}

void TGrabForm::OuvrirCDActionExecute() {
  if (isTornDown() || !OuvrirCDBtn) return;
  OuvrirCDBtn->showMenu();
}

void TGrabForm::CDMenuPopup() {
  if (isTornDown() || m_discLoading) return;
  ViderActionExecute();
  CDMenu->clear();
  m_discLoading = true;
  const std::weak_ptr<void> alive = aliveToken();
  // Listed on a thread of its own; closing the window (or the program ending) cancels it.
  m_discListing = std::make_unique<DiscListing>(discDrives());
  {
    OverrideCursor hourglass(Qt::WaitCursor);
    const DiscListing* listing = m_discListing.get();
    WaitUntil([&] { return alive.expired() || listing->Done(); });
  }
  if (alive.expired()) return;  // the window's end waits for the listing
  const std::vector<ListedDisc> listed = m_discListing->Take();
  m_discListing.reset();
  m_discLoading = false;

  for (const ListedDisc& disc : listed) {
    QAction* item = CDMenu->addAction(disc.caption);
    item->setData(disc.drive);
    connect(item, &QAction::triggered, this, [this, drive = disc.drive] { CDclick(drive); });
  }
  if (listed.size() == 1) {
    // One disc: it loads at once, once the menu has had its turn. The empty menu closes: left
    // open, it would take the keys meant for the disc.
    CDMenu->clear();
    QTimer::singleShot(0, CDMenu, &QMenu::close);
    QTimer::singleShot(0, this, [this, drive = listed.front().drive] { CDclick(drive); });
  } else if (listed.empty()) {
    CDMenu->addAction(restext::NoDiscAvailable);
  }
}

void TGrabForm::CDclick(const QString& drive) {
  if (isTornDown() || m_discLoading) return;
  // A disc reads and renders for a while, with the window going on meanwhile: one at a time.
  m_discLoading = true;
  const std::weak_ptr<void> alive = aliveToken();
  const auto done = [this, &alive] {
    if (!alive.expired()) m_discLoading = false;
  };
  OverrideCursor hourglass(Qt::WaitCursor);
  Timer1->stop();
  // The disc is read (its label, folders and tracks) before the current source goes: the window
  // keeps a source to work on while the drive answers.
  DiscDrives& drives = discDrives();
  GraphModule* graph = graphModule();
  const int volume = Prefs.SoundVolume * 100;
  std::unique_ptr<TgrabCD> created;
  if (graph) {
    created = offUiThread(
        [&] { return std::make_unique<TgrabCD>(drive, drives.Open(drive), volume, *graph); });
  }
  if (alive.expired()) return;
  if (!beginLoad(restext::PrefixDisc + drive)) return done();
  auto position = std::make_unique<TGrabCDPosition>();
  const bool loaded = renderNewSource(std::move(created), std::move(position), restext::PrefixDisc);
  if (alive.expired()) return;
  done();
  if (!loaded) return;

  Panel3->setEnabled(true);
  if (ChangerSaveBtn) ChangerSaveBtn->setEnabled(true);
  UpdateRoot();
  UpdateNextName();
  m_session->Move(Session::Step::Home);
  showSourceBar(nav_CDframe1);
}
