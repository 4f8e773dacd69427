/*
 * Builds JSON text in a byte array as calls arrive, with a stack of open objects and arrays that
 * decides where commas go. Value calls and the two begin calls pass through beforeValue, which
 * settles the separator before anything is appended. In an object, key writes the comma and colon
 * and marks a value as due. Begin and end calls must pair up, and take expects every level to be
 * closed.
 */
#include "platform/text/OrderedJson.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLocale>
#include <QVariant>

#include <cmath>
#include <stdexcept>

namespace qw {

// In an object the comma came from key, so this only spends the pending key. In an array the
// level's empty flag tells the first element from later ones: writing 1 then 2, the first call
// clears the flag and the second appends the comma, giving [1,2.
void OrderedJsonWriter::beforeValue()
{
    if (m_levels.empty()) {
        Q_ASSERT(m_out.isEmpty());  // one top-level value per writer
        return;
    }
    Level& level = m_levels.back();
    if (level.scope == Scope::object) {
        Q_ASSERT(level.keyPending);
        level.keyPending = false;
        return;
    }
    if (!level.empty)
        m_out.append(',');
    level.empty = false;
}

void OrderedJsonWriter::beginObject()
{
    beforeValue();
    m_out.append('{');
    // Pushed after beforeValue, so the comma is judged by the enclosing level.
    m_levels.push_back({ Scope::object });
}

void OrderedJsonWriter::endObject()
{
    Q_ASSERT(
        !m_levels.empty() && m_levels.back().scope == Scope::object && !m_levels.back().keyPending);
    m_levels.pop_back();
    m_out.append('}');
}

void OrderedJsonWriter::beginArray()
{
    beforeValue();
    m_out.append('[');
    m_levels.push_back({ Scope::array });
}

void OrderedJsonWriter::endArray()
{
    Q_ASSERT(!m_levels.empty() && m_levels.back().scope == Scope::array);
    m_levels.pop_back();
    m_out.append(']');
}

void OrderedJsonWriter::key(QStringView name)
{
    Q_ASSERT(
        !m_levels.empty() && m_levels.back().scope == Scope::object && !m_levels.back().keyPending);
    Level& level = m_levels.back();
    if (!level.empty)
        m_out.append(',');
    level.empty = false;
    writeString(name);
    m_out.append(':');
    level.keyPending = true;
}

void OrderedJsonWriter::writeString(QStringView text)
{
    static const char kHex[] = "0123456789abcdef";
    m_out.append('"');
    const QByteArray utf8 = text.toUtf8();
    for (const char c : utf8) {
        // Bytes of a multi-byte UTF-8 sequence are 0x80 or above; taken as unsigned they miss the
        // control test below and pass through unescaped.
        const auto u = static_cast<unsigned char>(c);
        switch (c) {
        case '"':
            m_out.append("\\\"");
            break;
        case '\\':
            m_out.append("\\\\");
            break;
        case '\n':
            m_out.append("\\n");
            break;
        case '\r':
            m_out.append("\\r");
            break;
        case '\t':
            m_out.append("\\t");
            break;
        case '\b':
            m_out.append("\\b");
            break;
        case '\f':
            m_out.append("\\f");
            break;
        default:
            if (u < 0x20) {
                m_out.append("\\u00");
                m_out.append(kHex[u >> 4]);
                m_out.append(kHex[u & 0xF]);
            } else {
                m_out.append(c);
            }
        }
    }
    m_out.append('"');
}

void OrderedJsonWriter::value(const QString& text)
{
    value(QStringView(text));
}

void OrderedJsonWriter::value(QStringView text)
{
    beforeValue();
    writeString(text);
}

void OrderedJsonWriter::value(bool flag)
{
    beforeValue();
    m_out.append(flag ? "true" : "false");
}

void OrderedJsonWriter::value(std::int64_t number)
{
    beforeValue();
    m_out.append(QByteArray::number(static_cast<qlonglong>(number)));
}

void OrderedJsonWriter::value(double number)
{
    // Tested before beforeValue, so a throw leaves no stray comma or spent key behind.
    if (!std::isfinite(number))
        throw std::domain_error("a number that is not finite has no JSON form");
    beforeValue();
    m_out.append(QByteArray::number(number, 'g', QLocale::FloatingPointShortest));
}

void OrderedJsonWriter::valueNull()
{
    beforeValue();
    m_out.append("null");
}

void OrderedJsonWriter::value(const QStringList& texts)
{
    beginArray();
    for (const QString& t : texts)
        value(QStringView(t));
    endArray();
}

// Recurses through arrays and objects with the public calls, so a whole tree can stand as one
// element of a larger document. Undefined is written as null, which still fills a pending key or
// array slot.
void OrderedJsonWriter::value(const QJsonValue& json)
{
    switch (json.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        valueNull();
        break;
    case QJsonValue::Bool:
        value(json.toBool());
        break;
    case QJsonValue::Double:
        // Integers keep every digit (a 64-bit integer is held exactly).
        if (const QVariant v = json.toVariant(); v.typeId() == QMetaType::LongLong)
            value(static_cast<std::int64_t>(v.toLongLong()));
        else
            value(json.toDouble());
        break;
    case QJsonValue::String:
        value(json.toString());
        break;
    case QJsonValue::Array: {
        beginArray();
        const QJsonArray array = json.toArray();
        for (const QJsonValue& v : array)
            value(v);
        endArray();
        break;
    }
    case QJsonValue::Object: {
        beginObject();
        const QJsonObject object = json.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            key(it.key());
            value(it.value());
        }
        endObject();
        break;
    }
    }
}

QByteArray OrderedJsonWriter::take()
{
    Q_ASSERT(m_levels.empty());
    QByteArray out;
    // The swap empties m_out, as beforeValue asserts before the next top-level value.
    out.swap(m_out);
    m_levels.clear();
    return out;
}

}  // namespace qw
