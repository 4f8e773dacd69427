/*
 * Converts Qt types to the plain C++ types SecondRewrite takes, and back: page records and info
 * entries are copied into vectors, and the result is copied into a new QByteArray. A
 * SecondRewrite::Error leaves here as a CanvasError with the same text, so callers have one error
 * type to catch.
 */
#include "platform/canvas/PdfPostPass.h"

#include "platform/qpdf/SecondRewrite.h"

#include <cstdint>
#include <span>

namespace qw::canvas {

QByteArray runPostPass(const QByteArray& drawn, const std::vector<PostPassPage>& pages,
                       const DocumentInfo& info)
{
    std::vector<SecondRewrite::Page> rewritePages;
    rewritePages.reserve(pages.size());
    for (const PostPassPage& page : pages)
        rewritePages.push_back({page.mediaBox.width(), page.mediaBox.height(), page.rotation,
                                page.grayImages});
    SecondRewrite::Info rewriteInfo;
    rewriteInfo.reserve(info.size());
    for (const auto& [key, value] : info)
        rewriteInfo.emplace_back(key, value.toStdString());
    try {
        // The span views drawn's bytes without copying them.
        const std::vector<std::uint8_t> out = SecondRewrite::run(
            std::span(reinterpret_cast<const std::uint8_t*>(drawn.constData()),
                      static_cast<std::size_t>(drawn.size())),
            rewritePages, rewriteInfo);
        return QByteArray(reinterpret_cast<const char*>(out.data()),
                          static_cast<qsizetype>(out.size()));
    } catch (const SecondRewrite::Error& e) {
        throw CanvasError(e.what());
    }
}

}  // namespace qw::canvas
