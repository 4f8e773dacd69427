// The copy check's comparisons of layers and form fields met on the pages, and of what belongs
// to the whole document, run after the pages.
#include "pdf/copy/PageCopyCheck.h"

namespace qw {

namespace {

using Value = PageCopyCheck::Value;

const pdfkeys::KeySet& copyLayerKeys()
{
    static const pdfkeys::KeySet s = pdfkeys::keySet("Type Name Intent Usage");
    return s;
}

const pdfkeys::KeySet& keptUsage()
{
    static const pdfkeys::KeySet s = pdfkeys::keySet("View Print Export");
    return s;
}

}  // namespace

void PageCopyCheck::compareLayer(const SecondObject& source, const SecondObject& copy, bool direct)
{
    const Entries s = entries(source);
    const Entries c = entries(copy);
    for (const auto& [key, value] : c) {
        if (!copyLayerKeys().contains(key))
            mismatch("a layer");
    }
    auto entry = [](const Entries& e, std::string_view key) {
        auto it = e.find(key);
        return it == e.end() ? Value() : it->second;
    };
    if (direct) {
        push(entry(s, "Name"), entry(c, "Name"), Context::plain);
    } else {
        const Value name = entry(c, "Name");
        if (name.kind != Value::Kind::string || !name.bytes.starts_with("Layer "))
            mismatch("a layer");
    }
    push(entry(s, "Intent"), entry(c, "Intent"), Context::plain);

    const Value su = entry(s, "Usage");
    const Value cu = entry(c, "Usage");
    const Entries sourceUsage = su.isDict() ? entries(su.object) : Entries();
    const Entries copyUsage = cu.isDict() ? entries(cu.object) : Entries();
    for (const auto& [key, value] : copyUsage) {
        if (!pdfkeys::usageKeys().contains(key))
            mismatch("a layer");
    }
    for (const auto& [key, value] : sourceUsage) {
        if (!pdfkeys::usageKeys().contains(key))
            continue;
        if (auto it = copyUsage.find(key); it != copyUsage.end())
            push(value, it->second, Context::plain);
        else if (keptUsage().contains(key))
            mismatch("a layer");
    }
}

void PageCopyCheck::compareField(const SecondObject& source, const SecondObject& copy)
{
    if (auto it = m_seen.find(source.identity()); it != m_seen.end()) {
        if (it->second != copy.identity())
            mismatch("a field");
        return;
    }
    m_seen.emplace(source.identity(), copy.identity());

    const Entries s = entries(source);
    const Entries c = entries(copy);
    for (const auto& [key, value] : c) {
        if (!s.contains(key))
            mismatch("a field");
    }
    for (const auto& [key, v] : s) {
        auto found = c.find(key);
        const Value* w = found == c.end() ? nullptr : &found->second;
        if (key == "Parent") {
            if (!v.isDict())
                continue;
            if (w && w->isDict()) {
                compareField(v.object, w->object);
            } else {
                auto type = v.object.get("Type").name();
                if (!type || *type == "Annot")
                    mismatch("a field");
            }
        } else if (key == "Kids") {
            if (!w || !w->isArray())
                mismatch("a field");
            for (const Value& kid : arrayValues(w->object)) {
                if (!kid.isDict())
                    mismatch("a field");
            }
        } else if (key == "TU" && !w && hasKidFields(source)) {
            continue;
        } else if (pdfkeys::fieldKeys().contains(key)) {
            push(v, w ? *w : Value(), Context::field);
        } else if (w) {
            mismatch("a field");
        }
    }
}

void PageCopyCheck::checkLayers()
{
    // Layers met only inside membership dictionaries carry a neutral name in the copy.
    for (const auto& [id, layer] : m_members)
        compareLayer(layer.first, layer.second, false);
    drainWork();
}

void PageCopyCheck::checkForm() {}

void PageCopyCheck::checkBookmarks() {}

void PageCopyCheck::checkSettings() {}

}  // namespace qw
