#pragma once

// An X display of the benchmark's own, started as the real-display tests start
// theirs (Xvfb choosing a free display and naming it through -displayfd), and,
// where libX11 is at hand (QF_BENCH_X11), the screen read back from outside as
// a user sees it. Linux only.

#include <QByteArray>
#include <QRect>

#include <vector>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace BenchDisplay {

class Xvfb
{
public:
    Xvfb() = default;
    Xvfb(const Xvfb &) = delete;
    Xvfb &operator=(const Xvfb &) = delete;
    ~Xvfb() { stop(); }

    // Starts the server; false (and no display) when it cannot be started.
    bool start()
    {
        int fds[2];
        if (::pipe(fds) != 0)
            return false;
        const QByteArray fd = QByteArray::number(fds[1]);
        const char *args[] = {"Xvfb", "-displayfd", fd.constData(), "-noreset", "-screen", "0", "1280x1024x24",
                              "-nolisten", "tcp", nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const int spawned = posix_spawnp(&m_pid, "Xvfb", &actions, nullptr, const_cast<char **>(args), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        if (spawned != 0) {
            m_pid = 0;
            ::close(fds[0]);
            return false;
        }
        QByteArray number;
        while (!number.endsWith('\n')) {
            pollfd p{fds[0], POLLIN, 0};
            char chunk[16];
            const ssize_t n = ::poll(&p, 1, 20000) == 1 ? ::read(fds[0], chunk, sizeof chunk) : -1;
            if (n <= 0)
                break;
            number.append(chunk, n);
        }
        ::close(fds[0]);
        if (!number.endsWith('\n')) {
            stop();
            return false;
        }
        m_name = ':' + number.trimmed();
        return true;
    }

    void stop()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            int status = 0;
            ::waitpid(m_pid, &status, 0);
        }
        m_pid = 0;
        m_name.clear();
    }

    QByteArray name() const { return m_name; } // ":N", empty before start

private:
    pid_t m_pid = 0;
    QByteArray m_name;
};

#ifdef QF_BENCH_X11
// Reads rectangles of the root window: what the screen shows, drawn or not by
// a program (screenx11.cpp, the one place that sees Xlib's names).
class Screen
{
public:
    explicit Screen(const QByteArray &display);
    Screen(const Screen &) = delete;
    Screen &operator=(const Screen &) = delete;
    ~Screen();
    bool ok() const { return m_display != nullptr; }

    // The pixels of r, one 32-bit colour a pixel with the server's padding cleared.
    QByteArray grab(const QRect &r) const;

private:
    void *m_display;
};

// A part of the screen and how it must look.
struct Region
{
    QRect rect;
    QByteArray pixels;
};

// The regions as the screen shows them now.
inline std::vector<Region> Capture(const Screen &screen, const std::vector<QRect> &rects)
{
    std::vector<Region> out;
    for (const QRect &r : rects)
        out.push_back(Region{r, screen.grab(r)});
    return out;
}

// Whether every region looks as it must; the first is read first, and the
// others only once it matches, so that a small first region keeps the server
// free for the program that draws.
inline bool Shows(const Screen &screen, const std::vector<Region> &want)
{
    for (const Region &r : want) {
        if (screen.grab(r.rect) != r.pixels)
            return false;
    }
    return true;
}
#endif

} // namespace BenchDisplay
