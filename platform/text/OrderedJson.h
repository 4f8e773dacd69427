// A small JSON writer that keeps object keys in the order they are written, for stored forms whose
// key order is fixed (QJsonDocument sorts keys). Reading stays with QJsonDocument.
//
// Output is compact UTF-8 JSON. Commas are placed by the writer; calling the functions in an order
// that makes no JSON (a key outside an object, a value without its key) is a bug of the caller and
// is caught by assertions. A number that is not finite has no JSON form: value(double) throws
// std::domain_error for it rather than writing something that cannot be read back.
// One writer belongs to one thread at a time.
#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <vector>

namespace qw {

class OrderedJsonWriter {
public:
    void beginObject();
    void endObject();
    void beginArray();
    void endArray();

    // The key of the next value inside an object.
    void key(QStringView name);

    void value(const QString& text);
    void value(QStringView text);
    void value(const char* text) = delete;  // say QStringLiteral: no accidental conversions
    void value(bool flag);
    void value(std::int64_t number);
    void value(int number) { value(static_cast<std::int64_t>(number)); }
    void value(double number);  // shortest form that reads back exactly
    void valueNull();
    // Any QJsonValue; objects inside it are written in QJsonObject's (sorted) key order.
    void value(const QJsonValue& json);
    // An array of strings.
    void value(const QStringList& texts);

    // The text written so far; the writer is left empty.
    QByteArray take();

private:
    enum class Scope { object, array };
    struct Level {
        Scope scope;
        bool empty = true;
        bool keyPending = false;
    };

    void beforeValue();
    void writeString(QStringView text);

    QByteArray m_out;
    std::vector<Level> m_levels;
};

}  // namespace qw
