// Opening a PDF file: the header, the chain of cross-reference sections, the encryption gate.
#include "pdf/reader/PDFSource.h"

#include "pdf/reader/PDFError.h"

#include <algorithm>
#include <unordered_set>

namespace qw {

namespace {

[[noreturn]] void damaged(std::string phrase)
{
    throw PDFError::damaged(std::move(phrase));
}

const FilterSet& flateOnly()
{
    static const FilterSet names { "FlateDecode", "Fl" };
    return names;
}

bool hasEncrypt(const PDFDict& trailer)
{
    const PDFObj* e = trailer.find("Encrypt");
    return e && !e->isNull();
}

// A cross-reference stream's /W: three or more field widths of 0 to 8 bytes. Entries are taken
// as written: a reference counts as a wrong value.
std::vector<std::int64_t> tableFieldWidths(const PDFDict& dict)
{
    std::vector<std::int64_t> widths;
    const PDFObj* entry = dict.find("W");
    if (!entry || !entry->asArray())
        damaged("its tables aren't where it says");
    for (const PDFObj& element : *entry->asArray()) {
        if (const auto width = element.integer())
            widths.push_back(*width);
    }
    if (widths.size() < 3)
        damaged("its tables aren't where it says");
    for (std::int64_t width : widths) {
        if (width < 0 || width > PDFSource::kMaxFieldWidth)
            damaged("its tables aren't where it says");
    }
    return widths;
}

// A cross-reference stream's /Index as pairs of first number and count; one pair from 0 over
// /Size when it has none. A value that is not an integer reads as -1.
std::vector<std::int64_t> tableIndex(const PDFDict& dict, std::int64_t size)
{
    const PDFObj* entry = dict.find("Index");
    if (!entry || !entry->asArray())
        return { 0, size };
    std::vector<std::int64_t> index;
    for (const PDFObj& element : *entry->asArray())
        index.push_back(element.integer().value_or(-1));
    return index;
}

// Where one cross-reference stream entry says its object is.
PDFSource::Place tableEntryPlace(std::int64_t type, std::int64_t second, std::int64_t third)
{
    if (type == 1)
        return second == 0 ? PDFSource::Place::nowhere() : PDFSource::Place::offset(second, third);
    if (type == 2)
        return PDFSource::Place::packed(second, third);
    return PDFSource::Place::freed();
}

}  // namespace

// The entries of the sections read so far, each section's in number order once it is read, and
// every listed (offset, number) pair in the order read.
class PDFSource::TableBuild {
public:
    using Entries = std::vector<std::pair<std::int64_t, Place>>;

    // Sections read so far, the classic part of a hybrid and its stream counting as two.
    std::size_t sections() const { return m_sections.size(); }

    // Room for `count` more entries in the section being read, or the file is refused before any
    // of them is stored.
    void expect(std::int64_t count)
    {
        if (count > kMaxListed - m_count)
            throw PDFError::tooLarge("its tables list too many objects");
        m_count += count;
        const std::size_t needed = m_reading.size() + std::size_t(count);
        if (needed > m_reading.capacity())
            m_reading.reserve(std::max(needed, 2 * m_reading.capacity()));
    }

    void add(std::int64_t num, const Place& place)
    {
        m_reading.emplace_back(num, place);
        if (place.kind == Place::Kind::offset)
            m_listed.emplace_back(place.a, num);
    }

    void listHeader(std::int64_t at, std::int64_t num) { m_listed.emplace_back(at, num); }

    // Puts the section just read in number order; a number it lists twice must have one place.
    void endSection()
    {
        Entries entries = std::move(m_reading);
        m_reading = {};
        const auto byNumber = [](const auto& x, const auto& y) { return x.first < y.first; };
        if (!std::is_sorted(entries.begin(), entries.end(), byNumber))
            std::sort(entries.begin(), entries.end(), byNumber);
        auto kept = entries.begin();
        for (auto it = entries.begin(); it != entries.end(); ++it) {
            if (kept != entries.begin() && std::prev(kept)->first == it->first) {
                if (!(std::prev(kept)->second == it->second))
                    damaged("a table lists object " + std::to_string(it->first) + " twice");
                continue;
            }
            *kept++ = *it;
        }
        entries.erase(kept, entries.end());
        m_sections.push_back(std::move(entries));
    }

