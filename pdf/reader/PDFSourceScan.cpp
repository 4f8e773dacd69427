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

    // Matches "digits white digits white" backwards from just before `p`; the header's start.
    auto headerStart = [&](std::int64_t p) -> std::optional<std::int64_t> {
        std::int64_t i = p - 1;
        for (int run = 0; run < 4; ++run) {
            const bool white = run % 2 == 0;
            int n = 0;
            while (i >= 0 && n <= kMaxHeaderRun
                && (white ? pdfchar::isSpace(bytes[i]) : pdfchar::isDigit(bytes[i]))) {
                --i;
                ++n;
            }
            if (n == 0 || n > kMaxHeaderRun)
                return std::nullopt;
        }
        return i + 1;
    };

    for (std::int64_t from = 0;;) {
        const auto hit = bytes.find("obj", from);
        if (!hit)
            break;
        const std::int64_t p = *hit;
        from = p + 3;
        checkTime();
        if (p < 5 || p < skipUntil || bytes[p - 1] == 'd')
            continue;
        const auto h = headerStart(p);
        if (!h || listed.contains(*h))
            continue;

        // Is it inside the listed object just before it (a string, a stream's data)?
        bool covered = false;
        if (auto next = listed.lower_bound(*h); next != listed.begin()) {
            const std::int64_t l = std::prev(next)->first;
            PDFCursor c(bytes, l);
            c.skipWhiteOnly();
            const bool first = readLenient(c).has_value();
            if (first && c.position >= p)
                continue;
            c.skipSpace();
            readLenient(c);
            if (c.expect("obj")) {
                if (c.position == p + 3)
                    continue;  // L's own header, standing a little after its listed offset
                // Many header-like texts inside one big listed object would parse it again
                // and again: the result of its last parse is kept (the parse is the same).
                if (lastParsed.listedAt != l) {
                    const std::int64_t start = c.position;
                    std::optional<Found> found;
                    try {
                        found = readObject(c);
                    } catch (const PDFError&) {
                    }
                    lastParsed = { l, start, c.position, std::move(found) };
                }
                const std::optional<Found>& parsed = lastParsed.found;
                c.position = lastParsed.end;
                const std::int64_t start = lastParsed.start;
                budget -= std::max<std::int64_t>(0, c.position - start);
                if (parsed) {
                    if (parsed->stream) {
                        if (*h < parsed->stream->to) {
                            skipUntil = parsed->stream->to;
                            covered = true;
                        }
                    } else if (*h < c.position) {
                        covered = true;
                    }
                }
            }
        }
        if (covered)
            continue;

        // An object header no table lists.
        PDFCursor at(bytes, *h);
        const auto num = readLenient(at);
        if (!num)
            continue;
        if (places.contains(*num))
            damaged("it holds object " + std::to_string(*num) + " twice");
        if (*h >= lastStart)
            damaged("it goes on after its end");
        PDFCursor c(bytes, p + 3);
        std::optional<Found> parsed;
        try {
            parsed = readObject(c);
        } catch (const PDFError&) {
        }
        budget -= std::max<std::int64_t>(0, c.position - p);
        if (budget <= 0)
            damaged("it holds too much no table lists");
        if (parsed && isPartType(parsed->value))
            damaged("it holds a part no table lists");
        if (parsed && parsed->stream)
            skipUntil = parsed->stream->to;
    }
}

}  // namespace qw
