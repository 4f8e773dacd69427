#include "core/reading/PageGuard.h"

namespace qw {

PageGuard::PageGuard(
    const QString& path, std::function<bool()> stop, std::chrono::milliseconds timeLimit)
    : m_path(path)
    , m_limits { std::move(stop), timeLimit, std::make_shared<qw::pdfkit::PageBudgets>() }
    , m_notes(PageNotesTable::read(path, m_limits.stop))
{
}

std::unique_ptr<qw::pdfkit::Document> PageGuard::open() const
{
    auto doc = qw::pdfkit::Document::open(m_path);
    doc->setLimits(m_limits);
    return doc;
}

std::unique_ptr<qw::pdfkit::Document> PageGuard::openQuietly() const
{
    try {
        return open();
    } catch (const qw::pdfkit::PdfKitError&) {
        return nullptr;
    }
}

std::unique_ptr<qw::pdfkit::Page> PageGuard::page(const qw::pdfkit::Document& doc, int index) const
{
    return doc.page(index, m_notes.forPage(index, doc.pageCount()));
}

}  // namespace qw
