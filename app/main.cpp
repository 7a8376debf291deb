/*
 * Shows the main window maximized, queues files from the command line for import by the event
 * loop, and returns its exit code.
 */
#include "app/application.h"
#include "app/frmMain.h"
#include "import/fileimport.h"
#include "vb/listview.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char *argv[])
{
    GuardedApplication app(argc, argv);
    InitApplication(app);

    frmMain main;
    main.showMaximized();
    // Files named on the command line, once the window is up.
    const QStringList paths = CommandLinePaths(argc, argv);
    if (!paths.isEmpty())
        QTimer::singleShot(0, &main, [&main, paths] { main.ImportFiles(paths); });
    const int exitCode = app.exec();
    // Runs before the return, while the main window still exists.
    ListView::LeaveRowsAtProgramEnd();
    return exitCode;
}
