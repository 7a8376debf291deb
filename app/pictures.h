#pragma once

// The program's pictures, drawn for it: the program's icon (and the desktop
// entry's), the icons of the period window and of the new-period dialog, the
// maker's small logo and the About dialog's banner.

#include <QIcon>
#include <QPixmap>

// Begins reading the icon's pictures on a thread of their own; ProgramIcon then
// waits for them. Called once at the start, on the thread of the windows.
void StartReadingProgramIcon();
QIcon ProgramIcon();
// Drawn in the size they are shown at when they are first shown: no picture to
// read and no icon theme to search while the window is made.
QIcon PeriodWindowIcon(); // a list of calls on a sheet
QIcon NewPeriodIcon();    // a calendar sheet with a plus
QPixmap SmallLogoPicture(); // 80 x 27 pixels
QPixmap BannerPicture();    // 299 x 100 pixels
