/*
 * Scans the raw bytes once, without parsing PDF structure: each slash starts a name, which is
 * unescaped and compared whole with a fixed list, and the first match ends the scan.
 */
#include "platform/poppler/RawScreen.h"

#include <QByteArray>

#include <array>

namespace qw::poppler::RawScreen {

namespace {

bool delimiter(char c)
{
    switch (c) {
    case '\0': case '\t': case '\n': case '\f': case '\r': case ' ':
    case '(': case ')': case '<': case '>': case '[': case ']': case '{': case '}': case '/':
    case '%':
        return true;
    default:
        return false;
    }
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

}  // namespace

bool safe(QByteArrayView bytes)
{
    static const std::array<QByteArrayView, 10> unsafe { "ObjStm", "AcroForm", "Widget", "Image",
        "JBIG2Decode", "DCTDecode", "JPXDecode", "CCITTFaxDecode", "DCT", "CCF" };
    const qsizetype size = bytes.size();
    QByteArray name;
    for (qsizetype at = 0; at < size; ++at) {
        if (bytes[at] != '/')
            continue;
        name.clear();
        qsizetype end = at + 1;
        // The longest listed name has 14 bytes, so one cut off at 17 can't equal any of them.
        for (; end < size && !delimiter(bytes[end]) && name.size() <= 16; ++end) {
            // /#49mage gives 4 * 16 + 9 = 73, an I, so it reads as Image; a # without two hex
            // digits after it is kept literally.
            const int hi = end + 2 < size && bytes[end] == '#' ? hexValue(bytes[end + 1]) : -1;
            const int lo = hi >= 0 ? hexValue(bytes[end + 2]) : -1;
            if (lo >= 0) {
                name.append(char(hi * 16 + lo));
                end += 2;
            } else {
                name.append(bytes[end]);
            }
        }
        for (QByteArrayView bad : unsafe)
            if (name == bad)
                return false;
        // The loop's own step then lands on the byte that ended the name, which may be the next
        // slash, as in /Subtype/Image.
        at = end - 1;
    }
    return true;
}

}  // namespace qw::poppler::RawScreen
