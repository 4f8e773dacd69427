// The comparison engine of the copy check: the work stack, values, dictionaries, streams, the
// structural test and the content scan.
#include "pdf/copy/PageCopyCheck.h"

#include "platform/crypto/Crypto.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace qw {

namespace {

using Value = PageCopyCheck::Value;
using Entries = PageCopyCheck::Entries;

bool has(const Entries& e, std::string_view key)
{
    return e.find(key) != e.end();
}

const Value* find(const Entries& e, std::string_view key)
{
    auto it = e.find(key);
    return it == e.end() ? nullptr : &it->second;
}

// Gives nothing for a value of another kind, so a string with the bytes Form doesn't pass for the
// name Form.
std::optional<std::string> nameOf(const Entries& e, std::string_view key)
{
    const Value* v = find(e, key);
    if (!v || v->kind != Value::Kind::name)
        return std::nullopt;
    return v->bytes;
}

std::optional<double> numberOf(const Entries& e, std::string_view key)
{
    const Value* v = find(e, key);
    if (!v || v->kind != Value::Kind::number)
        return std::nullopt;
    return v->number;
}

// The writer's classifier, read from the second parser's entries: the key table of a
// dictionary's kind, or null when its kind has no table.
const pdfkeys::KeySet* knownKeysOfValues(bool isStream, const Entries& e)
{
    return pdfkeys::knownKeysBy(
        isStream, [&](std::string_view key) { return has(e, key); },
        [&](std::string_view key) { return nameOf(e, key); });
}

bool structuralValue(const Value& v)
{
    return (v.isDict() || v.isStream()) && PageCopyCheck::isStructural(v.object);
}

// Decoded stream bytes are compared as they arrive. The source's come first and are kept while
// they stay small; the copy's are then matched against them piece by piece. Past that size both
// sides are summed up by digest instead, so that neither is ever held whole.
struct DecodedSide {
    // For the copy's side only this member is filled. The other members describe the source, which
    // the copy is matched against.
    SecondObject::StreamData data;
    std::string kept;  // the first bytes, up to kKeptBytes, while no digest is needed
    bool digested = false;
    crypto::Bytes sha;
};

// Exactly this many bytes, 16 MiB, are still kept whole; one byte more switches to the digest.
constexpr std::size_t kKeptBytes = 16'777'216;

DecodedSide decodeSource(const SecondObject& stream)
{
    DecodedSide side;
    crypto::Sha256 sha;
    side.data
        = stream.pipeData(PageCopyCheck::kDecodeCap, [&](std::span<const std::uint8_t> piece) {
              if (!side.digested) {
                  // With pieces of 10 MiB and 8 MiB the first is kept, and the second would make
                  // 18 MiB, so the digest takes the kept 10 MiB and then the 8 MiB.
                  if (side.kept.size() + piece.size() <= kKeptBytes) {
                      side.kept.append(reinterpret_cast<const char*>(piece.data()), piece.size());
                      return;
                  }
                  side.digested = true;
                  // The kept bytes must go in before the current piece, or the digest would not
                  // cover the stream in order.
                  sha.update(std::span<const std::uint8_t>(
                      reinterpret_cast<const std::uint8_t*>(side.kept.data()), side.kept.size()));
                  side.kept.clear();
                  // Clearing alone would leave the string's capacity in place, up to the whole
                  // limit.
                  side.kept.shrink_to_fit();
              }
              sha.update(piece);
          });
    if (side.digested)
        side.sha = sha.finish();
    return side;
}

// The copy's bytes against the source's: whether every byte matched (sizes are compared apart).
DecodedSide decodeCopy(const SecondObject& stream, const DecodedSide& source, bool& same)
{
    DecodedSide side;
    crypto::Sha256 sha;
    std::size_t at = 0;
    same = true;
    side.data
        = stream.pipeData(PageCopyCheck::kDecodeCap, [&](std::span<const std::uint8_t> piece) {
              // The source's mode decides for both sides: a copy is digested from its first byte
              // even when it is short, because the source's bytes are no longer there to match.
              if (source.digested) {
                  sha.update(piece);
                  return;
              }
              // While same holds, at never exceeds the kept size, so the subtraction can't wrap
              // and memcmp stays within the buffer. A piece that would run past the end clears
              // same, and later pieces stop at the first test.
              if (!same || piece.size() > source.kept.size() - at
                  || std::memcmp(source.kept.data() + at, piece.data(), piece.size()) != 0)
                  same = false;
              at += piece.size();
          });
    // Without a digest a copy that is only a prefix still counts as the same: abc against abcd
    // matches in every byte. compareStreamData therefore compares the sizes too.
    if (source.digested)
        same = sha.finish() == source.sha;
    return side;
}

void recordName(PageCopyCheck::Names& names, const char* category, std::optional<std::string> name)
{
    // Nothing is recorded for an operand that wasn't a name, so no empty category appears in the
    // result.
    if (name)
        names.kinds[category].insert(std::move(*name));
}

// The last operand, when it is a name.
std::optional<std::string> lastName(SecondScanner& scanner)
{
    return scanner.popName();
}

}  // namespace

