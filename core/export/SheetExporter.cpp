#include "core/export/SheetExporter.h"

#include "core/reading/ReadError.h"
#include "pdf/copy/ExactCopyError.h"
#include "pdf/copy/PageCopier.h"
#include "platform/files/Files.h"
#include "platform/poppler/PdfKit.h"

#include <QByteArray>
#include <QFile>
#include <QStringList>

#include <optional>
#include <string_view>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

bool ExportStopped::wasCancelled() const
{
    if (!m_reason)
        return false;
    try {
        std::rethrow_exception(m_reason);
    } catch (const qw::CopyCancelled&) {
        return true;
    } catch (...) {
        return false;
    }
}

namespace SheetExporter {

namespace {

fs::path toPath(const QString& text)
{
    const QByteArray bytes = QFile::encodeName(text);
    return fs::path(std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

// A plan path names a file inside the export folder, at most `levels` names deep: never absolute,
// never empty, never "." or "..", so no plan can write outside the folder it was given.
fs::path checkedRelative(const QString& path, qsizetype levels)
{
    const QStringList parts = path.split(QLatin1Char('/'));
    bool sound = !path.isEmpty() && parts.size() <= levels;
    for (const QString& part : parts)
        sound
            = sound && !part.isEmpty() && part != QLatin1String(".") && part != QLatin1String("..");
    if (!sound)
        throw fs::filesystem_error("a planned file lies outside the export folder", toPath(path),
            std::make_error_code(std::errc::invalid_argument));
    return toPath(path);
}

// Throws SetReader::ReadError when the platform's PDF parser can't open the source or it is
// locked; the document is closed again at once. Returns its page count.
int checkReadable(const fs::path& source)
{
    try {
        return qw::pdfkit::Document::open(
            QFile::decodeName(QByteArray::fromStdString(source.native())))
            ->pageCount();
    } catch (const qw::pdfkit::PdfKitError& e) {
        throw SetReader::ReadError(e.kind() == qw::pdfkit::PdfKitError::Kind::locked
                ? SetReader::ReadError::Kind::locked
                : SetReader::ReadError::Kind::unreadable);
    }
}

// Writes an index file that must not exist yet. A file this call created but could not finish is
// removed again, so the folder holds only whole files.
void writeIndexFile(const fs::path& path, std::string_view bytes)
{
    std::optional<qw::files::NewFile> file(qw::files::NewFile::create(path));
    try {
        file->write(bytes);
        file->close();
    } catch (...) {
        file.reset();
        try {
            qw::files::removeFile(path);
        } catch (const fs::filesystem_error&) {
            // The write's own error is the one to report.
        }
        throw;
    }
}

void removeFolderQuietly(const fs::path& path)
{
    try {
        qw::files::removeFolderIfEmpty(path);
    } catch (const fs::filesystem_error&) {
        // Not made (a later item's sub-folder) or already gone: nothing to tidy.
    }
}

}  // namespace

void checkPageCounts(int pagesAsRead, int copierPages)
{
    if (pagesAsRead != copierPages)
        throw qw::ExactCopyError::damaged(kPagesCountedTwoWays);
}

void checkPageCounts(const fs::path& source, int copierPages)
{
    checkPageCounts(checkReadable(source), copierPages);
}

ExportResult exportSheets(const fs::path& source, const ExportPlan& plan, const fs::path& folder,
    const QString& name, const QString& setName, const FileNamer::Context& context, bool writeCSV,
    bool writeIndexPDF, const IndexLabels& labels, const QString& date, const Progress& progress,
    const Stop& stop)
{
    std::vector<fs::path> relative;
    relative.reserve(plan.items.size());
    for (const ExportPlan::Item& item : plan.items)
        relative.push_back(checkedRelative(item.path, 2));
    const fs::path csvName = checkedRelative(labels.csvName, 1);
    const fs::path pdfName = checkedRelative(labels.pdfName, 1);

    const int pagesAsRead = checkReadable(source);
    qw::PageCopier copier(source, stop);
    checkPageCounts(pagesAsRead, copier.pageCount());

    QString base = FileNamer::sanitize(name, kFolderNameLength);
    if (base.isEmpty())
        base = QStringLiteral("Sheets");
    const QString suffix = QStringLiteral(" (")
        + FileNamer::sanitize(labels.unfinished, kUnfinishedLength) + QStringLiteral(")");
    fs::path finalFolder;
    fs::path working;
    for (std::int64_t n = 1;; ++n) {
        const QString candidate = n == 1 ? base : base + QLatin1Char(' ') + QString::number(n);
        finalFolder = folder / toPath(candidate);
        working = folder / toPath(candidate + suffix);
        if (!qw::files::nameExists(finalFolder) && !qw::files::nameExists(working))
            break;
    }
    qw::files::makeFolder(working);

    const auto total = static_cast<std::int64_t>(plan.items.size());
    std::int64_t saved = 0;
    std::vector<fs::path> written;  // index files this export made
    try {
        for (std::size_t i = 0; i < plan.items.size(); ++i) {
            if (stop && stop())
                throw qw::CopyCancelled();
            const fs::path target = working / relative[i];
            qw::files::makeFolders(target.parent_path());
            copier.write(plan.items[i].pages, target, stop);
            ++saved;
            if (progress)
                progress(saved, total);
        }
        if (writeCSV) {
            const QByteArray csv
                = indexCSV(plan.sheets, plan.fileForPage, context.disciplineNames, labels).toUtf8();
            writeIndexFile(working / csvName, std::string_view(csv.constData(), csv.size()));
            written.push_back(working / csvName);
        }
        if (writeIndexPDF) {
            // Drawn before the file is made: an index that can't be drawn leaves no empty file.
            const QByteArray pdf
                = indexPDF(plan.sheets, setName, context.disciplineNames, labels, date);
            writeIndexFile(working / pdfName, std::string_view(pdf.constData(), pdf.size()));
            written.push_back(working / pdfName);
        }
        qw::files::moveNoReplace(working, finalFolder);
    } catch (...) {
        std::exception_ptr reason = std::current_exception();
        if (saved == 0) {
            // Nothing worth keeping: leave the parent folder as it was. Index files of a plan
            // without items are this export's own and would otherwise keep an unreported folder.
            for (const fs::path& file : written) {
                try {
                    qw::files::removeFile(file);
                } catch (const fs::filesystem_error&) {
                }
            }
            for (const fs::path& path : relative) {
                const fs::path parent = (working / path).parent_path();
                if (parent != working)
                    removeFolderQuietly(parent);
            }
            removeFolderQuietly(working);
        }
        throw ExportStopped(
            reason, saved, total, saved > 0 ? std::optional<fs::path>(working) : std::nullopt);
    }

    ExportResult result;
    result.folder = finalFolder;
    for (const fs::path& path : relative)
        result.files.push_back(finalFolder / path);
    if (writeCSV)
        result.indexCSV = finalFolder / csvName;
    if (writeIndexPDF)
        result.indexPDF = finalFolder / pdfName;
    return result;
}

}  // namespace SheetExporter
