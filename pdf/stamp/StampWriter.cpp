/*
 * Writes a stamped PDF as an incremental update: the source's bytes, then new objects, then a
 * cross-reference table whose /Prev leads back to the source's newest one. The constructor parses
 * the overlay and matches its pages to the targets; write() copies, stamps, drains the queue of
 * overlay objects that references asked for, and ends with the table. Output gathers in `buffer`,
 * and flush() passes it to both file and hash. beginObject() records offsets as objects are
 * written, so writeXref() must come after them. When the source is encrypted, strings and streams
 * are encrypted for the object they land in.
 */
#include "pdf/stamp/StampWriter.h"

#include "pdf/reader/PDFError.h"
#include "pdf/stamp/ExactStampError.h"
#include "pdf/stamp/PageRecord.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <locale.h>

namespace qw {

namespace {

constexpr double kOriginSlack = 0.01;
constexpr double kSizeSlack = 0.05;

locale_t cLocale()
{
    // Built on first use and kept for the life of the process, so it is never freed.
    static const locale_t loc = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
    return loc;
}

bool isStringToken(const PDFObj& v)
{
    if (!v.isRaw())
        return false;
    const auto t = v.token();
    // Dictionaries have a kind of their own, so a raw token opening with '<' is a hex string.
    return !t.empty() && (t.front() == '(' || t.front() == '<');
}

std::string decimal(std::int64_t n)
{
    return std::to_string(n);
}

}  // namespace

StampWriter::StampWriter(
    PageStamper& stamper, Bytes bytes, std::vector<int> targets, std::int64_t allowance)
    : s(stamper)
    , src(*stamper.source)
    , security(stamper.source->security)
    , onto(std::move(targets))
    , room(allowance)
    , numbers(stamper.numbers)
{
    // The bytes move into shared storage before parsing, because the parser gets a bare pointer
    // into them along with the holder that keeps them alive.
    overlayData = std::make_shared<const Bytes>(std::move(bytes));
    const auto holder = overlayData;
    overlay = std::make_unique<PDFSource>(
        PDFBytes::fromData(holder, holder->data(), holder->size()), [] { return false; }, false);
    overlayPages = overlay->pages();

    // Overlay page i goes onto page onto[i], so the two counts must match.
    if (overlayPages.size() != onto.size())
        throw PDFError::damaged("the stamp's pages");
    const std::set<int> distinct(onto.begin(), onto.end());
    // A repeated target shrinks the set: {2, 2} leaves one entry against two, and is refused.
    if (distinct.size() != onto.size())
        throw PDFError::damaged("the stamp's pages");

    for (std::size_t i = 0; i < onto.size(); ++i) {
        const int p = onto[i];
        // The range tests come first, as they guard the index into pageRecords.
        if (p < 0 || std::size_t(p) >= s.pages.size() || !s.pageRecords[std::size_t(p)])
            throw PDFError::damaged("a page that can't be stamped");
        const auto box = parchway::readBox(overlayPages[i].inherited.lookup("MediaBox"), *overlay);
        const auto& size = s.pageRecords[std::size_t(p)]->visibleSize;
        // The overlay page must start at the origin and match the target's visible size, not its
        // full media box. For a visible width of 612, an overlay 612.04 wide passes and one 612.1
        // wide doesn't.
        if (!box || std::abs(box->x) >= kOriginSlack || std::abs(box->y) >= kOriginSlack
            || std::abs(box->width - size.width) >= kSizeSlack
            || std::abs(box->height - size.height) >= kSizeSlack)
            throw PDFError::damaged("the stamp's page size");
    }

}

void StampWriter::flush(bool force)
{
    if (!force && buffer.size() <= kFlushAbove)
        return;
    // Checked before writing, so the file never outgrows the allowance. With 900 bytes out, 200
    // buffered and room for 1000, this throws and none of the 200 are written.
    if (position + std::int64_t(buffer.size()) > room)
        throw ExactStampError::cannotWrite();
    const auto view = crypto::bytesOf(buffer);
    handle->write(view);
    hash.update(view);
    position += std::int64_t(buffer.size());
    buffer.clear();
}

std::int64_t StampWriter::offsetHere() const
{
    // Offsets count from the PDF header, not from the start of the file. With 10 bytes ahead of
    // the header, file position 1010 is recorded as 1000.
    return position + std::int64_t(buffer.size()) - src.bytes.headerOffset();
}

void StampWriter::beginObject(std::int64_t num, std::int64_t gen)
{
    // Takes the current end of output as the object's offset, so nothing may be appended between
    // this and the header below. A second call for the same number replaces the first entry, and
    // the table then points to the later object.
    offsets[num] = { offsetHere(), gen };
    append(decimal(num) + " " + decimal(gen) + " obj\n");
}

void StampWriter::writeStream(std::int64_t num, std::string_view extra, const Bytes& bytes)
{
    // Encryption can change the size, so /Length is counted from the stored bytes. `extra` is
    // written as given; a string inside it isn't encrypted here.
    const Bytes stored = security ? security->encrypt(bytes, num, 0, true) : bytes;
    beginObject(num, 0);
    append("<<" + std::string(extra) + " /Length " + decimal(std::int64_t(stored.size()))
        + ">>\nstream\n");
    append(stored);
    append("\nendstream\nendobj\n");
    flush(false);
}

// Serializes recursively with each token as it stands, and never encrypts. That suits dictionary
// keys and the trailer's values, whose strings stay clear even in an encrypted file.
std::string StampWriter::plainBytes(const PDFObj& value)
{
    switch (value.kind()) {
    case PDFObj::Kind::raw:
        return std::string(value.token());
    case PDFObj::Kind::ref:
        return decimal(value.num()) + " " + decimal(value.gen()) + " R";
    case PDFObj::Kind::array: {
        std::string out = "[";
        bool first = true;
        for (const auto& e : *value.asArray()) {
            if (!first)
                out += ' ';
            first = false;
            out += plainBytes(e);
        }
        return out + "]";
    }
    case PDFObj::Kind::dict: {
        std::string out = "<<";
        bool first = true;
        for (const auto& e : value.asDict()->entries) {
            if (!first)
                out += '\n';
            first = false;
            out += std::string(e.raw.token()) + " " + plainBytes(e.value);
        }
        return out + ">>";
    }
    }
    return {};
}

// Hex keeps encrypted bytes such as parentheses, backslashes and line ends from needing escapes:
// 0x28 0x0A becomes <280A>, and empty input gives <>.
std::string StampWriter::hexString(std::span<const std::uint8_t> bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out = "<";
    out.reserve(bytes.size() * 2 + 2);
    for (const std::uint8_t b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out + ">";
}

std::string StampWriter::formatReal(double value)
{
    const double rounded = std::round(value);
    // Near-whole values are written as integers, so 3.0000000001 gives 3. The 1e12 bound keeps the
    // cast within range.
    if (std::abs(rounded - value) < 1e-9 && std::abs(value) < 1e12)
        return decimal(std::int64_t(rounded));
    char buf[64];
    // A locale with a decimal comma would produce an invalid PDF number. uselocale changes only
    // the calling thread, and the old locale is put back at once.
    const locale_t old = uselocale(cLocale());
    std::snprintf(buf, sizeof buf, "%.6f", value);
    uselocale(old);
    std::string out = buf;
    // Zeros are stripped only after a decimal point, so 12.500000 becomes 12.5 while a whole
    // number such as 100 would keep its zeros.
    if (out.find('.') != std::string::npos) {
        while (!out.empty() && out.back() == '0')
            out.pop_back();
        if (!out.empty() && out.back() == '.')
            out.pop_back();
    }
    // A tiny negative such as -0.0000001 prints as -0.000000 and is stripped down to -0.
    if (out == "-0")
        out = "0";
    return out;
}

void StampWriter::writeSourceString(
    const PDFObj& token, const Home& from, std::int64_t toNum, std::int64_t toGen)
{
    const auto bytes = token.stringBytes();
    // Without encryption, or when the token yields no string bytes, the source's own spelling is
    // kept.
    if (!security || !bytes) {
        append(token.token());
        return;
    }
    // This test must precede the same-object test: a string that is clear in its source needs
    // encrypting even when its object keeps its number.
    if (from.plain) {
        append(hexString(security->encrypt(*bytes, toNum, toGen, false)));
        return;
    }
    if (from.num == toNum && from.gen == toGen) {
        append(token.token());
        return;
    }
    // The key can depend on object number and generation, so a string moving from 12 0 to 40 0 is
    // decrypted under the first and encrypted under the second.
    const Bytes clear = security->decrypt(*bytes, from.num, from.gen, false);
    append(hexString(security->encrypt(clear, toNum, toGen, false)));
}

void StampWriter::writeSourceValue(
    const PDFObj& value, const Home& from, std::int64_t toNum, std::int64_t toGen)
{
    switch (value.kind()) {
    case PDFObj::Kind::raw:
        if (isStringToken(value))
            writeSourceString(value, from, toNum, toGen);
        else
            append(value.token());
        return;
    case PDFObj::Kind::ref:
        // The update extends the same file, so source references keep their numbers.
        append(decimal(value.num()) + " " + decimal(value.gen()) + " R");
        return;
    case PDFObj::Kind::array: {
        append("[");
        bool first = true;
        for (const auto& e : *value.asArray()) {
            if (!first)
                append(" ");
            first = false;
            // Nested direct values belong to the same object, so `from` and the target numbers
            // pass down unchanged.
            writeSourceValue(e, from, toNum, toGen);
        }
        append("]");
        return;
    }
    case PDFObj::Kind::dict:
        append("<<");
        for (const auto& e : value.asDict()->entries) {
            append(e.raw.token());
            append(" ");
            writeSourceValue(e.value, from, toNum, toGen);
            append("\n");
        }
        append(">>");
        return;
    }
}

void StampWriter::writeImportedValue(const PDFObj& value, std::int64_t toNum, std::int64_t toGen)
{
    switch (value.kind()) {
    case PDFObj::Kind::raw:
        if (security && isStringToken(value)) {
            // Overlay strings are taken as clear, so they are encrypted for their new object
            // without being decrypted first.
            if (const auto bytes = value.stringBytes()) {
                append(hexString(security->encrypt(*bytes, toNum, toGen, false)));
                return;
            }
        }
        append(value.token());
        return;
    case PDFObj::Kind::ref: {
        // The first reference to an overlay object reserves a number and queues the object; later
        // ones reuse it. If object 7 is given 120, every 7 0 R becomes 120 0 R. Shared objects are
        // therefore written once, and reference cycles end.
        auto it = imported.find(value.num());
        if (it == imported.end()) {
            // The limit applies to objects still waiting, not to all those imported.
            if (importQueue.size() >= kMaxImportQueue)
                throw PDFError::damaged("the stamp");
            const std::int64_t m = numbers.take();
            added.insert(m);
            it = imported.emplace(value.num(), m).first;
            importQueue.push_back(value.num());
        }
        append(decimal(it->second) + " 0 R");
        return;
    }
    case PDFObj::Kind::array: {
        append("[");
        bool first = true;
        for (const auto& e : *value.asArray()) {
            if (!first)
                append(" ");
            first = false;
            writeImportedValue(e, toNum, toGen);
        }
        append("]");
        return;
    }
    case PDFObj::Kind::dict:
        append("<<");
        for (const auto& e : value.asDict()->entries) {
            append(plainBytes(e.raw));
            append(" ");
            writeImportedValue(e.value, toNum, toGen);
            append("\n");
        }
        append(">>");
        return;
    }
}

void StampWriter::writeImported(std::int64_t n)
{
    const std::int64_t m = imported.at(n);
    const auto found = overlay->lookupObject(n, 0);
    // The number has already been handed out and referred to, so an absent object is written as
    // null to keep that reference defined.
    if (!found) {
        beginObject(m, 0);
        append("null\nendobj\n");
        flush(false);
        return;
    }
    if (const auto* dict = found->value.asDict()) {
        const PDFObj* type = dict->find("Type");
        // A reference that reaches the overlay's catalog or page tree would pull its document
        // structure into the source, so the stamp is refused.
        if (type && (type->isName("Catalog") || type->isName("Page") || type->isName("Pages")))
            throw PDFError::damaged("the stamp");
        if (found->stream) {
            // The stream's bytes are taken as stored, with their filters still applied, so the
            // filter entries copied below remain right.
            const auto raw = overlay->bytes.view(found->stream->from, found->stream->to);
            Bytes bytes(raw.begin(), raw.end());
            if (security)
                bytes = security->encrypt(bytes, m, 0, true);
            beginObject(m, 0);
            append("<<");
            for (const auto& e : dict->entries) {
                // The old length may differ once encrypted, and may be a reference, which would
                // import a needless object. The new one is written directly at the end.
                if (e.key == "Length")
                    continue;
                append(plainBytes(e.raw));
                append(" ");
                writeImportedValue(e.value, m, 0);
                append("\n");
            }
            append("/Length " + decimal(std::int64_t(bytes.size())) + ">>\nstream\n");
            append(bytes);
            append("\nendstream\nendobj\n");
            flush(false);
            return;
        }
    }
    beginObject(m, 0);
    writeImportedValue(found->value, m, 0);
    append("\nendobj\n");
    flush(false);
}

void StampWriter::writeRewrite()
{
    const auto it = src.places.find(fault->offset);
    if (it == src.places.end() || it->second.kind != PDFSource::Place::Kind::offset)
        return;
    const auto end = src.bytes.find("endobj", it->second.a);
    if (!end)
        return;
    const std::string text(src.bytes.view(it->second.a, *end));
    // The first "obj" closes the "12 0 obj" header; what follows it is the body.
    const auto obj = text.find("obj");
    if (obj == std::string::npos)
        throw PDFError::damaged("test");
    std::string body = text.substr(obj + 3);
    // An empty `from` would match at every position, and with an empty `to` the loop would never
    // end.
    if (!fault->from.empty()) {
        // Stepping past the replacement keeps text from being replaced twice, so "a" to "aa" still
        // ends.
        for (std::size_t at = 0; (at = body.find(fault->from, at)) != std::string::npos;
             at += fault->to.size())
            body.replace(at, fault->from.size(), fault->to);
    }
    beginObject(fault->offset, it->second.b);
    append(body);
    append("\nendobj\n");
    flush(false);
}

void StampWriter::writeXref()
{
    std::string entries;
    // Readers take these from the newest trailer, so the update must repeat them. Without
    // /Encrypt, for one, an encrypted file could not be read.
    for (const char* key : { "Root", "Info", "ID", "Encrypt" }) {
        const PDFObj* value = src.trailer.find(key);
        if (value && !(value->isRaw() && value->isNull()))
            entries += std::string(" /") + key + " " + plainBytes(*value);
    }

    if (src.newestIsStream) {
        // Taken before the rows and /Size are built, because the table is an object itself and
        // must list its own offset.
        const std::int64_t streamNumber = numbers.take();
        added.insert(streamNumber);
        const std::int64_t here = offsetHere();
        offsets[streamNumber] = { here, 0 };
        std::string index;
        std::string rows;
        for (auto it = offsets.begin(); it != offsets.end();) {
            const std::int64_t first = it->first;
            std::int64_t count = 0;
            // Consecutive numbers share one /Index pair: objects 5, 6 and 9 give "5 2 9 1".
            while (it != offsets.end() && it->first == first + count) {
                rows += char(1);
                // A row is 11 bytes, as /W states: type 1, the offset in 8 bytes with the highest
                // first, and the generation in 2. Offset 258 ends in the bytes 1 and 2.
                for (int k = 7; k >= 0; --k)
                    rows += char((std::uint64_t(it->second.at) >> (8 * k)) & 0xFF);
                rows += char((it->second.generation >> 8) & 0xFF);
                rows += char(it->second.generation & 0xFF);
                ++count;
                ++it;
            }
            if (!index.empty())
                index += ' ';
            index += decimal(first) + " " + decimal(count);
        }
        // Written directly and not through writeStream(), as a cross-reference stream must stay
        // unencrypted: readers need it to find everything else.
        append(decimal(streamNumber) + " 0 obj\n<</Type /XRef /Size " + decimal(numbers.size())
            + " /W [1 8 2] /Index [" + index + "] /Prev " + decimal(src.newestTable) + entries
            + " /Length " + decimal(std::int64_t(rows.size())) + ">>\nstream\n");
        append(rows);
        append("\nendstream\nendobj\nstartxref\n" + decimal(here) + "\n%%EOF\n");
        return;
    }

    const std::int64_t here = offsetHere();
    append("xref\n");
    for (auto it = offsets.begin(); it != offsets.end();) {
        const std::int64_t first = it->first;
        auto end = it;
        std::int64_t count = 0;
        // Finds the end of the run first, because its count is written ahead of its entries.
        while (end != offsets.end() && end->first == first + count) {
            ++count;
            ++end;
        }
        append(decimal(first) + " " + decimal(count) + "\n");
        for (; it != end; ++it) {
            char line[32];
            std::snprintf(line, sizeof line, "%010lld %05lld n \n",
                static_cast<long long>(it->second.at),
                static_cast<long long>(it->second.generation));
            // Readers may seek by entry, so each must be exactly 20 bytes, including the space
            // before the line end.
            append(std::string_view(line, 20));
        }
    }
    append("trailer\n<</Size " + decimal(numbers.size()) + " /Prev " + decimal(src.newestTable) + entries
        + ">>\nstartxref\n" + decimal(here) + "\n%%EOF\n");
}

void StampWriter::write(const std::filesystem::path& path)
{
    handle.emplace(files::NewFile::create(path));
    // Set only once creation has succeeded, and left set if a later step fails.
    created = true;
    try {
        const Bytes& data = *s.data;
        // Taken from the source in memory, not from the copy, so a byte flipped by the fault
        // doesn't alter it.
        sourceDigest = crypto::sha256(data);
        const std::int64_t header = src.bytes.headerOffset();
        // Bytes ahead of the header are copied too, so every source offset, and the /Prev built on
        // them, still holds in the new file.
        append(std::span<const std::uint8_t>(data.data(), std::size_t(header)));
        const std::int64_t count = src.bytes.count();
        for (std::int64_t at = 0; at < count; at += kChunk) {
            const std::int64_t end = std::min(count, at + kChunk);
            const std::size_t start = buffer.size();
            append(std::span<const std::uint8_t>(src.bytes.base() + at, std::size_t(end - at)));
            // The buffer may already hold earlier bytes, so the flipped byte is found from
            // `start`, where this chunk begins.
            if (faultIs(StampFault::Kind::sourceByte) && fault->offset >= at
                && fault->offset < end)
                buffer[start + std::size_t(fault->offset - at)] ^= 1;
            flush(false);
            if (s.stop())
                throw PDFError::cancelled();
        }
        flush(true);
        if (count > 0) {
            const std::uint8_t last = src.bytes[count - 1];
            // The source may end in a bare %%EOF, which is a comment to the end of its line and
            // would swallow the first new object's header.
            if (last != '\n' && last != '\r')
                append("\n");
        }
        for (std::size_t i = 0; i < onto.size(); ++i) {
            stampPage(int(i), onto[i]);
            if (s.stop())
                throw PDFError::cancelled();
        }
        // writeImported() can queue further objects, so this runs until the queue is empty, not
        // for a fixed count.
        while (!importQueue.empty()) {
            const std::int64_t n = importQueue.front();
            importQueue.pop_front();
            writeImported(n);
        }
        // Comes after the other objects so that the rewritten copy's offset is the one the table
        // keeps.
        if (faultIs(StampFault::Kind::rewrite))
            writeRewrite();
        writeXref();
        flush(true);
        // The hash sees only flushed bytes, so the forced flush must come before it is finished.
        digest = hash.finish();
        // Synced and checked before anything reads it back.
        handle->close();
    } catch (...) {
        // The handle is dropped before the error travels on, so no caller handles it with the file
        // still held here.
        handle.reset();
        throw;
    }
    handle.reset();
}

}  // namespace qw
