// What a worker program's main() does on its side of the channel (WorkerProcess.h starts it with
// its channel on standard input and output, its standard error kept by the client, and the
// address space it may grow by as its one argument).
//
//     int main(int argc, char** argv)
//     {
//         if (!qw::worker::side::begin(argc, argv))
//             return 0;
//         QByteArray message;
//         while (qw::worker::side::readFrame(message))
//             ... qw::worker::side::writeFrame(answer) ...
//     }
#pragma once

#include <QByteArray>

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

// Says that an allocation failed the way the client recognises (WorkerProcess calls the end out
// of memory) and ends the process: what is left of its state can't be trusted.
[[noreturn]] void endOutOfMemory();

}  // namespace qw::worker::side