// Queues a pair instead of comparing it at once, so deep nesting grows this list and not the call
// stack. The pair pushed last is compared first.
void PageCopyCheck::push(Value source, Value copy, Context context)
{
    m_work.push_back(Pair { std::move(source), std::move(copy), context });
}

// Comparing a pair usually pushes the pairs below it. The loop ends even for objects that refer
// back to themselves, since m_seen and m_seenArrays stop repeated visits.
void PageCopyCheck::drainWork()
{
    while (!m_work.empty()) {
        // Moved out before the pop, because compareValues pushes onto the same vector and a
        // reference into it would not survive that.
        const Pair pair = std::move(m_work.back());
        m_work.pop_back();
        ++m_steps;
        if (m_steps % kStopEvery == 0)
            askStop();
        compareValues(pair);
    }
}

// Each accepted case returns. A break means the kinds differ and leads to the mismatch at the end.
void PageCopyCheck::compareValues(const Pair& pair)
{
    const Value& source = pair.source;
    const Value& copy = pair.copy;
    using K = Value::Kind;
    const bool sameKind = source.kind == copy.kind;

    switch (source.kind) {
    case K::boolean:
        if (!sameKind)
            break;
        if (source.flag != copy.flag)
            mismatch("a value");
        return;
    case K::number:
        if (!sameKind)
            break;
        // Equal values pass first, so 0 against 0 needs no tolerance. The allowed difference
        // scales with the larger magnitude: 1000 may be off by 1000 times the tolerance. The
        // negated comparison also makes a NaN fail.
        if (source.number != copy.number
            && !(std::fabs(source.number - copy.number)
                <= std::max(std::fabs(source.number), std::fabs(copy.number)) * kRelativeTolerance))
            mismatch("a value");
        return;
    case K::name:
    case K::string:
        if (!sameKind)
            break;
        if (source.bytes != copy.bytes)
            mismatch("a value");
        return;
    case K::array:
        if (!sameKind)
            break;
        compareArrays(pair);
        return;
    case K::dict:
        // A null in the copy is how a left-out page, annotation or the like appears where the
        // source had a reference to it. Anything else must not vanish.
        if (copy.isNull()) {
            if (!isStructural(source.object))
                mismatch("a left-out object");
            return;
        }
        if (!sameKind)
            break;
        // Layers are sorted out before pairedBefore is asked, because their pairing also depends
        // on whether they were reached through a membership dictionary.
        if (source.object.get("Type").name() == "OCG") {
            compareLayerReference(source, copy, pair.context);
            return;
        }
        if (pairedBefore(source, copy))
            return;
        // Recorded so that a dictionary reached again, even from inside itself, is checked only
        // for leading to the same copy.
        m_seen.emplace(source.id(), copy.id());
        compareDictionaries(source.object, copy.object, pair.context, nullptr, nullptr);
        return;
    case K::stream:
        if (copy.isNull()) {
            if (!isStructural(source.object))
                mismatch("a left-out object");
            return;
        }
        if (!sameKind)
            break;
        compareStreams(pair);
        return;
    case K::null:
        if (sameKind)
            return;
        break;
    }
    mismatch("a different kind of value");
}