    // The stream section `stream` lists nothing otherwise than the classic section `table`.
    void checkHybrid(std::size_t table, std::size_t stream) const
    {
        const Entries& classic = m_sections[table];
        auto t = classic.begin();
        for (const auto& [num, place] : m_sections[stream]) {
            while (t != classic.end() && t->first < num)
                ++t;
            if (t != classic.end() && t->first == num && !(t->second == place))
                damaged("a hybrid file that reads two ways");
        }
    }

    // The effective table (for each number, the newest section's entry) and the listed offsets
    // (for each offset, the number listed there last). A single section is moved, not copied.
    void finish(
        SortedTable<std::int64_t, Place>& places, SortedTable<std::int64_t, std::int64_t>& listed)
    {
        // Neighbours merge pairwise, so each entry is copied once per halving of the sections.
        while (m_sections.size() > 1) {
            std::vector<Entries> merged;
            merged.reserve((m_sections.size() + 1) / 2);
            for (std::size_t i = 0; i + 1 < m_sections.size(); i += 2)
                merged.push_back(
                    newerFirst(std::move(m_sections[i]), std::move(m_sections[i + 1])));
            if (m_sections.size() % 2 != 0)
                merged.push_back(std::move(m_sections.back()));
            m_sections = std::move(merged);
        }
        places = SortedTable<std::int64_t, Place>(
            m_sections.empty() ? Entries {} : std::move(m_sections.front()));
        m_sections.clear();

        const auto byOffset = [](const auto& x, const auto& y) { return x.first < y.first; };
        if (!std::is_sorted(m_listed.begin(), m_listed.end(), byOffset))
            std::stable_sort(m_listed.begin(), m_listed.end(), byOffset);
        auto kept = m_listed.begin();
        for (auto it = m_listed.begin(); it != m_listed.end(); ++it) {
            if (kept != m_listed.begin() && std::prev(kept)->first == it->first)
                std::prev(kept)->second = it->second;
            else
                *kept++ = *it;
        }
        m_listed.erase(kept, m_listed.end());
        listed = SortedTable<std::int64_t, std::int64_t>(std::move(m_listed));
    }

private:
    // One table of the two, `newer` winning where both list a number; both are freed.
    static Entries newerFirst(Entries newer, Entries older)
    {
        const auto merge = [&](const auto& put) {
            auto n = newer.begin();
            auto o = older.begin();
            while (n != newer.end() || o != older.end()) {
                if (o == older.end() || (n != newer.end() && n->first <= o->first)) {
                    if (o != older.end() && o->first == n->first)
                        ++o;
                    put(*n++);
                } else {
                    put(*o++);
                }
            }
        };
        std::size_t count = 0;
        merge([&](const auto&) { ++count; });
        Entries out;
        out.reserve(count);
        merge([&](const auto& entry) { out.push_back(entry); });
        return out;
    }

