// A benchmark program's main: a Qt application of type App (for fonts, or widgets), offscreen
// unless the environment names a platform, then every benchmark the command line selects.
#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <benchmark/benchmark.h>

#include <functional>

namespace qw {

namespace qwbench {

// `after` runs once the benchmarks have ended, while the application still exists.
template <class App>
int runBenchmarks(int argc, char** argv, const std::function<void()>& after = {})
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");  // no window is shown
    App app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (after)
        after();
    return 0;
}

}  // namespace qwbench

}  // namespace qw
