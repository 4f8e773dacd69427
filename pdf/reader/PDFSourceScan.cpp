// Proving that the cross-reference tables and the body agree: the place check and the
// whole-file scan for object headers no table lists.
#include "pdf/reader/PDFSource.h"

#include "pdf/reader/PDFError.h"

namespace qw {

namespace {

[[noreturn]] void damaged(std::string phrase)
{
    throw PDFError::damaged(std::move(phrase));
}

// Parsing budget of the scan: enough to parse every byte a few times over.
constexpr std::int64_t kScanBudgetPerByte = 4;
constexpr std::int64_t kScanBudgetBase = 64'000'000;

// A number of 1 to 15 digits at the cursor, followed by the end or a non-digit.
std::optional<std::int64_t> readLenient(PDFCursor& c)
{
    return c.readInteger();
}

// Matches "digits white digits white" backwards from just before the "obj" keyword at
// `keywordAt`; the header's start.
std::optional<std::int64_t> objectHeaderStart(const PDFBytes& bytes, std::int64_t keywordAt)
{
    std::int64_t i = keywordAt - 1;
    for (int run = 0; run < 4; ++run) {
        const bool white = run % 2 == 0;
        int length = 0;
        while (i >= 0 && length <= PDFSource::kMaxHeaderRun
            && (white ? pdfchar::isSpace(bytes[i]) : pdfchar::isDigit(bytes[i]))) {
            --i;
            ++length;
        }
        if (length == 0 || length > PDFSource::kMaxHeaderRun)
            return std::nullopt;
    }
    return i + 1;
}

bool isPartType(const PDFObj& value)
{
    const PDFDict* d = value.asDict();
    const PDFObj* type = d ? d->find("Type") : nullptr;
    if (!type)
        return false;
    return type->isName("ObjStm") || type->isName("XRef") || type->isName("Catalog")
        || type->isName("Pages");
}

}  // namespace

void PDFSource::checkPlaces()
{
    for (const auto& [num, place] : places) {
        checkTime();
        if (place.kind == Place::Kind::offset) {
            if (!bodyStart(num, place.b, place.a))
                damaged("object " + std::to_string(num) + " isn't where the file says");
        } else if (place.kind == Place::Kind::packed) {
            const auto it = places.find(place.a);
            if (it == places.end() || it->second.kind != Place::Kind::offset || it->second.b != 0)
                damaged("object " + std::to_string(num) + " isn't where the file says");
        }
    }
}

void PDFSource::scanBody()
{
    const std::int64_t count = bytes.count();
    std::int64_t budget = kScanBudgetPerByte * count + kScanBudgetBase;
    std::int64_t skipUntil = 0;
    struct LastParse {
        std::int64_t listedAt = -1;
        std::int64_t start = 0;
        std::int64_t end = 0;
        std::optional<Found> found;
    } lastParsed;

    for (std::int64_t from = 0;;) {
        const auto hit = bytes.find("obj", from);
        if (!hit)
            break;
        const std::int64_t keywordAt = *hit;
        from = keywordAt + 3;
        checkTime();
        if (keywordAt < 5 || keywordAt < skipUntil || bytes[keywordAt - 1] == 'd')
            continue;
        const auto headerAt = objectHeaderStart(bytes, keywordAt);
        if (!headerAt || listed.contains(*headerAt))
            continue;

        // Is it inside the listed object just before it (a string, a stream's data)?
        bool covered = false;
        if (auto next = listed.lower_bound(*headerAt); next != listed.begin()) {
            const std::int64_t listedAt = std::prev(next)->first;
            PDFCursor cursor(bytes, listedAt);
            cursor.skipWhiteOnly();
            const bool first = readLenient(cursor).has_value();
            if (first && cursor.position >= keywordAt)
                continue;
            cursor.skipSpace();
            readLenient(cursor);
            if (cursor.expect("obj")) {
                if (cursor.position == keywordAt + 3)
                    continue;  // the listed object's own header, a little after its offset
                // Many header-like texts inside one big listed object would parse it again
                // and again: the result of its last parse is kept (the parse is the same).
                if (lastParsed.listedAt != listedAt) {
                    const std::int64_t start = cursor.position;
                    std::optional<Found> found;
                    try {
                        found = readObject(cursor);
                    } catch (const PDFError&) {
                    }
                    lastParsed = { listedAt, start, cursor.position, std::move(found) };
                }
                const std::optional<Found>& parsed = lastParsed.found;
                cursor.position = lastParsed.end;
                const std::int64_t start = lastParsed.start;
                budget -= std::max<std::int64_t>(0, cursor.position - start);
                if (parsed) {
                    if (parsed->stream) {
                        if (*headerAt < parsed->stream->to) {
                            skipUntil = parsed->stream->to;
                            covered = true;
                        }
                    } else if (*headerAt < cursor.position) {
                        covered = true;
                    }
                }
            }
        }
        if (covered)
            continue;

        // An object header no table lists.
        PDFCursor header(bytes, *headerAt);
        const auto num = readLenient(header);
        if (!num)
            continue;
        if (places.contains(*num))
            damaged("it holds object " + std::to_string(*num) + " twice");
        if (*headerAt >= lastStart)
            damaged("it goes on after its end");
        PDFCursor cursor(bytes, keywordAt + 3);
        std::optional<Found> parsed;
        try {
            parsed = readObject(cursor);
        } catch (const PDFError&) {
        }
        budget -= std::max<std::int64_t>(0, cursor.position - keywordAt);
        if (budget <= 0)
            damaged("it holds too much no table lists");
        if (parsed && isPartType(parsed->value))
            damaged("it holds a part no table lists");
        if (parsed && parsed->stream)
            skipUntil = parsed->stream->to;
    }
}

}  // namespace qw
