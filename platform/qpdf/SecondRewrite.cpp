/*
 * Reworks a drawn PDF in memory: run() sets each page's media box and rotation, stores RGB images
 * with gray pixels as gray where asked, replaces the document information and returns the written
 * bytes. Pages are matched to the caller's list by position, so the counts are compared before any
 * page is changed. Problems found here and exceptions from the library both leave as Error.
 */
#include "platform/qpdf/SecondRewrite.h"

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <cmath>
#include <cstddef>
#include <exception>
#include <memory>
#include <string>

namespace qw::SecondRewrite {

namespace {

// Whole values become PDF integers, so 612.0 is written as 612, while others become reals with at
// most four decimals and no trailing zeros. The magnitude bound keeps the cast within long long.
QPDFObjectHandle number(double value)
{
    if (value == std::floor(value) && std::fabs(value) < 1e15)
        return QPDFObjectHandle::newInteger(static_cast<long long>(value));
    return QPDFObjectHandle::newReal(value, 4, true);
}

// An RGB image whose three samples agree in every pixel becomes one 8-bit gray sample per pixel.
// Returns false when the image is not such an image, leaving it unchanged.
bool makeGray(QPDFObjectHandle image)
{
    QPDFObjectHandle dict = image.getDict();
    if (!dict.getKey("/Subtype").isNameAndEquals("/Image")
        || !dict.getKey("/ColorSpace").isNameAndEquals("/DeviceRGB")
        || !dict.getKey("/BitsPerComponent").isInteger()
        || dict.getKey("/BitsPerComponent").getIntValue() != 8 || dict.hasKey("/SMask")
        || dict.hasKey("/Decode") || !dict.getKey("/Width").isInteger()
        || !dict.getKey("/Height").isInteger())
        return false;
    const long long width = dict.getKey("/Width").getIntValue();
    const long long height = dict.getKey("/Height").getIntValue();
    if (width <= 0 || height <= 0)
        return false;
    // This throws for a filter that can't be undone at this decode level, such as JPEG; run()
    // turns that into an Error.
    std::shared_ptr<Buffer> data = image.getStreamData(qpdf_dl_generalized);
    const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    // Dividing the size avoids multiplying the pixel count, which could overflow. A 2 by 2 image
    // needs 12 bytes: 12 / 3 is 4 with no remainder, while 13 bytes fail on the remainder.
    if (!data || data->getSize() / 3 != pixels || data->getSize() % 3 != 0)
        return false;
    const unsigned char* rgb = data->getBuffer();
    std::string gray(pixels, '\0');
    for (std::size_t i = 0; i < pixels; ++i) {
        const unsigned char r = rgb[3 * i];
        if (rgb[3 * i + 1] != r || rgb[3 * i + 2] != r)
            return false;
        gray[i] = static_cast<char>(r);
    }
    // Left unfiltered here; the writer compresses it.
    image.replaceStreamData(gray, QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
    // The colour space must change together with the data: read as RGB, one sample per pixel would
    // be a third of the bytes needed.
    dict.replaceKey("/ColorSpace", QPDFObjectHandle::newName("/DeviceGray"));
    return true;
}

int makePageImagesGray(QPDFPageObjectHelper& page)
{
    int converted = 0;
    for (auto& [name, xobject] : page.getImages())
        if (makeGray(xobject))
            ++converted;
    return converted;
}

QPDFObjectHandle infoDictionary(const Info& info)
{
    QPDFObjectHandle dict = QPDFObjectHandle::newDictionary();
    for (const auto& [key, value] : info)
        dict.replaceKey("/" + key, QPDFObjectHandle::newUnicodeString(value));
    return dict;
}

}  // namespace

std::vector<std::uint8_t> run(
    std::span<const std::uint8_t> drawn, const std::vector<Page>& pages, const Info& info)
{
    try {
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        if (pages.empty()) {
            pdf.emptyPDF();
        } else {
            // The library reads from these bytes without copying them, so drawn must stay valid
            // until the writer is done.
            pdf.processMemoryFile(
                "drawing", reinterpret_cast<const char*>(drawn.data()), drawn.size());
            std::vector<QPDFPageObjectHelper> filePages = QPDFPageDocumentHelper(pdf).getAllPages();
            if (filePages.size() != pages.size())
                throw Error("the drawn file has the wrong number of pages");
            for (std::size_t i = 0; i < pages.size(); ++i) {
                const Page& want = pages[i];
                QPDFObjectHandle page = filePages[i].getObjectHandle();
                QPDFObjectHandle box = QPDFObjectHandle::newArray();
                for (double v : {0.0, 0.0, want.width, want.height})
                    box.appendItem(number(v));
                page.replaceKey("/MediaBox", box);
                page.removeKey("/CropBox");
                // Full turns count as no rotation: 360 removes the entry, and 450 is stored as 90.
                if (want.rotation % 360 != 0)
                    page.replaceKey("/Rotate", QPDFObjectHandle::newInteger(want.rotation % 360));
                else
                    page.removeKey("/Rotate");
                // One converted image is enough to satisfy the request; the error is for a page
                // where none could be converted.
                if (want.grayImages && makePageImagesGray(filePages[i]) == 0)
                    throw Error("a gray image of the drawn file is not gray");
            }
        }
        QPDFObjectHandle trailer = pdf.getTrailer();
        if (info.empty())
            trailer.removeKey("/Info");
        else
            trailer.replaceKey("/Info", pdf.makeIndirectObject(infoDictionary(info)));
        // Metadata streams would repeat the drawing library's own title and producer.
        pdf.getRoot().removeKey("/Metadata");

        QPDFWriter writer(pdf);
        writer.setOutputMemory();
        // The file identifier is then derived from the content instead of the time, so equal input
        // can give equal bytes. It has to be set before write().
        writer.setDeterministicID(true);
        writer.write();
        std::shared_ptr<Buffer> out = writer.getBufferSharedPointer();
        return std::vector<std::uint8_t>(out->getBuffer(), out->getBuffer() + out->getSize());
    } catch (const Error&) {
        // Error is itself a std::exception, so without this earlier handler its message would be
        // wrapped a second time below.
        throw;
    } catch (const std::exception& e) {
        throw Error(std::string("the drawn file could not be finished: ") + e.what());
    }
}

}  // namespace qw::SecondRewrite
