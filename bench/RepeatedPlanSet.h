// A large real set for the export benchmarks: the real plan sets repeated into one file of about
// 250 pages, made with qpdf in a temporary folder. Each repetition is copied under its own name
// first, so that qpdf copies its objects again instead of sharing them: every sheet of the large
// set owns its streams, as the sheets of a real set do. Also a sampler of the process's peak
// anonymous memory (the mapped source and shared libraries left out). Header-only.
#pragma once

#include "tests/support/TestSupport.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>

namespace qw {

namespace repeated {

// The real sets in the order they repeat, and their page counts.
inline const std::vector<std::pair<std::string, int>>& parts()
{
    static const std::vector<std::pair<std::string, int>> all
        = { { "qed-6", 6 }, { "kegonsa-15-rot", 15 } };
    return all;
}

inline constexpr int kRepeats = 12;  // 12 x 21 = 252 pages

// The large set, made once per process; lives in a temporary folder until the process ends.
// Throws when a real set is missing or qpdf fails.
inline const std::filesystem::path& largeSet()
{
    static qwtest::TempDir dir;
    static const std::filesystem::path path = [] {
        std::vector<std::string> args { "--empty", "--pages" };
        for (int r = 0; r < kRepeats; ++r) {
            for (const auto& [name, pages] : parts()) {
                const auto from = qwtest::plansetsDir() / (name + ".pdf");
                if (!std::filesystem::exists(from))
                    throw std::runtime_error("plan set missing: " + from.string());
                const auto copy = dir / (name + "-" + std::to_string(r) + ".pdf");
                std::filesystem::copy_file(from, copy);
                args.push_back(copy.string());
            }
        }
        args.push_back("--");
        const auto out = dir / "repeated-252.pdf";
        args.push_back(out.string());
        const auto r = qwtest::run("qpdf", args);
        if (r.exitCode != 0 && r.exitCode != 3)
            throw std::runtime_error("qpdf could not make the large set: " + r.err);
        for (int rep = 0; rep < kRepeats; ++rep)
            for (const auto& [name, pages] : parts())
                std::filesystem::remove(dir / (name + "-" + std::to_string(rep) + ".pdf"));
        return out;
    }();
    return path;
}

inline std::int64_t statusKib(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(field) + ":";
    while (std::getline(status, line))
        if (line.rfind(prefix, 0) == 0)
            return std::stoll(line.substr(prefix.size()));
    return 0;
}

// Samples RssAnon every 5 ms while it lives (more often costs the measured run a core); peakKib() is the highest seen.
class AnonPeak {
public:
    AnonPeak()
        : m_thread([this] {
            while (!m_done.load()) {
                sample();
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        })
    {
    }
    ~AnonPeak() { stop(); }
    AnonPeak(const AnonPeak&) = delete;
    AnonPeak& operator=(const AnonPeak&) = delete;

    void stop()
    {
        if (m_thread.joinable()) {
            m_done = true;
            m_thread.join();
            sample();
        }
    }
    std::int64_t peakKib() const { return m_peak.load(); }

private:
    void sample()
    {
        const std::int64_t now = statusKib("RssAnon");
        std::int64_t seen = m_peak.load();
        while (now > seen && !m_peak.compare_exchange_weak(seen, now)) { }
    }

    std::atomic<bool> m_done { false };
    std::atomic<std::int64_t> m_peak { 0 };
    std::thread m_thread;
};

// CPU seconds (user and system) used so far by this process, or by its finished children.
inline double cpuSeconds(int who)
{
    rusage usage {};
    getrusage(who, &usage);
    auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Wall-clock and CPU seconds of a piece of work: on a busy machine the CPU figures compare more
// fairly, as long as the work runs on one core.
struct Seconds {
    double wall = 0;
    double cpu = 0;
    Seconds& operator+=(const Seconds& o)
    {
        wall += o.wall;
        cpu += o.cpu;
        return *this;
    }
};

// Times `work` on this process.
template <typename Work> Seconds timed(Work&& work)
{
    const auto start = std::chrono::steady_clock::now();
    const double cpu = cpuSeconds(RUSAGE_SELF);
    work();
    return { std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
        cpuSeconds(RUSAGE_SELF) - cpu };
}

// qpdf's own split of `source` into one file per page, keeping unreferenced resources.
inline Seconds qpdfSplitSeconds(const std::filesystem::path& source)
{
    qwtest::TempDir out;
    const double cpu = cpuSeconds(RUSAGE_CHILDREN);
    const auto start = std::chrono::steady_clock::now();
    const auto r = qwtest::run("qpdf",
        { "--split-pages", "--remove-unreferenced-resources=no", source.string(),
            (out / "page.pdf").string() });
    const double seconds
        = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (r.exitCode != 0 && r.exitCode != 3)
        throw std::runtime_error("qpdf split failed: " + r.err);
    return { seconds, cpuSeconds(RUSAGE_CHILDREN) - cpu };
}

}  // namespace repeated

}  // namespace qw
