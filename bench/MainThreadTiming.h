// What the application benchmarks share: an application that times every event the main thread
// handles (the longest is what the user feels as a stall), and a loop that runs events until a
// condition holds.
#pragma once

#include "bench/BenchMain.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>

namespace qw {

namespace qwbench {

// App is QGuiApplication or QApplication.
template <class App>
class TimedApplication : public App {
public:
    using App::App;
    bool notify(QObject* receiver, QEvent* event) override
    {
        const auto start = std::chrono::steady_clock::now();
        const bool handled = App::notify(receiver, event);
        const double ms
            = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                  .count();
        longestMs = std::max(longestMs, ms);
        return handled;
    }
    double longestMs = 0;
};

// Runs the event loop until `done` holds; false after `ms` milliseconds.
inline bool runUntil(const std::function<bool()>& done, int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(200);
    }
    return true;
}

// A benchmark program's main over a timed App.
template <class App>
int runTimedBenchmarks(int argc, char** argv)
{
    return runBenchmarks<TimedApplication<App>>(argc, argv);
}

}  // namespace qwbench

}  // namespace qw
