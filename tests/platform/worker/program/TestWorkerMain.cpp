// A worker program for the worker layer's tests: each request names what it does.
#include "platform/worker/Framing.h"
#include "platform/worker/ProcessTime.h"
#include "platform/worker/WorkerSide.h"

#include <QDataStream>
#include <QIODevice>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>
#include <vector>

int main(int argc, char** argv)
{
    // Where replies go, kept before begin() moves them, for a reply that is only announced.
    const int replies = ::dup(STDOUT_FILENO);
    if (!qw::worker::side::begin(argc, argv))
        return 0;
    // What "hold" keeps until "release": mapped directly, so that giving it back is never left
    // to an allocator (a sanitizer's keeps what is freed for a while).
    std::vector<void*> held;
    QByteArray message;
    while (qw::worker::side::readFrame(message)) {
        QDataStream in(message);
        qw::worker::prepared(in);
        QByteArray what;
        qint64 megabytes = 0;  // or milliseconds
        in >> what >> megabytes;  // then a payload, sent back as it came
        if (what == "echo") {
            if (!qw::worker::side::writeFrame(message))
                return 0;
        } else if (what == "announce") {
            // A frame's length of almost a gigabyte, and nothing after it.
            const char head[4] = { char(0xff), char(0xff), char(0xff), char(0x3f) };
            if (::write(replies, head, 4) != 4)
                return 0;
            for (;;)
                ::pause();
        } else if (what == "hang") {
            for (;;)
                ::pause();
        } else if (what == "grow") {
            for (qint64 i = 0; i < megabytes; ++i) {
                char* block = static_cast<char*>(std::malloc(1 << 20));
                if (!block)
                    qw::worker::side::endOutOfMemory();
                std::memset(block, 1, 1 << 20);
            }
            for (;;)
                ::pause();
        } else if (what == "creep") {
            // Grows a megabyte every millisecond, then waits: slow enough to be watched.
            for (qint64 i = 0; i < megabytes; ++i) {
                char* block = static_cast<char*>(std::malloc(1 << 20));
                if (!block)
                    qw::worker::side::endOutOfMemory();
                std::memset(block, 1, 1 << 20);
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            for (;;)
                ::pause();
        } else if (what == "hold") {
            // Takes as many megabytes and keeps them while idle, then replies.
            for (qint64 i = 0; i < megabytes; ++i) {
                void* block = ::mmap(nullptr, 1 << 20, PROT_READ | PROT_WRITE,
                    MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
                if (block == MAP_FAILED)
                    qw::worker::side::endOutOfMemory();
                std::memset(block, 1, 1 << 20);
                held.push_back(block);
            }
            if (!qw::worker::side::writeFrame(message))
                return 0;
        } else if (what == "release") {
            for (void* block : held)
                ::munmap(block, 1 << 20);
            held.clear();
            if (!qw::worker::side::writeFrame(message))
                return 0;
        } else if (what == "abort") {
            std::abort();
        } else if (what == "words") {
            // A library that gave up on an allocation and carried on.
            std::fputs("Out of memory\n", stderr);
            std::fflush(stderr);
            if (!qw::worker::side::writeFrame(message))
                return 0;
        } else if (what == "noMemory") {
            qw::worker::side::endOutOfMemory();
        } else if (what == "spin") {
            // Works for as many milliseconds of processor time (for good when negative), then
            // replies.
            using Processor = qw::worker::ProcessorClock;
            const auto until = Processor::now() + std::chrono::milliseconds(megabytes);
            volatile unsigned long turns = 0;
            while (megabytes < 0 || Processor::now() < until)
                turns = turns + 1;
            if (!qw::worker::side::writeFrame(message))
                return 0;
        } else if (what == "sleep") {
            // Waits as many milliseconds, working on nothing, then replies.
            std::this_thread::sleep_for(std::chrono::milliseconds(megabytes));
            if (!qw::worker::side::writeFrame(message))
                return 0;
        }
    }
    return 0;
}
