/*
 * Orders two version texts by splitting each into number and word tokens and comparing these in
 * pairs from the left. compare stops at the first pair that differs; when all shared places are
 * equal, compareRest judges what the longer version has left.
 */
#include "platform/updater/UpdateVersion.h"

#include <vector>

namespace qw {

namespace UpdateVersion {

namespace {

struct Token {
    bool isNumber;
    QString text;  // a number without leading zeros ("" for zero), a word in lower case
};

std::vector<Token> tokens(const QString& v)
{
    std::vector<Token> out;
    qsizetype i = 0;
    while (i < v.size()) {
        const QChar c = v.at(i);
        // isDigit also accepts digits of other scripts; limited to ASCII here, those fall through
        // and act as separators.
        if (c.isDigit() && c.unicode() < 128) {
            qsizetype j = i;
            while (j < v.size() && v.at(j).isDigit() && v.at(j).unicode() < 128)
                ++j;
            QString digits = v.mid(i, j - i);
            qsizetype zeros = 0;
            while (zeros < digits.size() && digits.at(zeros) == u'0')
                ++zeros;
            out.push_back({true, digits.mid(zeros)});
            i = j;
        } else if (c.isLetter()) {
            qsizetype j = i;
            while (j < v.size() && v.at(j).isLetter())
                ++j;
            out.push_back({false, v.mid(i, j - i).toLower()});
            i = j;
        } else {
            ++i;
        }
    }
    return out;
}

int compareNumbers(const QString& a, const QString& b)
{
    // Without leading zeros the longer number is the larger, and equal lengths order as text, so
    // nothing is converted that could overflow: "10" beats "9" by length.
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return a.compare(b);
}

// How a version that goes on past the other's end compares with it: positive when newer.
int compareRest(const std::vector<Token>& longer, size_t from)
{
    for (size_t i = from; i < longer.size(); ++i) {
        if (!longer[i].isNumber)
            return -1;
        if (!longer[i].text.isEmpty())
            return 1;
    }
    return 0;
}

int sign(int v)
{
    return (v > 0) - (v < 0);
}

}  // namespace

int compare(const QString& a, const QString& b)
{
    const auto ta = tokens(a);
    const auto tb = tokens(b);
    const size_t n = std::min(ta.size(), tb.size());
    for (size_t i = 0; i < n; ++i) {
        if (ta[i].isNumber != tb[i].isNumber)
            return ta[i].isNumber ? 1 : -1;
        const int c = ta[i].isNumber ? compareNumbers(ta[i].text, tb[i].text)
                                     : ta[i].text.compare(tb[i].text);
        if (c != 0)
            return sign(c);
    }
    if (ta.size() > n)
        return compareRest(ta, n);
    // compareRest speaks for the longer version, here `b`, so its sign is turned round.
    if (tb.size() > n)
        return -compareRest(tb, n);
    return 0;
}

}  // namespace UpdateVersion

}  // namespace qw
