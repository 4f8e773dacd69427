/*
 * Writes a feed as JSON through an ordered writer, nesting the entries in the document and the
 * language overrides in their entry. The order of the calls is the order of the keys, while
 * entries keep list order and languages come in the map's sorted order. Every begin call needs its
 * matching end call.
 */
#include "otherapps/KinfolioFeed.h"

#include "platform/text/OrderedJson.h"

namespace qw {

QByteArray KinfolioFeed::toJson() const
{
    OrderedJsonWriter w;
    w.beginObject();
    w.key(u"schema");
    w.value(schema);
    w.key(u"apps");
    w.beginArray();
    for (const KinfolioEntry& e : apps) {
        w.beginObject();
        w.key(u"id");
        w.value(e.id);
        w.key(u"name");
        w.value(e.name);
        w.key(u"detail");
        w.value(e.detail);
        w.key(u"symbol");
        w.value(e.symbol);
        w.key(u"tint");
        w.value(e.tint);
        w.key(u"url");
        w.value(e.url);
        // The field appId goes out under the key bundleId; an absent one leaves no key.
        if (e.appId) {
            w.key(u"bundleId");
            w.value(*e.appId);
        }
        if (e.localized) {
            w.key(u"localized");
            w.beginObject();
            // An override with neither field still writes an empty object, so its language is
            // kept.
            for (const auto& [language, override] : *e.localized) {
                w.key(language);
                w.beginObject();
                if (override.name) {
                    w.key(u"name");
                    w.value(*override.name);
                }
                if (override.detail) {
                    w.key(u"detail");
                    w.value(*override.detail);
                }
                w.endObject();
            }
            w.endObject();
        }
        w.endObject();
    }
    w.endArray();
    w.endObject();
    return w.take();
}

}  // namespace qw