// One source object must keep one counterpart. If a font was first met with copy object X and
// later turns up against Y, the reference fails even when X and Y hold the same entries.
bool PageCopyCheck::pairedBefore(const Value& source, const Value& copy) const
{
    const auto it = m_seen.find(source.id());
    if (it == m_seen.end())
        return false;
    if (it->second != copy.id())
        mismatch("a reference");
    return true;
}

void PageCopyCheck::compareArrays(const Pair& pair)
{
    const Value& source = pair.source;
    const Value& copy = pair.copy;
    if (source.object.size() != copy.object.size())
        mismatch("a list");
    // An array of its own is compared once with each copy array it meets, so one that holds
    // itself ends.
    if (source.object.isIndirect() && !m_seenArrays.emplace(source.id(), copy.id()).second)
        return;
    // Items of an array inherit only the member context, as the layers listed under OCGs need it.
    // A map context ends at the array.
    const Context inner = pair.context == Context::member ? Context::member : Context::plain;
    const auto sourceItems = arrayValues(source.object);
    const auto copyItems = arrayValues(copy.object);
    if (sourceItems.size() != copyItems.size())
        mismatch("a list");
    for (std::size_t i = 0; i < sourceItems.size(); ++i)
        push(sourceItems[i], copyItems[i], inner);
}

void PageCopyCheck::compareStreams(const Pair& pair)
{
    const Value& source = pair.source;
    const Value& copy = pair.copy;
    if (pairedBefore(source, copy))
        return;
    m_seen.emplace(source.id(), copy.id());
    if (!source.object.isStream() || !copy.object.isStream())
        mismatch("a stream");
    // Skipping the bytes doesn't skip the dictionary: its entries are still compared below.
    if (!skipsStreamBytes(entries(source.object)))
        compareStreamData(source.object, copy.object, "a stream");
    compareDictionaries(source.object, copy.object, pair.context, &source.object, &copy.object);
}

// Decides from the dictionary alone, before anything is decoded. Without both Width and Height a
// stream that isn't heavy has its bytes compared.
bool PageCopyCheck::skipsStreamBytes(const Entries& sourceEntries) const
{
    if (isHeavy(sourceEntries))
        return true;
    const auto width = numberOf(sourceEntries, "Width");
    const auto height = numberOf(sourceEntries, "Height");
    if (!width || !height)
        return false;
    const auto bits = numberOf(sourceEntries, "BitsPerComponent");
    // An estimate with 8 bits and 3 components unless the entry says otherwise. An image of 4000
    // by 3000 at 8 bits gives 36,000,000 bytes; at 1 bit it counts one component and gives
    // 1,500,000.
    const double bitsPerComponent = bits ? *bits : 8;
    const double components = bits && *bits == 1 ? 1 : 3;
    return *width * *height * bitsPerComponent * components / 8 >= kLargeImage;
}

bool PageCopyCheck::isHeavy(const Entries& streamEntries) const
{
    const auto length = numberOf(streamEntries, "Length");
    // A length beyond what a 64-bit offset holds can't be one the writer logged.
    if (!length || !std::isfinite(*length) || std::fabs(*length) >= 9.2e18)
        return false;
    // The writer's log lists heavy streams by stored length, so any stream with a logged length
    // counts as heavy. The bound above stays below 2^63, about 9.22e18, which keeps this cast
    // defined.
    return m_log.heavy.contains(static_cast<std::int64_t>(std::trunc(*length)));
}

