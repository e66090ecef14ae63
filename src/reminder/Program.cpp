#include "reminder/Program.h"

#include "kit/Translations.h"
#include "reminder/MainWindowDesign.h"
#include "reminder/ReminderTable.h"
#include "reminder/ScanHandlers.h"
#include "runtime/ExitRoutines.h"
#include "runtime/Paths.h"

#include <QApplication>

#include <memory>

namespace reminder {

int StartupRoutine()
{
    StartupPlaceholder();
    return 0;
}

void StartupPlaceholder() {}

void StartProgram()
{
    // The records file is opened by a relative name and relies on this.
    runtime::SetCurrentDirectoryTo(runtime::ProgramDirectory());
    AllocateReminderTable();
    runtime::RegisterExitRoutine(&FreeReminderTable);
    StartupRoutine();
    LoadMainWindow();
}

void FinishProgram()
{
    // Workers read the table; they stop before it goes.
    StopScanWorkers();
    runtime::RunExitRoutines();
}

int ProgramEntry(int argc, char** argv)
{
    std::unique_ptr<QApplication> ownApplication;
    if (!QApplication::instance()) {
        ownApplication = std::make_unique<QApplication>(argc, argv);
        // Buttons and dialogs in the user's language, as the system's own are.
        kit::LoadSystemTranslations();
    }
    // The loop ends when the last program window is destroyed (ProgramWindows), not when a message box
    // closes while the main window is hidden in the tray.
    QApplication::setQuitOnLastWindowClosed(false);
    StartProgram();
    QApplication::exec();
    FinishProgram();
    return 0;
}

} // namespace reminder
