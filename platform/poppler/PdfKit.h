// Our PDF kit over Poppler's Qt 6 binding: opening a document, a page's displayed size and
// rotation, the text lines inside a rectangle of the displayed page, and rendering an area.
//
// Coordinates: everything here is in points of the displayed page (the crop box turned clockwise
// by the page's rotation), origin at its top-left corner, y down. Rendering scales points to
// pixels.
//
// Text: a page's text is laid out once (on first use) and kept with the Page. A selection for a
// rectangle keeps each character whose centre lies in the rectangle; a line is a chain of words as
// the layout links them. Text that visible annotations draw (filled form fields, comments) is left
// out, so only the page's own drawing is read.
//
// Errors: Document::open throws PdfKitError (unreadable or locked); nothing else throws.
// Ownership: the caller owns a Document and the Pages it hands out; a Page reads through its
// Document's data, so use no Page after its Document is gone.
// Thread-safety: a Document and its Pages belong to one thread. Open one Document per thread and
// never hand a Page to another thread. Separate Documents may be used on separate threads.
#pragma once

#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <memory>
#include <stdexcept>
#include <vector>

namespace Poppler {
class Document;
class Page;
class TextBox;
}  // namespace Poppler

namespace qw::pdfkit {

class PdfKitError : public std::runtime_error {
public:
    enum class Kind {
        unreadable,  // not a PDF we can open
        locked,  // needs a password
    };
    PdfKitError(Kind kind, const std::string& what)
        : std::runtime_error(what)
        , m_kind(kind)
    {
    }
    Kind kind() const { return m_kind; }

private:
    Kind m_kind;
};

// One line of a text selection: the kept characters of a chain of words, joined with a space
// where the layout saw one, and the union of the kept characters' boxes.
struct SelectionLine {
    QString text;
    QRectF bounds;  // display points, top-left
};

class Page {
public:
    ~Page();
    Page(const Page&) = delete;
    Page& operator=(const Page&) = delete;

    // The crop box as displayed (width and height swapped at 90 and 270 degrees).
    QSizeF displaySize() const;
    // The crop box as stored, before turning.
    QSizeF cropSize() const;
    // Clockwise rotation: 0, 90, 180 or 270.
    int rotation() const;

    // The lines of the selection for `area`, in the layout's order; lines with no kept character
    // are left out. An empty list when the page has no text there.
    std::vector<SelectionLine> lines(const QRectF& area) const;
    // The selection's text for `area`: its lines joined by line feeds.
    QString text(const QRectF& area) const;

    // `area` rendered at `scale` pixels per point (an empty area renders the whole page), with
    // annotations hidden. Gray gives Format_Grayscale8. A null image when rendering fails.
    QImage render(const QRectF& area, double scale, bool gray) const;

    // How renderPixels draws.
    struct PixelStyle {
        bool transparent = false;  // no paper: undrawn pixels keep alpha 0
        bool unrotated = false;  // the page's own space, its /Rotate not applied
    };
    // The pixels `pixels` of the page rendered at `scale` pixels per point, in 32-bit ARGB;
    // origin at the top-left of the displayed (or, unrotated, the unturned) crop box. Null when
    // rendering fails or the area is empty.
    QImage renderPixels(const QRect& pixels, double scale, PixelStyle style) const;

private:
    friend class Document;
    Page(std::unique_ptr<Poppler::Page> page, Poppler::Document* doc);
    struct Layout;
    const Layout& layout() const;

    std::unique_ptr<Poppler::Page> m_page;
    Poppler::Document* m_doc = nullptr;  // for render hints; outlives the page
    mutable std::unique_ptr<Layout> m_layout;
};

class Document {
public:
    // Opens a PDF file. Throws PdfKitError: unreadable when it can't be opened as a PDF, locked
    // when it needs a password.
    static std::unique_ptr<Document> open(const QString& path);
    // The same for bytes in memory; the document keeps its own copy.
    static std::unique_ptr<Document> openData(const QByteArray& bytes);
    ~Document();
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    int pageCount() const;
    // A page of this document (index from 0); nullptr when out of range or unreadable.
    std::unique_ptr<Page> page(int index) const;

private:
    explicit Document(std::unique_ptr<Poppler::Document> doc);
    static std::unique_ptr<Document> finishOpen(std::unique_ptr<Poppler::Document> doc);
    std::unique_ptr<Poppler::Document> m_doc;
};

}  // namespace qw::pdfkit
