#pragma once

// The bare Qt main window that the program's start-up and import are weighed
// against: a workspace, a menu and a status bar, nothing of the program.

#include <QMainWindow>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>

#include <memory>

inline std::unique_ptr<QMainWindow> MakeBareWindow()
{
    auto window = std::make_unique<QMainWindow>();
    window->setCentralWidget(new QMdiArea);
    QMenu *m = window->menuBar()->addMenu(QStringLiteral("&Datei"));
    m->addAction(QStringLiteral("&Neu"));
    m->addAction(QStringLiteral("&Beenden"));
    window->menuBar()->addMenu(QStringLiteral("&Hilfe"))->addAction(QStringLiteral("&Info"));
    window->statusBar()->showMessage(QStringLiteral("Bereit"));
    return window;
}
