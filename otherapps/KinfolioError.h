// Why a feed document was refused. Thrown by KinfolioValidator; equal when kind and payload are.
#pragma once

#include <QString>

#include <cstdint>
#include <exception>
#include <utility>

namespace qw {

class KinfolioError : public std::exception {
public:
    enum class Kind {
        schema,    // number(): the schema found
        count,     // number(): the entry count found
        invalid,   // text(): the failing field and entry, e.g. "name of notes"
        tooLarge,  // the document is longer than the byte cap
        notJSON,   // the bytes do not decode into a feed
    };

    static KinfolioError schema(std::int64_t found) { return {Kind::schema, found, {}}; }
    static KinfolioError count(std::int64_t found) { return {Kind::count, found, {}}; }
    static KinfolioError invalid(const QString& what) { return {Kind::invalid, 0, what}; }
    static KinfolioError tooLarge() { return {Kind::tooLarge, 0, {}}; }
    static KinfolioError notJSON() { return {Kind::notJSON, 0, {}}; }

    Kind kind() const { return m_kind; }
    std::int64_t number() const { return m_number; }
    const QString& text() const { return m_text; }

    bool operator==(const KinfolioError& other) const
    {
        return m_kind == other.m_kind && m_number == other.m_number && m_text == other.m_text;
    }
    const char* what() const noexcept override { return "the other-apps feed was refused"; }

private:
    KinfolioError(Kind kind, std::int64_t number, QString text)
        : m_kind(kind), m_number(number), m_text(std::move(text)) {}

    Kind m_kind;
    std::int64_t m_number;
    QString m_text;
};

}  // namespace qw
