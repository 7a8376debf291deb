#pragma once

// What the picture's library gives out: the dialog, its summary, the layout
// functions its tests call and the entry points the program resolves. The rest
// stays inside (on Windows a library that marks some symbols exports no others).

#include <QtGlobal>

#ifdef QF_VERLAUF_BUILD
#  define QF_VERLAUF_EXPORT Q_DECL_EXPORT
#else
#  define QF_VERLAUF_EXPORT Q_DECL_IMPORT
#endif
