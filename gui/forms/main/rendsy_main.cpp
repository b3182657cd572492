// The program rendsy: the main window with its two tool forms, over the real dialogs and processes.

#include "gui/core/settings.h"
#include "gui/forms/main_window.h"
#include "gui/forms/services.h"
#include "platform/exe_dir.h"

#include <QApplication>
#include <QScreen>

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("rendsy"));
  rendsy::forms::QtDialogs dialogs;
  rendsy::forms::ProcessToolRunner runner;
  rendsy::forms::MainWindow window({&dialogs, &runner, platform::executableDirectory(),
                                    rendsy::core::userSettingsPath(), rendsy::core::programSettingsPath()});
  if (const QScreen* screen = QApplication::primaryScreen())
    window.move(screen->availableGeometry().center() - window.rect().center());
  window.show();
  return QApplication::exec();
}
