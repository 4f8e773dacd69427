// What the application and its page worker say to each other. Each message is a frame: its
// length as a 32-bit number, then the message written with QDataStream. Every request but
// `close` gets exactly one reply, in order.
//
// Images travel as raw pixels with their size and format (a QImage's own stream form would
// compress them, which costs far more than the copy).
#pragma once

#include <QByteArray>
#include <QDataStream>
#include <QImage>
#include <QRectF>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace qw::poppler::protocol {

// A frame longer than this is damage, never a message: the largest is a rendered image (a page
// drawn for the screen is tens of megabytes) or a rewritten file handed over for reading.
constexpr std::uint32_t kMaxFrame = 1u << 30;

enum class Op : quint8 {
    openFile,  // path
    openData,  // bytes
    page,  // handle, index, annotation-text areas; replies the page's size and turn
    lines,  // handle, area, time left
    render,  // handle, area, scale, gray, time left
    renderPixels,  // handle, pixels, scale, transparent, unrotated, time left
    close,  // handle; no reply
};

enum class OpenStatus : quint8 { ok, unreadable, locked };

// How a call on a page ended inside the worker.
enum class CallEnd : quint8 {
    done,
    outOfTime,  // the worker's own deadline cut the call short
};

// What the worker prints, and the status it ends with, when an allocation fails: Poppler's own
// allocator prints the same words before it aborts.
constexpr const char* kOutOfMemoryWords = "Out of memory";
constexpr int kOutOfMemoryExit = 3;

// A QDataStream over a message being written or read, in one fixed byte order and version.
QDataStream& prepared(QDataStream& stream);

// `frame` with its length in front.
QByteArray framed(const QByteArray& message);
// The length of the frame at the start of `buffer`, once its four bytes are there.
std::optional<std::uint32_t> frameLength(const QByteArray& buffer);

void writeImage(QDataStream& out, const QImage& image);
QImage readImage(QDataStream& in);

}  // namespace qw::poppler::protocol
