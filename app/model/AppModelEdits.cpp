// Corrections in the review: numbers, titles, inclusion, marking checked, and the next sheet to
// look at. Each edit re-derives every flag; edits that can change a file name recompute them.
#include "app/model/AppModel.h"

namespace qw {

// Returns a copy, so changing it leaves m_records as it was. Gives nothing when no page or several
// pages are selected, or when the one selected page has no record.
std::optional<SheetRecord> AppModel::selectedRecord() const
{
    if (m_selection.size() != 1)
        return std::nullopt;
    const std::optional<int> index = indexOfPage(*m_selection.begin());
    if (!index)
        return std::nullopt;
    return m_records[static_cast<std::size_t>(*index)];
}

// Edits name a sheet by its page, and this turns the page into a position in m_records by a plain
// scan. The position holds only until the records are replaced, so each edit looks it up anew.
std::optional<int> AppModel::indexOfPage(int page) const
{
    for (std::size_t i = 0; i < m_records.size(); ++i) {
        if (m_records[i].page == page)
            return static_cast<int>(i);
    }
    return std::nullopt;
}

// Compares with what was read for the page, not with record.edited: once the number is the read
// one again this is false, though the record stays marked edited. A page without read values also
// gives false.
bool AppModel::numberEntered(const SheetRecord& record) const
{
    const auto read = m_readValues.constFind(record.page);
    return read != m_readValues.constEnd() && read->first != record.number;
}

bool AppModel::titleEntered(const SheetRecord& record) const
{
    const auto read = m_readValues.constFind(record.page);
    return read != m_readValues.constEnd() && read->second != record.title;
}

namespace {

// Spaces and tabs only: a line break typed into a number stays.
QString trimSpacesAndTabs(const QString& text)
{
    auto blank = [](QChar c) {
        // The category test adds the other space separators, such as the no-break space. A tab is
        // a control character outside that category, so it is named on its own.
        return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
    };
    qsizetype start = 0;
    qsizetype end = text.size();
    // For " A 1 " start stops at 1 and end at 4, which leaves "A 1" with its inner space. Text of
    // blanks alone runs start up to end and gives an empty string.
    while (start < end && blank(text[start]))
        ++start;
    while (end > start && blank(text[end - 1]))
        --end;
    return text.mid(start, end - start);
}

}  // namespace

// The common tail of setNumber, setTitle and useRecognizedTitle. They write the new value first,
// because the flags and file names are derived from it here.
void AppModel::markEdited(int index)
{
    if (index < 0 || index >= static_cast<int>(m_records.size()))
        return;
    m_edits.noteEdit();
    SheetRecord& record = m_records[static_cast<std::size_t>(index)];
    record.edited = true;
    record.confidence = 1.0;
    // Only a record with no source becomes manual; a corrected one keeps the source it had.
    if (record.source == ReadSource::none)
        record.source = ReadSource::manual;
    // Flags come before the signal, so whoever redraws on recordsChanged sees the new ones.
    SheetAnalyzer::refreshFlags(m_records);
    emit recordsChanged();
    refreshFileNames();
}

void AppModel::setNumber(int page, const QString& text)
{
    const std::optional<int> index = indexOfPage(page);
    if (!index)
        return;
    SheetRecord& record = m_records[static_cast<std::size_t>(*index)];
    if (record.number == text)
        return;
    record.number = trimSpacesAndTabs(text).toUpper();
    markEdited(*index);
}

void AppModel::setTitle(int page, const QString& text)
{
    const std::optional<int> index = indexOfPage(page);
    if (!index)
        return;
    SheetRecord& record = m_records[static_cast<std::size_t>(*index)];
    if (record.title == text)
        return;
    record.title = text;
    markEdited(*index);
}

// Undoes an edit from a record saved before it. Going through markEdited would set edited and the
// confidence again, so the steps are repeated here without it. The include choice is not put back.
void AppModel::revertEdit(const SheetRecord& before, const EditGuard& edits)
{
    const std::optional<int> index = indexOfPage(before.page);
    if (!index)
        return;
    SheetRecord& record = m_records[static_cast<std::size_t>(*index)];
    if (record.number == before.number && record.title == before.title
        && record.edited == before.edited && record.confidence == before.confidence
        && record.source == before.source && m_edits.unexported == edits.unexported)
        return;
    record.number = before.number;
    record.title = before.title;
    record.edited = before.edited;
    record.confidence = before.confidence;
    record.source = before.source;
    // Whether leaving the set asks first goes back too; the user's answer to quitting stays.
    m_edits.unexported = edits.unexported;
    SheetAnalyzer::refreshFlags(m_records);
    emit recordsChanged();
    refreshFileNames();
}

void AppModel::useRecognizedTitle(int page)
{
    const std::optional<int> index = indexOfPage(page);
    if (!index)
        return;
    SheetRecord& record = m_records[static_cast<std::size_t>(*index)];
    if (!record.ocrRead)
        return;
    record.title = *record.ocrRead;
    markEdited(*index);
}

void AppModel::setInclude(int page, bool include)
{
    const std::optional<int> index = indexOfPage(page);
    if (!index)
        return;
    m_records[static_cast<std::size_t>(*index)].include = include;
    m_edits.noteEdit();
    SheetAnalyzer::refreshFlags(m_records);
    emit recordsChanged();
    refreshFileNames();
}

// Selected pages without a record are skipped. Flags, signal and file names follow once after the
// loop, not once per page.
void AppModel::setIncludeSelected(bool include)
{
    for (int page : m_selection) {
        const std::optional<int> index = indexOfPage(page);
        if (!index)
            continue;
        m_records[static_cast<std::size_t>(*index)].include = include;
        m_edits.noteEdit();
    }
    SheetAnalyzer::refreshFlags(m_records);
    emit recordsChanged();
    refreshFileNames();
}

// Accepts the selected sheets as they stand. Number, title and inclusion don't change, so the file
// names are not recomputed.
void AppModel::markChecked()
{
    for (int page : m_selection) {
        const std::optional<int> index = indexOfPage(page);
        if (!index)
            continue;
        SheetRecord& record = m_records[static_cast<std::size_t>(*index)];
        record.edited = true;
        record.confidence = 1.0;
        m_edits.noteEdit();
    }
    SheetAnalyzer::refreshFlags(m_records);
    emit recordsChanged();
}

void AppModel::nextToReview()
{
    std::vector<int> candidates;
    for (const SheetRecord& r : m_records) {
        if (r.include && r.needsReview())
            candidates.push_back(r.page);
    }
    if (candidates.empty())
        return;
    // With pages 2, 5 and 9 to review, a selection starting at 5 leads to 9, and one starting at 9
    // finds nothing later and wraps to 2. No selection counts as -1, before the first page.
    const int reference = m_selection.empty() ? -1 : *m_selection.begin();
    int target = candidates.front();
    for (int page : candidates) {
        if (page > reference) {
            target = page;
            break;
        }
    }
    setSelection({ target });
}

}  // namespace qw
