#pragma once

// The program's pictures, drawn for it: the icon of every window (and of the
// desktop entry), the maker's small logo and the About dialog's banner.

#include <QIcon>
#include <QPixmap>

// Begins reading the icon's pictures on a thread of their own; ProgramIcon then
// waits for them. Called once at the start, on the thread of the windows.
void StartReadingProgramIcon();
QIcon ProgramIcon();
QPixmap SmallLogoPicture(); // 80 x 27 pixels
QPixmap BannerPicture();    // 299 x 100 pixels
