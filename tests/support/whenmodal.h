#pragma once

// Acting on a modal window that a flow opens, for tests that run the real
// modal display.

#include <QApplication>
#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>

namespace QfTest {

// Runs `act` on the first modal widget of type T once it shows, polling the event
// loop; gives up after a few seconds so that a missing dialog fails the test
// instead of hanging it.
template<typename T>
void whenModalShows(std::function<void(T *)> act)
{
    auto *timer = new QTimer;
    auto tries = std::make_shared<int>(0);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, tries, act] {
        if (auto *w = qobject_cast<T *>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            act(w);
        } else if (++*tries > 500) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start();
}

} // namespace QfTest
