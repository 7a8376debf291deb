// The screen of an X display read back with Xlib, kept apart from Qt's headers,
// whose names Xlib's macros would clash with.

#include "benchdisplay.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstring>

namespace BenchDisplay {

// Holds one connection to an X display as an untyped pointer and copies root window rectangles
// through it into tightly packed 32-bit pixels; when the connection fails the pointer stays null
// and grab returns an empty array.
Screen::Screen(const QByteArray &display)
    : m_display(XOpenDisplay(display.constData()))
{
}

Screen::~Screen()
{
    if (m_display)
        XCloseDisplay(static_cast<Display *>(m_display));
}

QByteArray Screen::grab(const QRect &r) const
{
    QByteArray out;
    auto *display = static_cast<Display *>(m_display);
    if (!display || r.isEmpty())
        return out;
    // The rectangle must lie wholly on the screen: otherwise the server answers BadMatch, and
    // Xlib's default error handler ends the process.
    XImage *image = XGetImage(display, DefaultRootWindow(display), r.x(), r.y(), unsigned(r.width()),
                              unsigned(r.height()), AllPlanes, ZPixmap);
    if (!image)
        return out;
    out.resize(qsizetype(r.width()) * r.height() * 4);
    auto *p = reinterpret_cast<quint32 *>(out.data());
    for (int y = 0; y < r.height(); ++y) {
        if (image->bits_per_pixel == 32) {
            const char *row = image->data + qsizetype(y) * image->bytes_per_line;
            for (int x = 0; x < r.width(); ++x) {
                quint32 v;
                // Copied bytewise, as image data is a char buffer; the mask then turns 0xFF102030
                // into 0x00102030, so padding cannot upset Shows' comparison.
                std::memcpy(&v, row + 4 * x, 4);
                *p++ = v & 0xffffffu;
            }
        } else {
            for (int x = 0; x < r.width(); ++x)
                *p++ = quint32(XGetPixel(image, x, y));
        }
    }
    XDestroyImage(image);
    return out;
}

} // namespace BenchDisplay
