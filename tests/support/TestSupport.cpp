/*
 * Gives tests their files, child processes, PDF bytes and readings of the process's own state.
 * Programs are spawned without a shell and both outputs are drained through pipes until they
 * close, after which the exit status is collected. The PDF builders work on strings and derive
 * byte offsets from positions in them, so text before a recorded offset must not change
 * afterwards. Thread, child and memory figures are parsed from /proc, which ties this code to
 * Linux. The classes that change process or file system state undo it in their destructors.
 */
#include "tests/support/TestSupport.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <malloc.h>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include <zlib.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace qwtest {

std::filesystem::path plansetsDir()
{
    // A variable that is set but empty counts as unset and falls through to the built-in default.
    if (const char* env = std::getenv("QW_PLANSETS_DIR"); env && *env)
        return env;
#ifdef QW_PLANSETS_DEFAULT
    return QW_PLANSETS_DEFAULT;
#else
    return {};
#endif
}

std::filesystem::path planset(const std::string& name)
{
    auto path = plansetsDir() / name;
    if (!std::filesystem::exists(path))
        throw std::runtime_error("missing real plan set: " + path.string());
    return path;
}

std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path.string());
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

TempDir::TempDir()
{
    // mkdtemp replaces the six X characters in place, so the string must be writable and holds the
    // real folder name afterwards.
    std::string templ = (std::filesystem::temp_directory_path() / "qwtest-XXXXXX").string();
    if (!mkdtemp(templ.data()))
        throw std::runtime_error("mkdtemp failed");
    m_path = templ;
}

TempDir::~TempDir()
{
    // The overload with an error code keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
}

