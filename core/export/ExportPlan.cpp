/*
 * Turns sheet records into the list of files to write. The included records are put in page order,
 * then each sheet gets its own file, or the sheets of a discipline are gathered into one. Names
 * come from FileNamer and pass through a set of lower-cased stems in use, which FileNamer::unique
 * both checks and extends, so on a clash the later name gives way. For files directly in the
 * export folder that set starts with the stems of the index files.
 */
#include "core/export/ExportPlan.h"

#include "core/reading/SheetNumber.h"
#include "platform/text/UnicodeText.h"

#include <algorithm>

namespace qw {

namespace {

// Folder and group names are cut like a display name.
constexpr std::int64_t kFolderNameLength = 100;

// Gives the form that FileNamer::unique compares: lower case, without the extension.
// "Sheet.Index.CSV" becomes "sheet.index"; a name without a dot stays whole.
QString stemOf(const QString& fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return UnicodeText::lower(dot < 0 ? fileName : fileName.left(dot));
}

// A discipline's folder or file name. When nothing usable is left of a display name, the
// built-in fallback stands in: an empty name would make the path absolute or hidden.
QString safeGroupName(const QString& text)
{
    QString name = FileNamer::sanitize(text, kFolderNameLength);
    if (name.isEmpty())
        name = FileNamer::sanitize(FileNamer::disciplineName(QString(), {}), kFolderNameLength);
    return name;
}

}  // namespace

std::vector<SheetRecord> ExportPlan::exportOrder(const std::vector<SheetRecord>& records)
{
    std::vector<SheetRecord> out;
    for (const SheetRecord& r : records)
        if (r.include)
            out.push_back(r);
    std::stable_sort(out.begin(), out.end(),
        [](const SheetRecord& a, const SheetRecord& b) { return a.page < b.page; });
    return out;
}

QSet<QString> ExportPlan::reservedNames(const IndexLabels& labels)
{
    return { stemOf(labels.csvName), stemOf(labels.pdfName) };
}

ExportPlan ExportPlan::make(const std::vector<SheetRecord>& records, const NamingOptions& naming,
    const FileNamer::Context& context, const IndexLabels& labels)
{
    ExportPlan plan;
    plan.sheets = exportOrder(records);
    const QSet<QString> reserved = reservedNames(labels);

    if (naming.grouping != NamingOptions::Grouping::disciplinePDFs) {
        // One file per sheet, directly in the folder or in one sub-folder per discipline.
        QHash<QString, QSet<QString>> takenByFolder;
        QHash<QString, QString> prefixByCode;  // one folder name per designator
        plan.items.reserve(plan.sheets.size());
        std::int64_t seq = 0;
        for (const SheetRecord& sheet : plan.sheets) {
            // Counts exported sheets from 1 across all folders, so a left-out record uses up no
            // number.
            ++seq;
            const QString name = FileNamer::name(sheet, seq, naming, context);
            QString prefix;
            if (naming.grouping == NamingOptions::Grouping::disciplineFolders) {
                const QString code = SheetNumber::discipline(sheet.number);
                auto known = prefixByCode.constFind(code);
                if (known == prefixByCode.cend()) {
                    const QString display
                        = FileNamer::disciplineName(code, context.disciplineNames);
                    // With "Architectural" as the name for "A", the folder is "A -
                    // Architectural/". The slash is added last because sanitize would turn it into
                    // a hyphen.
                    known = prefixByCode.insert(code,
                        safeGroupName(
                            code.isEmpty() ? display : code + QStringLiteral(" - ") + display)
                            + QLatin1Char('/'));
                }
                prefix = known.value();
            }
            auto it = takenByFolder.find(prefix);
            if (it == takenByFolder.end()) {
                // Names need to differ only within a folder, and the index stems matter only at
                // the top level, where the prefix is empty.
                it = takenByFolder.insert(prefix, prefix.isEmpty() ? reserved : QSet<QString>());
                it.value().reserve(static_cast<qsizetype>(plan.sheets.size()) + reserved.size());
            }
            // A second "A-101" in the same folder becomes "A-101 (2)" if the length limit leaves
            // room.
            const QString stem = FileNamer::unique(name, it.value(), naming.maxLength);
            const QString path = prefix + stem + QStringLiteral(".pdf");
            plan.items.push_back({ path, { sheet.page } });
            plan.fileForPage.insert(sheet.page, path);
        }
        return plan;
    }

    // One file per discipline, groups in order of first appearance.
    std::vector<QString> codes;
    // The pointers refer to elements of plan.sheets, which must not change until the items are
    // built. The hash has no order, so codes keeps it.
    QHash<QString, std::vector<const SheetRecord*>> groups;
    for (const SheetRecord& sheet : plan.sheets) {
        const QString code = SheetNumber::discipline(sheet.number);
        auto it = groups.find(code);
        if (it == groups.end()) {
            codes.push_back(code);
            it = groups.insert(code, {});
        }
        it.value().push_back(&sheet);
    }
    // A pattern such as "{number} {title}" would name the whole group after its first sheet, so it
    // is replaced; the other naming options still apply.
    NamingOptions options = naming;
    if (!options.templateText.contains(QStringLiteral("{code}"))
        && !options.templateText.contains(QStringLiteral("{discipline}")))
        options.templateText = QStringLiteral("{code} - {discipline}");
    QSet<QString> taken = reserved;
    std::int64_t k = 0;
    for (const QString& code : codes) {
        ++k;
        const std::vector<const SheetRecord*>& members = groups.constFind(code).value();
        // Without a designator the pattern is bypassed: for a first sheet with neither number nor
        // title, FileNamer::name would put "Page " and its page number in front.
        const QString name = code.isEmpty()
            ? safeGroupName(FileNamer::disciplineName(QString(), context.disciplineNames))
            : FileNamer::name(*members.front(), k, options, context);
        const QString path
            = FileNamer::unique(name, taken, naming.maxLength) + QStringLiteral(".pdf");
        // Pages come out ascending because the groups were filled from the sorted sheets.
        Item item { path, {} };
        item.pages.reserve(members.size());
        for (const SheetRecord* sheet : members) {
            item.pages.push_back(sheet->page);
            plan.fileForPage.insert(sheet->page, path);
        }
        plan.items.push_back(std::move(item));
    }
    return plan;
}

size_t qHash(const ExportPlan::Item& item, size_t seed) noexcept
{
    return qHashMulti(seed, item.path, qHashRange(item.pages.begin(), item.pages.end()));
}

// Covers the three fields that equality compares, so equal plans hash alike. Items and sheets are
// chained, which makes their order count; the map's entry hashes are summed, which gives the same
// total in any order.
size_t qHash(const ExportPlan& plan, size_t seed) noexcept
{
    size_t items = 0;
    for (const ExportPlan::Item& item : plan.items)
        items = qHashMulti(items, item);
    size_t sheets = 0;
    for (const SheetRecord& sheet : plan.sheets)
        sheets = qHashMulti(sheets, sheet);
    // The map has no order: combine its entries without one.
    size_t files = 0;
    for (auto it = plan.fileForPage.cbegin(); it != plan.fileForPage.cend(); ++it)
        files += qHashMulti(0, it.key(), it.value());
    return qHashMulti(seed, items, sheets, files);
}

}  // namespace qw
