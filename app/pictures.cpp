#include "app/pictures.h"

QIcon ProgramIcon()
{
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/app/images/quotafon-total-%1.png").arg(size), QSize(size, size));
    return icon;
}

QPixmap SmallLogoPicture()
{
    return QPixmap(QStringLiteral(":/app/images/smalllogo.png"));
}

QPixmap BannerPicture()
{
    return QPixmap(QStringLiteral(":/app/images/banner.png"));
}