RunResult run(const std::string& program, const std::vector<std::string>& args)
{
    RunResult result;
    int outPipe[2], errPipe[2];
    // Close-on-exec keeps the original pipe ends out of started programs. The copies made by dup2
    // as descriptors 1 and 2 do not inherit the flag, so the child still has its outputs.
    if (pipe2(outPipe, O_CLOEXEC) != 0)
        return result;
    if (pipe2(errPipe, O_CLOEXEC) != 0) {
        close(outPipe[0]);
        close(outPipe[1]);
        return result;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);

    // The pointers borrow from program and args, which outlive the spawn call, and the list has to
    // end with a null pointer.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    pid_t pid = 0;
    int rc = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must give up its own write ends, or the reads below would never see end of file
    // after the child exits.
    close(outPipe[1]);
    close(errPipe[1]);
    if (rc != 0) {
        close(outPipe[0]);
        close(errPipe[0]);
        return result;
    }
    // Both pipes are served together: reading one to its end first could hang once the child fills
    // the other and blocks on it.
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    int open = 2;
    char buf[65536];
    while (open > 0) {
        if (poll(fds, 2, -1) < 0)
            break;
        for (int i = 0; i < 2; ++i) {
            // A hang-up may come without POLLIN, so it leads to a read too, and the read's zero
            // result is what closes the pipe.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            ssize_t n = read(fds[i].fd, buf, sizeof buf);
            if (n > 0) {
                sinks[i]->append(buf, static_cast<size_t>(n));
            } else {
                close(fds[i].fd);
                // poll skips negative descriptors, so the finished pipe drops out while the other
                // goes on.
                fds[i].fd = -1;
                --open;
            }
        }
    }
    int status = 0;
    waitpid(pid, &status, 0);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

std::string fixupPdf(const std::string& templ)
{
    // Stream lengths first: they change offsets.
    std::string text = templ;
    static const std::regex lenRe(R"(\{\{len:(\d+)\}\})");
    std::smatch m;
    // Each pass replaces the first placeholder left and searches again from the start, because the
    // replacement shifts the text behind it.
    while (std::regex_search(text, m, lenRe)) {
        const std::string objHead = "\n" + m[1].str() + " 0 obj";
        size_t objAt = text.find(objHead);
        // A failed search hands npos on through the next steps, so the single check on end covers
        // a missing object, stream or endstream. The leading newline in objHead keeps object 1
        // from matching inside "11 0 obj".
        size_t start = objAt == std::string::npos ? objAt : text.find("stream\n", objAt);
        size_t end = start == std::string::npos ? start : text.find("\nendstream", start);
        if (end == std::string::npos)
            throw std::runtime_error("fixupPdf: no stream for object " + m[1].str());
        // The 7 is the length of "stream\n". In "stream\nabc\nendstream" start is 0 and end is 10,
        // which gives 3.
        const size_t len = end - (start + 7);
        text.replace(static_cast<size_t>(m.position(0)), static_cast<size_t>(m.length(0)),
                     std::to_string(len));
    }

    std::map<long, size_t> offsets;
    static const std::regex objRe(R"((^|\n)(\d+) (\d+) obj\b)");
    size_t xrefAt = text.find("{{xref}}");
    // Only objects ahead of the table are recorded. They do not move when the placeholder grows
    // into the table, so their offsets stay right.
    const std::string head = text.substr(0, xrefAt);
    for (auto it = std::sregex_iterator(head.begin(), head.end(), objRe); it != std::sregex_iterator();
         ++it) {
        const auto& mm = *it;
        // Group 2 is the object number, so the offset skips the newline matched before it. When a
        // number occurs twice, the later object wins.
        offsets[std::stol(mm[2].str())] = static_cast<size_t>(mm.position(2));
    }
    if (xrefAt == std::string::npos)
        return text;
    long maxObj = offsets.empty() ? 0 : offsets.rbegin()->first;
    std::ostringstream xref;
    // The count includes entry 0, the head of the free list, so a highest object of 5 gives "0 6".
    // Each entry must be exactly 20 bytes, line ending included, because readers seek by entry
    // number.
    xref << "xref\n0 " << (maxObj + 1) << "\n0000000000 65535 f\r\n";
    char line[32];
    for (long n = 1; n <= maxObj; ++n) {
        auto found = offsets.find(n);
        if (found == offsets.end())
            snprintf(line, sizeof line, "%010d 00000 f\r\n", 0);
        else
            snprintf(line, sizeof line, "%010zu 00000 n\r\n", found->second);
        xref << line;
    }
    // The 8 and the 13 below are the lengths of the placeholders. The table begins where its
    // placeholder stood, so xrefAt is also the value for startxref.
    text.replace(xrefAt, 8, xref.str());
    size_t startAt = text.find("{{startxref}}");
    if (startAt != std::string::npos)
        text.replace(startAt, 13, std::to_string(xrefAt));
    return text;
}

std::string blankPagesPdf(int pages, double width, double height)
{
    std::string out = "%PDF-1.4\n";
    std::vector<std::size_t> offsets;
    // The offset is taken before the object is appended, and the object's number is the count of
    // offsets so far. Calls must therefore follow the numbering that the references in the bodies
    // assume.
    const auto object = [&](const std::string& body) {
        offsets.push_back(out.size());
        out += std::to_string(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
    };
    // 1 catalog, 2 page tree, 3 the shared content, then the pages.
    object("<< /Type /Catalog /Pages 2 0 R >>");
    std::string kids;
    // Pages are numbered from 4 on, so two pages give "4 0 R 5 0 R ".
    for (int i = 0; i < pages; ++i)
        kids += std::to_string(4 + i) + " 0 R ";
    object("<< /Type /Pages /Count " + std::to_string(pages) + " /Kids [ " + kids + "] >>");
    object("<< /Length 0 >>\nstream\n\nendstream");
    std::ostringstream box;
    box << "[0 0 " << width << ' ' << height << ']';
    for (int i = 0; i < pages; ++i)
        object("<< /Type /Page /Parent 2 0 R /MediaBox " + box.str() + " /Contents 3 0 R >>");
    const std::size_t xref = out.size();
    out += "xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f \n";
    char entry[24];
    for (std::size_t offset : offsets) {
        // Space and newline fill the entry up to 20 bytes, which with the closing zero fits the 24
        // of the buffer.
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
        out += entry;
    }
    out += "trailer\n<< /Size " + std::to_string(offsets.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
        + std::to_string(xref) + "\n%%EOF\n";
    return out;
}

std::string deflateRepeated(
    std::string_view head, std::string_view body, int repeat, std::string_view tail)
{
    z_stream z {};
    if (deflateInit(&z, 9) != Z_OK)
        throw std::runtime_error("deflateInit failed");
    std::string out;
    char buffer[1 << 16];
    // All pieces go through one z_stream, so the result is a single zlib stream and matches can
    // reach back into earlier pieces. Only the last piece may be fed with Z_FINISH.
    auto feed = [&](std::string_view piece, int flush) {
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(piece.data()));
        z.avail_in = static_cast<uInt>(piece.size());
        // A completely filled buffer may mean more output is waiting. Room left over means zlib
        // has taken in the whole piece, or with Z_FINISH has ended the stream.
        do {
            z.next_out = reinterpret_cast<Bytef*>(buffer);
            z.avail_out = sizeof buffer;
            deflate(&z, flush);
            out.append(buffer, sizeof buffer - z.avail_out);
        } while (z.avail_out == 0);
    };
    feed(head, Z_NO_FLUSH);
    for (int i = 0; i < repeat; ++i)
        feed(body, Z_NO_FLUSH);
    feed(tail, Z_FINISH);
    deflateEnd(&z);
    return out;
}

std::string deflate(std::string_view data)
{
    // The data passes as the head with no repeats, and the empty tail still brings the Z_FINISH
    // that completes the stream.
    return deflateRepeated(data, {}, 0, {});
}

std::vector<FileReplacement> fileReplacements(std::string bytes)
{
    // Both functions share one copy of the bytes, which lives as long as either of them.
    auto shared = std::make_shared<const std::string>(std::move(bytes));
    return {
        { "another set copied over it",
            [shared](const std::filesystem::path& path) { writeFile(path, *shared); } },
        { "another set renamed onto it",
            [shared](const std::filesystem::path& path) {
                // The new file is made in the same folder, so the rename stays within one file
                // system and swaps the file in one step. A reader holding the old file open keeps
                // the old content, unlike with the overwrite above.
                writeFile(path.parent_path() / "other.pdf", *shared);
                std::filesystem::rename(path.parent_path() / "other.pdf", path);
            } },
    };
}

int threadCount(int expected)
{
    // The count is repeated every 10 ms until it is low enough or the second is over, and the last
    // count is returned either way. The default for expected is so high that the first count
    // normally returns at once.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    for (;;) {
        int n = 0;
        for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
            // The thread that starts worker processes lives as long as the process: no work of
            // a test's.
            std::ifstream comm(entry.path() / "comm");
            std::string name;
            std::getline(comm, name);
            if (name != kWorkerStarterThread)
                ++n;
        }
        if (n <= expected || std::chrono::steady_clock::now() > until)
            return n;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

namespace {

// User and system time from /proc/<pid>/stat (the 14th and 15th fields, after the name in
// parentheses, which may hold spaces).
double cpuSeconds(const std::filesystem::directory_entry& process)
{
    std::ifstream file(process.path() / "stat");
    std::string stat;
    std::getline(file, stat);
    // The last parenthesis is taken because the name may contain some itself.
    const std::size_t end = stat.rfind(')');
    if (end == std::string::npos)
        return 0;
    // Skipping the parenthesis and the space puts the state first, which is why the loop starts
    // counting at 3.
    std::istringstream fields(stat.substr(end + 2));
    std::string field;
    unsigned long long user = 0, system = 0;
    // Fields from the 3rd (state) on: utime is the 14th, stime the 15th.
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14)
            user = std::strtoull(field.c_str(), nullptr, 10);
        else if (i == 15)
            system = std::strtoull(field.c_str(), nullptr, 10);
    }
    // The times are in clock ticks: 250 ticks at 100 per second make 2.5 seconds.
    return double(user + system) / double(::sysconf(_SC_CLK_TCK));
}

}  // namespace