// A layer can be reached through a membership dictionary or directly. The first way only notes the
// pair in m_members; the layer itself is compared when a direct reference to it turns up. Once it
// is in m_seen, both ways check only that the copy is the same.
void PageCopyCheck::compareLayerReference(const Value& source, const Value& copy, Context context)
{
    if (pairedBefore(source, copy))
        return;
    if (context == Context::member) {
        auto it = m_members.find(source.id());
        if (it == m_members.end()) {
            m_members.emplace(source.id(), std::make_pair(source.object, copy.object));
            return;
        }
        if (it->second.second.identity() != copy.id())
            mismatch("a reference");
        return;
    }
    // A direct reference after a membership one must lead to the same copy layer. The answer is
    // read before the erase, which invalidates the iterator.
    if (auto it = m_members.find(source.id()); it != m_members.end()) {
        const bool same = it->second.second.identity() == copy.id();
        m_members.erase(it);
        if (!same)
            mismatch("a reference");
    }
    m_seen.emplace(source.id(), copy.id());
    m_layers.emplace_back(source.object, copy.object);
    compareLayer(source.object, copy.object, true);
}

// Compares one level and pushes the values for later. The stream arguments are null for a plain
// dictionary. Resources go to compareOwnResources, since the copy may hold fewer of them.
void PageCopyCheck::compareDictionaries(const SecondObject& source, const SecondObject& copy,
    Context context, const SecondObject* sourceStream, const SecondObject* copyStream)
{
    const Entries sourceEntries = entries(source);
    const Entries copyEntries = entries(copy);

    const auto halftone = numberOf(sourceEntries, "HalftoneType");
    // In a type 5 halftone and in a map the keys are free names, such as colorants or glyphs, so
    // no key table can say which may be missing. A stream in a map context has ordinary keys and
    // is not treated this way.
    const bool exhaustive
        = (halftone && *halftone == 5) || (!sourceStream && context == Context::map);
    const pdfkeys::KeySet* known = nullptr;
    bool membership = false;
    if (!exhaustive) {
        // Stays null for an exhaustive comparison, so known may be read only behind a test of that
        // flag.
        known = knownKeysOfValues(sourceStream || copyStream, sourceEntries);
        if (!known)
            known = &pdfkeys::anyKindKeys();
        membership = nameOf(sourceEntries, "Type") == "OCMD";
    }

    for (const auto& [key, value] : copyEntries) {
        if (!sourceEntries.contains(key))
            mismatch("an entry that wasn't there");
    }

    for (const auto& [key, value] : sourceEntries) {
        if (key == "Resources" && !exhaustive)
            continue;
        // The stored length can change with the encoding; the decoded bytes are what must agree.
        if (key == "Length" && sourceStream)
            continue;
        const Value* copyValue = find(copyEntries, key);
        if (copyValue) {
            if (!exhaustive && pdfkeys::neverCopiedKeys().contains(key))
                mismatch("an entry that doesn't belong");
            // A colour space given by name here uses a resource without any content operator
            // naming it, so it has to be noted as used.
            if (key == "ColorSpace" || key == "CS")
                noteColorSpaces(value, 0);
            Context inner = Context::plain;
            if (!exhaustive && pdfkeys::mapKeys().contains(key))
                inner = Context::map;
            else if ((membership && (key == "OCGs" || key == "VE")) || context == Context::member)
                inner = Context::member;
            push(value, *copyValue, inner);
        } else {
            // A key that must not be copied, or that the table for this kind doesn't know, may be
            // missing. Any other key may be missing only with a structural value.
            if (!exhaustive && (pdfkeys::neverCopiedKeys().contains(key) || !known->contains(key)))
                continue;
            if (!structuralValue(value))
                mismatch("a missing entry");
        }
    }

    if (!exhaustive)
        compareOwnResources(sourceEntries, copyEntries, sourceStream);
}

