#include "app/application.h"
#include "app/frmMain.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    InitApplication(app);

    frmMain main;
    main.showMaximized();
    return app.exec();
}
