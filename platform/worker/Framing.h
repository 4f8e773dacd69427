// How the application and a worker of ours send each other messages. Each message is a frame:
// its length as a 32-bit number, then the message, written with QDataStream in one fixed byte
// order and version. Images travel as raw pixels with their size and format (a QImage's own
// stream form would compress them, which costs far more than the copy).
#pragma once

#include <QByteArray>
#include <QDataStream>
class QImage;

#include <cstdint>
#include <optional>

namespace qw::worker {

// A frame longer than this is damage, never a message: the largest is an image (a page drawn
// for the screen is tens of megabytes) or a rewritten file handed over for reading.
constexpr std::uint32_t kMaxFrame = 1u << 30;

// What a worker prints, and the status it ends with, when an allocation fails (Poppler's own
// allocator prints the same words before it aborts): the client then calls the end out of memory.
constexpr const char* kOutOfMemoryWords = "Out of memory";
constexpr int kOutOfMemoryExit = 3;

// A QDataStream over a message being written or read, in one fixed byte order and version.
QDataStream& prepared(QDataStream& stream);

// `message` with its length in front.
QByteArray framed(const QByteArray& message);
// The length of the frame at the start of `buffer`, once its four bytes are there.
std::optional<std::uint32_t> frameLength(const QByteArray& buffer);

void writeImage(QDataStream& out, const QImage& image);
// The image as written; null when the message holds none or is damaged, or when its pixels can't
// be allocated (then `outOfMemory`, when given, is set).
QImage readImage(QDataStream& in, bool* outOfMemory = nullptr);

}  // namespace qw::worker
