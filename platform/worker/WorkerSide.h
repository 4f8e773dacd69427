// What a worker program's main() does on its side of the channel (WorkerProcess.h starts it with
// its channel on standard input and output, its standard error kept by the client, and the
// address space it may grow by as its one argument).
//
//     int main(int argc, char** argv)
//     {
//         if (!qw::worker::side::begin(argc, argv))
//             return 0;
//         qw::worker::side::serve([](QDataStream& in, QDataStream& out) { ... });
//     }
#pragma once

#include <QByteArray>
#include <QDataStream>

#include <functional>

namespace qw::worker::side {

// Asks to die with the process that started this one, points standard output at standard error
// (so that nothing a library prints is taken for a reply; replies go where standard output went),
// and bounds the address space at what it holds now plus argv[1] bytes (skipped under the
// sanitizers, which reserve terabytes of it up front: there the client's watch on resident memory
// is the bound). False when the parent is already gone.
bool begin(int argc, char** argv);

// The next request; false when the input ended or is no frame.
bool readFrame(QByteArray& message);
// Sends a reply; false when the client is gone.
bool writeFrame(const QByteArray& message);

// What an answer to one request says: send the reply, send nothing, or end the worker (the
// request could not be read or came out of order).
enum class Answer { reply, noReply, end };
// The request loop most workers run after begin(): each request goes to `answer` with a stream
// over it and one for its reply, both prepared; an allocation that fails in `answer` ends the
// worker out of memory. Returns when the input ends, the client is gone or `answer` says end.
void serve(const std::function<Answer(QDataStream& in, QDataStream& out)>& answer);
// Says that an allocation failed the way the client recognises (WorkerProcess calls the end out
// of memory) and ends the process: what is left of its state can't be trusted.
[[noreturn]] void endOutOfMemory();

}  // namespace qw::worker::side
