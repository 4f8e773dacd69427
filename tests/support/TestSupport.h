// Helpers shared by the tests and benchmarks: files, temporary folders, running the referee
// tools (qpdf, pdftoppm, pdftotext, tesseract) without a shell, and hand-written PDF fixtures.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qwtest {

// The real plan sets (../shared/plansets from the project root); empty when absent.
std::filesystem::path plansetsDir();
// plansetsDir() / name; fails the calling test when the file is missing.
std::filesystem::path planset(const std::string& name);

std::string readFile(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, const std::string& bytes);

// A fresh private folder, removed with everything in it when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return m_path; }
    std::filesystem::path operator/(const std::string& name) const { return m_path / name; }

private:
    std::filesystem::path m_path;
};

struct RunResult {
    int exitCode = -1;       // -1 when the program could not be started or was killed
    std::string out;
    std::string err;
};
// Runs a program found on PATH with the given arguments (no shell), capturing both outputs.
RunResult run(const std::string& program, const std::vector<std::string>& args);

// Fills in a hand-written PDF: every "N G obj" at the start of a line is recorded, "{{xref}}"
// becomes a classic cross-reference table of those objects and "{{startxref}}" its offset,
// "{{len:N}}" becomes the byte length of the stream of object N (text between "stream\n" and
// "\nendstream"). Objects missing from the numbering get free entries.
std::string fixupPdf(const std::string& templ);

// A PDF of `pages` empty pages of the given size in points, all sharing one empty content stream.
// Written directly: large sets come cheap, also under the sanitizers.
std::string blankPagesPdf(int pages, double width, double height);

// Deflates `repeat` copies of `body` between `head` and `tail`, a piece at a time, so a large
// output never stands in memory unpacked.
std::string deflateRepeated(
    std::string_view head, std::string_view body, int repeat, std::string_view tail);
// `data` deflated (zlib format).
std::string deflate(std::string_view data);

// Ways another file takes a file's place: `bytes` written over it, or renamed onto it.
struct FileReplacement {
    const char* name;
    std::function<void(const std::filesystem::path&)> replace;
};
std::vector<FileReplacement> fileReplacements(std::string bytes);

// The name of the thread that starts worker processes and lives as long as the process
// (WorkerProcess::kStarterThreadName).
inline constexpr const char* kWorkerStarterThread = "qw-worker-start";
// Threads of this process but that one, once it has no more than `expected` or a second has
// passed: a joined thread may take a moment to leave the list.
int threadCount(int expected = 1 << 20);

// How far this process grows while the object lives: from what it holds when made to its peak
// since (the peak is reset when it is made).
class MemoryGrowth {
public:
    MemoryGrowth();
    std::uint64_t bytes() const;

private:
    std::uint64_t m_start = 0;
};

// While it lives, no file this process (or a worker it starts) writes may grow past `bytes`: a
// write past it fails with EFBIG, as a full disk fails one with ENOSPC. The signal such a write
// raises is ignored meanwhile, in the workers too.
class FileSizeLimit {
public:
    explicit FileSizeLimit(std::uint64_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    std::uint64_t m_soft = 0;
    void (*m_handler)(int) = nullptr;
};

// A process of ours as /proc shows it: its id, whether it is running (state R) and its resident
// memory in KiB.
struct ChildProcess {
    int pid = 0;
    bool running = false;
    long residentKib = 0;
    double cpuSeconds = 0;  // user and system time it has used
};
// The live children of this process whose program is named `name` (the page workers are
// "quirewell-pages").
std::vector<ChildProcess> childProcesses(const std::string& name = "quirewell-pages");

}  // namespace qwtest