    Entries m_reading;  // the section being read
    std::vector<Entries> m_sections;  // in the order read: newest first
    std::vector<std::pair<std::int64_t, std::int64_t>> m_listed;
    std::int64_t m_count = 0;
};

PDFSource::PDFSource(PDFBytes fileBytes, CancelProbe cancelProbe, bool readsEncrypted)
    : bytes(std::move(fileBytes))
    , readsEncrypted(readsEncrypted)
    , cancelled(std::move(cancelProbe))
{
    deadline = Clock::now() + kTimeLimit;
    if (bytes.count() < kMinSize)
        damaged("too short");
    if (!bytes.matches("%PDF-", 0))
        damaged("it doesn't start as a PDF");
    readTables();
    openSecurity();
    checkPlaces();
    scanBody();
    const auto root = resolve(trailer.lookup("Root"));
    const PDFDict* rootDict = root ? root->asDict() : nullptr;
    const PDFObj* pagesRef = rootDict ? rootDict->find("Pages") : nullptr;
    if (!pagesRef || !pagesRef->isRef())
        damaged("no page list");
    deadline = Clock::time_point::max();
}

PDFSource::PDFSource(const PDFSource& opened, CancelProbe cancelProbe)
    : bytes(opened.bytes)
    , trailer(opened.trailer)
    , places(opened.places)
    , listed(opened.listed)
    , security(opened.security)
    , readsEncrypted(opened.readsEncrypted)
    , newestTable(opened.newestTable)
    , newestIsStream(opened.newestIsStream)
    , lastStart(opened.lastStart)
    , cancelled(std::move(cancelProbe))
    , pageNodes(opened.pageNodes)
{
}

std::string PDFSource::version() const
{
    std::string v;
    for (std::int64_t at = 5; at < bytes.count() && v.size() < 3; ++at) {
        const std::uint8_t c = bytes[at];
        if (!pdfchar::isDigit(c) && c != '.')
            break;
        v.push_back(static_cast<char>(c));
    }
    return v.size() == 3 ? v : "1.7";
}

void PDFSource::openSecurity()
{
    const PDFObj* enc = trailer.find("Encrypt");
    if (!enc || enc->isNull())
        return;
    if (!readsEncrypted)
        throw PDFError::protectedFile();
    // The encryption dictionary can't be read from an object stream: that stream would need
    // the key it holds.
    if (enc->isRef()) {
        auto it = places.find(enc->num());
        if (it != places.end() && it->second.kind == Place::Kind::packed)
            damaged("its encryption");
    }
    const auto dict = resolve(*enc);
    if (!dict || !dict->asDict())
        damaged("its encryption");
    Bytes firstId;
    if (const auto ids = resolve(trailer.lookup("ID"))) {
        if (const auto* arr = ids->asArray(); arr && !arr->empty()) {
            if (const auto first = resolve(arr->front()))
                firstId = first->stringBytes().value_or(Bytes {});
        }
    }
    security = std::make_shared<const PDFSecurity>(
        *dict->asDict(), firstId, [this](const std::optional<PDFObj>& v) { return resolve(v); });
    // Anything decoded so far was read without decryption.
    m_packs.clear();
    m_packOrder.clear();
    m_packSize = 0;
    m_settings.clear();
}

void PDFSource::readTables()
{
    const auto start
        = bytes.findLast("startxref", std::max<std::int64_t>(0, bytes.count() - kTailSearch));
    if (!start)
        damaged("its end is missing");
    lastStart = *start;
    PDFCursor c(bytes, *start + 9);
    c.skipSpace();
    const auto newest = c.readInteger();
    if (!newest)
        damaged("its end is missing");

    checkTime();
    std::unordered_set<std::int64_t> visited;
    TableBuild build;
    std::int64_t offset = *newest;
    for (bool first = true;; first = false) {
        if (!visited.insert(offset).second)
            damaged("its tables run in a circle");
        if (visited.size() > kMaxSections)
            throw PDFError::tooLarge("it has too many updates");
        const std::size_t table = build.sections();
        Section s = readSection(offset, build);
        if (first) {
            trailer = s.trailer;
            newestTable = offset;
            newestIsStream = s.isStream;
        } else if (hasEncrypt(s.trailer)) {
            // Every update must agree on the encryption, or readers could decrypt it two ways.
            const PDFObj* mine = s.trailer.find("Encrypt");
            const PDFObj* newestEnc = trailer.find("Encrypt");
            if (!readsEncrypted || !hasEncrypt(trailer) || !mine->isSame(*newestEnc))
                throw PDFError::protectedFile();
        }
        if (const PDFObj* xrefStm = s.trailer.find("XRefStm")) {
            const auto at = xrefStm->integer();
            if (s.isStream || !at)
                damaged("its tables");
            const Section extra = readSection(*at, build);
            if (!extra.isStream)
                damaged("its tables");
            build.checkHybrid(table, table + 1);
        }
        const PDFObj* prev = s.trailer.find("Prev");
        if (!prev)
            break;
        const auto prevAt = prev->integer();
        if (!prevAt || *prevAt < 1)
            damaged("its tables");
        checkTime();
        offset = *prevAt;
    }
    build.finish(places, listed);
}

PDFSource::Section PDFSource::readSection(std::int64_t offset, TableBuild& build)
{
    if (offset < 1 || offset >= bytes.count())
        damaged("its tables aren't where it says");
    PDFCursor c(bytes, offset);
    c.skipWhiteOnly();
    Section s;
    if (bytes.matches("xref", c.position)) {
        c.position += 4;
        readClassicTable(c, build, s);
    } else {
        s.isStream = true;
        readTableStream(c, build, s);
    }
    build.endSection();
    return s;
}

void PDFSource::readClassicTable(PDFCursor& c, TableBuild& build, Section& s)
{
    // A subsection can't list more entries than the file has room for.
    const std::int64_t maxCount = bytes.count() / kClassicEntryBytes + 1;
    for (;;) {
        if (c.expect("trailer")) {
            const PDFObj t = c.parseObject();
            if (!t.asDict())
                damaged("its tables");
            s.trailer = *t.asDict();
            return;
        }
        const auto first = c.readInteger();
        if (!first)
            damaged("its tables");
        c.skipSpace();
        const auto count = c.readInteger();
        if (!count || *count > maxCount)
            damaged("its tables");
        build.expect(*count);
        for (std::int64_t i = 0; i < *count; ++i) {
            checkTime();
            c.skipSpace();
            const auto at = c.readInteger();
            c.skipSpace();
            const auto gen = at ? c.readInteger() : std::nullopt;
            c.skipSpace();
            if (!at || !gen || c.atEnd())
                damaged("its tables");
            const std::uint8_t kind = c.peek();
            ++c.position;
            Place place;
            if (kind == 'f')
                place = Place::freed();
            else if (kind == 'n')
                place = *at == 0 ? Place::nowhere() : Place::offset(*at, *gen);
            else
                damaged("its tables");
            build.add(*first + i, place);
        }
    }
}

void PDFSource::readTableStream(PDFCursor& c, TableBuild& build, Section& s)
{
    const std::int64_t header = c.position;
    const auto num = c.readInteger();
    c.skipSpace();
    const auto gen = num ? c.readInteger() : std::nullopt;
    if (!num || !gen || !c.expect("obj"))
        damaged("its tables aren't where it says");
    build.listHeader(header, *num);

    PDFCursor body(bytes, c.position);
    const Found found = readObject(body);
    const PDFDict* dict = found.value.asDict();
    const PDFObj* type = dict ? dict->find("Type") : nullptr;
    if (!found.stream || !type || !type->isName("XRef"))
        damaged("its tables aren't where it says");

    const std::vector<std::int64_t> widths = tableFieldWidths(*dict);
    const PDFObj* sizeEntry = dict->find("Size");
    const auto size = sizeEntry ? sizeEntry->integer() : std::nullopt;
    if (!size)
        damaged("its tables aren't where it says");

    // A cross-reference stream is never encrypted.
    const auto data = streamData(
        *dict, found.stream->from, found.stream->to, kTableStreamCap, flateOnly(), 0, 0, true);
    if (!data)
        damaged("object streams packed in an unknown way");

    const std::vector<std::int64_t> index = tableIndex(*dict, *size);
    const std::int64_t entrySize = widths[0] + widths[1] + widths[2];
    if (entrySize < 1 || index.size() % 2 != 0)
        damaged("its tables");

    const auto length = static_cast<std::int64_t>(data->size());
    std::int64_t at = 0;
    auto field = [&](std::int64_t width, std::int64_t fallback) {
        if (width == 0)
            return fallback;
        std::uint64_t value = 0;
        for (std::int64_t k = 0; k < width; ++k)
            value = (value << 8) | (*data)[static_cast<std::size_t>(at++)];
        return value > static_cast<std::uint64_t>(kMaxFieldValue)
            ? kMaxFieldValue
            : static_cast<std::int64_t>(value);
    };
    for (std::size_t pair = 0; pair < index.size(); pair += 2) {
        const std::int64_t first = index[pair];
        const std::int64_t count = index[pair + 1];
        if (first < 0 || count < 0 || count > length / entrySize)
            damaged("its tables");
        build.expect(count);
        for (std::int64_t i = 0; i < count; ++i) {
            checkTime();
            if (at + entrySize > length)
                damaged("its tables");
            const std::int64_t entryType = field(widths[0], 1);
            const std::int64_t second = field(widths[1], 0);
            const std::int64_t third = field(widths[2], 0);
            build.add(first + i, tableEntryPlace(entryType, second, third));
        }
    }
    s.trailer = *dict;
}

}  // namespace qw
