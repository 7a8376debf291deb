#pragma once

// The program's pictures, drawn for it: the icon of every window (and of the
// desktop entry), the maker's small logo and the About dialog's banner.

#include <QIcon>
#include <QPixmap>

QIcon ProgramIcon();
QPixmap SmallLogoPicture(); // 80 x 27 pixels
QPixmap BannerPicture();    // 299 x 100 pixels