// Decides whether the dictionary may own resources, notes the contents that draw with them, and
// hands both sides to compareResources.
void PageCopyCheck::compareOwnResources(
    const Entries& sourceEntries, const Entries& copyEntries, const SecondObject* sourceStream)
{
    std::optional<Value> sourceResources;
    if (const Value* value = find(sourceEntries, "Resources"); value && value->isDict())
        sourceResources = *value;
    std::optional<Value> copyResources;
    if (const Value* value = find(copyEntries, "Resources"); value && value->isDict())
        copyResources = *value;
    const auto subtype = nameOf(sourceEntries, "Subtype");

    // Only streams and Type 3 fonts may keep Resources. On any other dictionary the copy must have
    // lost the entry.
    if (!sourceStream && subtype != "Type3") {
        if (copyResources)
            mismatch("an entry that doesn't belong");
        return;
    }

    bool scanned = false;
    if (sourceStream) {
        if (!isHeavy(sourceEntries)) {
            const auto patternType = numberOf(sourceEntries, "PatternType");
            // Signs that a stream holds drawing operators: a form, a tiling pattern, resources of
            // its own, or a BBox without a Subtype. Scanning other streams, such as image data,
            // would give meaningless names.
            if (subtype == "Form" || (patternType && *patternType == 1) || sourceResources
                || (!subtype && has(sourceEntries, "BBox"))) {
                noteContent(*sourceStream);
                scanned = true;
            }
        }
    }
    // The glyph procedures of a Type 3 font draw with the font's resources, so the names they use
    // must count as well.
    if (!scanned && subtype == "Type3") {
        if (const Value* procs = find(sourceEntries, "CharProcs"); procs && procs->isDict()) {
            for (const auto& [glyph, proc] : entries(procs->object)) {
                if (proc.isStream())
                    noteContent(proc.object);
            }
        }
    }

    if (sourceResources)
        compareResources(sourceResources, copyResources);
}

void PageCopyCheck::compareStreamData(
    const SecondObject& sourceStream, const SecondObject& copyStream, const char* text)
{
    // Decoding can take long and the counter in drainWork doesn't advance meanwhile, so a stop
    // request is looked for before each stream.
    askStop();
    // Alike as stored means alike decoded: every outcome of the decoding comparison below would
    // be a pass.
    if (m_streams == StreamComparison::storedFirst
        && SecondObject::sameStoredData(sourceStream, copyStream))
        return;
    using Outcome = SecondObject::StreamData::Outcome;
    // The source must be decoded first, as decodeCopy matches its pieces against the kept bytes or
    // the digest.
    const DecodedSide source = decodeSource(sourceStream);
    bool sameBytes = false;
    const DecodedSide copy = decodeCopy(copyStream, source, sameBytes);
    if (source.data.format != copy.data.format)
        mismatch(text);
    const Outcome sourceOutcome = source.data.outcome;
    const Outcome copyOutcome = copy.data.outcome;
    if (sourceOutcome == Outcome::overCap && copyOutcome == Outcome::overCap)
        return;  // heavy on both sides: its bytes are proven by the raw comparison of the copier
    if (sourceOutcome != copyOutcome)
        mismatch(text);
    // Bytes are judged only when both sides decoded whole. The size test catches a copy that ends
    // early, which decodeCopy alone would accept.
    if (sourceOutcome == Outcome::whole && (source.data.size != copy.data.size || !sameBytes))
        mismatch(text);
}

