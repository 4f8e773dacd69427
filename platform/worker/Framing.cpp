/*
 * Puts a four-byte length in front of each message and reads it back from a receive buffer, and
 * fixes the stream settings that both ends must share.
 */
#include "platform/worker/Framing.h"

#include <cstring>

namespace qw::worker {

QDataStream& prepared(QDataStream& stream)
{
    stream.setVersion(QDataStream::Qt_6_4);
    stream.setByteOrder(QDataStream::LittleEndian);
    stream.setFloatingPointPrecision(QDataStream::DoublePrecision);
    return stream;
}

QByteArray framed(const QByteArray& message)
{
    QByteArray frame;
    frame.reserve(message.size() + 4);
    const auto length = static_cast<std::uint32_t>(message.size());
    char head[4];
    // Lowest byte first on any machine: a length of 300 goes out as 2c 01 00 00.
    for (int i = 0; i < 4; ++i)
        head[i] = static_cast<char>((length >> (8 * i)) & 0xff);
    frame.append(head, 4);
    frame.append(message);
    return frame;
}

std::optional<std::uint32_t> frameLength(const QByteArray& buffer)
{
    if (buffer.size() < 4)
        return std::nullopt;
    std::uint32_t length = 0;
    // Through unsigned char, because a signed byte of 0x80 or more would sign-extend into the
    // higher bits.
    for (int i = 0; i < 4; ++i)
        length |= std::uint32_t(static_cast<unsigned char>(buffer[i])) << (8 * i);
    return length;
}

}  // namespace qw::worker
