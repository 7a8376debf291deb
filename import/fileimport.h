#pragma once

// Call lists that come without the file dialog: paths on the command line and
// files dropped on a window. Each is imported by a QuickImport, as if it had
// been chosen in the import's file dialog.

#include <QString>
#include <QStringList>

class QWidget;
class frmMain;

// The paths named on the command line (the program's own name left out),
// made absolute against the folder the program was started in.
QStringList CommandLinePaths(const QStringList &arguments);

// Why the path cannot be imported, in German and naming it; empty when it is a
// readable file. data receives the file's content when it is.
QString ReadImportFile(const QString &path, QByteArray &data);

// Local files dropped on target are handed to main.ImportFiles; anything
// else dropped (text, web addresses) is refused.
void AcceptFileDrops(QWidget *target, frmMain &main);