std::vector<ChildProcess> childProcesses(const std::string& name)
{
    std::vector<ChildProcess> found;
    const int self = int(::getpid());
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string id = entry.path().filename().string();
        // Only names made of digits are processes; entries such as "self" and "meminfo" are passed
        // over.
        if (id.empty() || id.find_first_not_of("0123456789") != std::string::npos)
            continue;
        // A process that ends before this opens leaves nothing to read, so parent stays -1 and the
        // entry is dropped.
        std::ifstream status(entry.path() / "status");
        std::string line, comm;
        char state = 0;
        int parent = -1;
        long resident = 0;
        while (std::getline(status, line)) {
            if (line.rfind("Name:", 0) == 0)
                comm = line.substr(line.find_first_not_of(" \t", 5));
            else if (line.rfind("State:", 0) == 0)
                state = line[line.find_first_not_of(" \t", 6)];
            else if (line.rfind("PPid:", 0) == 0)
                parent = std::atoi(line.c_str() + 5);
            else if (line.rfind("VmRSS:", 0) == 0)
                resident = std::atol(line.c_str() + 6);
        }
        // The kernel keeps 15 characters of a program's name.
        if (parent == self && state != 'Z' && comm == name.substr(0, 15))
            found.push_back({ std::atoi(id.c_str()), state == 'R', resident, cpuSeconds(entry) });
    }
    return found;
}

namespace {

// A field of /proc/self/status ("VmRSS", "VmHWM") in bytes; 0 when it can't be read.
std::uint64_t ownMemory(const std::string& field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // The colon is part of the match, so a longer field name with the same beginning is not
        // taken. The kernel gives KiB, and the shift by 10 makes bytes: 2048 becomes 2097152.
        if (line.rfind(field + ":", 0) == 0)
            return std::uint64_t(std::strtoull(line.c_str() + field.size() + 1, nullptr, 10))
                << 10;
    }
    return 0;
}

}  // namespace

// Free heap goes back to the system before the start value is read. Otherwise later allocations
// could reuse those pages without raising resident memory, and the growth would not show.
MemoryGrowth::MemoryGrowth()
{
    ::malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";  // the peak starts again from here
    m_start = ownMemory("VmRSS");
}

std::uint64_t MemoryGrowth::bytes() const
{
    const std::uint64_t peak = ownMemory("VmHWM");
    // A peak at or below the start gives 0, where the unsigned subtraction would wrap around.
    return peak > m_start ? peak - m_start : 0;
}

FileSizeLimit::FileSizeLimit(std::uint64_t bytes)
{
    struct rlimit limit {};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    m_soft = limit.rlim_cur;
    // Only the soft limit is lowered. The hard limit stays, so the destructor can raise the soft
    // one again without privileges.
    limit.rlim_cur = bytes;
    // The signal is ignored before the limit takes effect, since its default action would end the
    // process on a write that is too long. The destructor goes the other way round: limit first,
    // then handler.
    m_handler = std::signal(SIGXFSZ, SIG_IGN);
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

FileSizeLimit::~FileSizeLimit()
{
    struct rlimit limit {};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = m_soft;
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, m_handler);
}

}  // namespace qwtest
