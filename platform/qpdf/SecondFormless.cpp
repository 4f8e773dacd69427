#include "platform/qpdf/SecondFormless.h"

#include "platform/qpdf/SecondScreen.h"

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

#include <functional>
#include <memory>

namespace qw::SecondFormless {

namespace {

std::vector<QPDFObjectHandle> annotationsWithKids(QPDF& q)
{
    std::vector<QPDFObjectHandle> found;
    for (QPDFObjectHandle page : q.getAllPages()) {
        QPDFObjectHandle annots = page.getKey("/Annots");
        if (!annots.isArray())
            continue;
        for (QPDFObjectHandle annot : annots.aitems())
            if (annot.isDictionary() && annot.hasKey("/Kids"))
                found.push_back(annot);
    }
    return found;
}

Result examine(const std::function<void(QPDF&)>& open, bool formKnown) noexcept
{
    try {
        QPDF q;
        q.setSuppressWarnings(true);
        open(q);
        QPDFObjectHandle root = q.getRoot();
        std::vector<QPDFObjectHandle> kids = annotationsWithKids(q);
        const bool form = formKnown || root.hasKey("/AcroForm");
        // A repaired file may read differently to another parser: only the repaired copy is
        // known to hold nothing. Damage met while screening leaves the file as it was judged.
        const bool repaired = q.anyWarnings();
        const int leftOut = SecondScreen::screen(q);
        if (!form && kids.empty() && !repaired && leftOut == 0)
            return { Result::Kind::untouched, {}, 0 };
        root.removeKey("/AcroForm");
        for (QPDFObjectHandle& annot : kids)
            annot.removeKey("/Kids");
        QPDFWriter writer(q);
        writer.setOutputMemory();
        writer.setStreamDataMode(qpdf_s_preserve);
        writer.setPreserveEncryption(false);
        writer.write();
        std::shared_ptr<Buffer> buffer = writer.getBufferSharedPointer();
        return { Result::Kind::rewritten,
            std::string(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize()),
            leftOut };
    } catch (...) {
        return { Result::Kind::unreadable, {} };
    }
}

}  // namespace

Result fromFile(const std::string& path, bool formKnown) noexcept
{
    return examine([&](QPDF& q) { q.processFile(path.c_str()); }, formKnown);
}

Result fromData(const char* data, std::size_t size, bool formKnown) noexcept
{
    return examine(
        [&](QPDF& q) { q.processMemoryFile("document", data, size); }, formKnown);
}

}  // namespace qw::SecondFormless
