/*
 * Loads the program icon, logo and banner from Qt resources; the icon collects seven sizes so that
 * Qt can pick a fitting one.
 */
#include "pictures.h"

QIcon ProgramIcon()
{
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/about/images/quotafon-total-%1.png").arg(size), QSize(size, size));
    return icon;
}

QPixmap SmallLogoPicture()
{
    return QPixmap(QStringLiteral(":/about/images/smalllogo.png"));
}

QPixmap BannerPicture()
{
    return QPixmap(QStringLiteral(":/about/images/banner.png"));
}
