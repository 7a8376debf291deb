// Wine's packet layout header for the tablet interface (see wintab.h here).
#include "/usr/include/wine/wine/windows/pktdef.h"