// Goes by the shape of the entries as well as by Type, because many of these dictionaries may omit
// Type. The answer decides what a copy may leave out, so a wider test here makes the whole check
// accept more losses.
bool PageCopyCheck::isStructural(const SecondObject& dict)
{
    const Entries d = entries(dict);
    if (auto type = nameOf(d, "Type"); type && pdfkeys::structuralTypes().contains(*type))
        return true;
    // Contents alone is not enough, since annotations have it too. A page can inherit its
    // MediaBox, so Parent together with Resources also counts.
    if (has(d, "Contents") && (has(d, "MediaBox") || (has(d, "Parent") && has(d, "Resources"))))
        return true;  // a page
    if (auto subtype = nameOf(d, "Subtype");
        subtype && pdfkeys::annotationSubtypes().contains(*subtype) && has(d, "Rect"))
        return true;  // an annotation
    // Actions and transparency groups have an S name as well, so a P that is a dictionary is
    // required to tell a structure element from them.
    const Value* p = find(d, "P");
    if (nameOf(d, "S") && p && p->isDict())
        return true;  // a structure element
    if (has(d, "FT") && (has(d, "T") || has(d, "Kids")))
        return true;  // a form field
    if (has(d, "Title") && has(d, "Parent"))
        return true;  // an outline item
    if (nameOf(d, "S") == "JavaScript")
        return true;
    if (has(d, "JS") || has(d, "EF") || has(d, "DParts") || has(d, "DPM"))
        return true;
    return has(d, "ByteRange") && has(d, "Contents");  // a signature value
}

PageCopyCheck::NameSets PageCopyCheck::usedNames(const SecondObject& content)
{
    askStop();
    Names names;
    // A content the parser can't finish gives the names met so far.
    SecondScanner::scan(content, kScanCap, table(), &names);
    return std::move(names.kinds);
}

// The deferred contents wait for checkPageNames, which scans them only when some resource name was
// dropped.
void PageCopyCheck::noteContent(const SecondObject& content)
{
    if (m_scans == NameScan::always)
        unite(usedNames(content));
    else
        m_pendingScans.push_back(content);
}

// Built on first use and shared by later scans. The callbacks hold no names themselves; each scan
// passes its own Names as the info pointer.
const SecondOperatorTable& PageCopyCheck::table()
{
    if (m_table)
        return *m_table;
    auto t = std::make_unique<SecondOperatorTable>();
    auto names = [](void* info) -> Names& { return *static_cast<Names*>(info); };
    auto one = [&](const char* op, const char* category) {
        // The helper and the category pointer are captured by value, because the callbacks outlive
        // this function. The categories are string literals, so the pointer stays good.
        t->setCallback(op, [names, category](SecondScanner& s, void* info) {
            recordName(names(info), category, s.popName());
        });
    };
    t->setCallback("Tf", [names](SecondScanner& s, void* info) {
        // The size is the last operand, as in /F1 12 Tf, so it has to come off before the name can
        // be popped.
        s.popNumber();
        recordName(names(info), "Font", s.popName());
    });
    one("Do", "XObject");
    one("gs", "ExtGState");
    one("cs", "ColorSpace");
    one("CS", "ColorSpace");
    one("sh", "Shading");
    // These operators take a name only for a pattern: /P0 scn records P0, while 0.5 0.2 0.1 scn
    // records nothing.
    for (const char* op : { "scn", "SCN" }) {
        t->setCallback(op, [names](SecondScanner& s, void* info) {
            recordName(names(info), "Pattern", lastName(s));
        });
    }
    // The property list is the last operand. /OC /MC0 BDC records MC0, and a dictionary written in
    // place records nothing.
    for (const char* op : { "BDC", "DP" }) {
        t->setCallback(op, [names](SecondScanner& s, void* info) {
            recordName(names(info), "Properties", lastName(s));
        });
    }
    t->setCallback("EI", [names](SecondScanner& s, void* info) {
        const SecondInlineImage* image = s.inlineImage();
        if (!image)
            return;
        // Inline images may use the short or the long key. A device name such as RGB is recorded
        // too, but it matters only when a ColorSpace dictionary defines an entry of that name.
        for (const char* key : { "CS", "ColorSpace" }) {
            const SecondOperand* cs = image->find(key);
            if (cs && cs->kind == SecondOperand::Kind::name)
                names(info).kinds["ColorSpace"].insert(cs->text);
        }
    });
    m_table = std::move(t);
    return *m_table;
}

}  // namespace qw
