// What the application and its page worker say to each other, in the frames of
// platform/worker/Framing.h. Every request but `close` gets exactly one reply, in order.
#pragma once

#include "platform/worker/Framing.h"

#include <QByteArray>
#include <QDataStream>
#include <QIODevice>
#include <QImage>
#include <QRectF>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace qw::poppler::protocol {

using qw::worker::framed;
using qw::worker::frameLength;
using qw::worker::kMaxFrame;
using qw::worker::kOutOfMemoryExit;
using qw::worker::kOutOfMemoryWords;
using qw::worker::prepared;
using qw::worker::readImage;
using qw::worker::writeImage;

// A request as `write` puts it, in the stream form both sides share.
inline QByteArray message(const std::function<void(QDataStream&)>& write)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    prepared(out);
    write(out);
    return bytes;
}

enum class Op : quint8 {
    openFile,  // path
    openData,  // bytes
    page,  // handle, index, annotation-text areas; replies the page's size and turn
    lines,  // handle, area, time left
    render,  // handle, area, scale, gray, time left
    renderPixels,  // handle, pixels, scale, transparent, unrotated, time left
    close,  // handle; no reply
    // replies how many pages Poppler makes before the first it refuses or the tree's end, and
    // whether it refused one
    made,
};

enum class OpenStatus : quint8 { ok, unreadable, locked };

// How a call on a page ended inside the worker.
enum class CallEnd : quint8 {
    done,
    outOfTime,  // the worker's own deadline cut the call short
};

}  // namespace qw::poppler::protocol
