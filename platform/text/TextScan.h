// Fast forms of the character helpers of UnicodeText for the text that title blocks mostly hold.
// Below U+0300 every code unit but a carriage return is a character (grapheme cluster) of its
// own, so such text is walked code unit by code unit without a boundary finder; any other text
// goes to UnicodeText. Results are always exactly UnicodeText's. Pure; safe on any thread.
#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

namespace qw {

namespace TextScan {

// Every code unit is below U+0300 and none is a carriage return: one character per code unit.
bool isSimple(QStringView text);

qsizetype characterCount(const QString& text);
QStringList characters(const QString& text);
QString leftCharacters(const QString& text, qsizetype n);
QString dropFirstCharacters(const QString& text, qsizetype n);
qsizetype letterCount(const QString& text);
qsizetype numberCount(const QString& text);
QString trimWhitespace(const QString& text);
QString trimCharacters(const QString& text, const QString& set);
QStringList splitWhitespace(const QString& text);
QString collapseWhitespace(const QString& text);

}  // namespace TextScan

}  // namespace qw
