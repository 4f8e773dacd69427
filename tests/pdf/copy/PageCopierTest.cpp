#include "pdf/copy/PageCopier.h"

#include "pdf/reader/PDFError.h"
#include "pdf/reader/PDFFilters.h"
#include "platform/crypto/Crypto.h"
#include "tests/pdf/copy/CopyTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <future>
#include <regex>

#include <zlib.h>

namespace qw {
namespace {

namespace fs = std::filesystem;
using qwtest::TempDir;
using qwtest::copy::filesIn;
using qwtest::copy::objectBody;
using qwtest::copy::qpdfChecks;
using qwtest::copy::writePdf;

const PageCopier::Stop kNeverStop = [] { return false; };

// Two pages sharing one resource dictionary; the second draws through a stream whose filter the
// engine can't decode. {{FILTER}} is replaced by each test.
const char* const kTwoPages = R"(%PDF-1.7
1 0 obj
<</Type /Catalog /Pages 2 0 R>>
endobj
2 0 obj
<</Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /MediaBox [0 0 100 100] /Resources <</Font <</F1 5 0 R /F2 6 0 R>>>>>>
endobj
3 0 obj
<</Type /Page /Parent 2 0 R /Contents 7 0 R>>
endobj
4 0 obj
<</Type /Page /Parent 2 0 R /Contents 8 0 R>>
endobj
5 0 obj
<</Type /Font /Subtype /Type1 /BaseFont /Helvetica>>
endobj
6 0 obj
<</Type /Font /Subtype /Type1 /BaseFont /Courier>>
endobj
7 0 obj
<</Length {{len:7}}>>
stream
BT /F1 12 Tf 10 10 Td (a) Tj ET
endstream
endobj
8 0 obj
<</Length {{len:8}} {{FILTER}}>>
stream
BT /F2 12 Tf 10 10 Td (b) Tj ET
endstream
endobj
{{xref}}trailer
<</Size 9 /Root 1 0 R>>
startxref
{{startxref}}
%%EOF
)";

std::string twoPages(const std::string& filter)
{
    std::string text = kTwoPages;
    text.replace(text.find("{{FILTER}}"), 10, filter);
    return text;
}

// The copier's error for one attempt: opening the source, then writing the pages.
std::function<void()> attempt(const fs::path& source, std::vector<int> pages, const fs::path& to)
{
    return [=] {
        PageCopier copier(source, kNeverStop);
        copier.write(pages, to, kNeverStop);
    };
}

std::optional<ExactCopyError> copyError(const std::function<void()>& run)
{
    try {
        run();
    } catch (const ExactCopyError& e) {
        return e;
    }
    return std::nullopt;
}

TEST(PageCopierTest, RefusalsLeaveNothingBehind)
{
    TempDir dir;
    const auto plain = writePdf(dir, "plain.pdf", twoPages(""));
    const auto unknownFilter = writePdf(dir, "filter.pdf", twoPages("/Filter /FooDecode"));
    std::string badLength = qwtest::fixupPdf(twoPages(""));
    badLength.replace(badLength.find("/Length 31"), 10, "/Length 25");
    qwtest::writeFile(dir / "length.pdf", badLength);
    const auto empty = writePdf(dir, "empty.pdf",
        "%PDF-1.4\n1 0 obj\n<</Type /Catalog /Pages 2 0 R>>\nendobj\n2 0 obj\n<</Type /Pages "
        "/Kids [] /Count 0>>\nendobj\n{{xref}}trailer\n<</Size 3 /Root 1 0 R>>\nstartxref\n"
        "{{startxref}}\n%%EOF\n");
    const auto encrypted = dir / "encrypted.pdf";
    ASSERT_EQ(qwtest::run("qpdf",
                  { "--encrypt", "", "owner", "256", "--", plain.string(), encrypted.string() })
                  .exitCode,
        0);
    const auto before = filesIn(dir.path());

    const struct {
        const char* name;
        fs::path source;
        std::vector<int> pages;
        ExactCopyError expected;
    } cases[] = {
        { "encrypted", encrypted, { 0 }, ExactCopyError::protectedFile() },
        { "wrong stream length", dir / "length.pdf", { 0, 1 },
            ExactCopyError::damaged("a stream's length is wrong") },
        { "undecodable drawing alone", unknownFilter, { 1 },
            ExactCopyError::damaged("a page whose drawing can't be followed") },
        { "a source without pages", empty, { 0 },
            ExactCopyError::damaged("its page list can be read two ways") },
        { "no pages", plain, {}, ExactCopyError::damaged("a page that isn't there") },
        { "negative page", plain, { -1 }, ExactCopyError::damaged("a page that isn't there") },
        { "page past the end", plain, { 0, 2 },
            ExactCopyError::damaged("a page that isn't there") },
    };
    for (const auto& c : cases) {
        const auto target = dir / "out.pdf";
        EXPECT_EQ(copyError(attempt(c.source, c.pages, target)), c.expected) << c.name;
        EXPECT_EQ(filesIn(dir.path()), before) << c.name;  // no target, no part file
    }
}

TEST(PageCopierTest, UndecodableDrawingStillCopiesWholeSets)
{
    TempDir dir;
    const auto source = writePdf(dir, "filter.pdf", twoPages("/Filter /FooDecode"));
    PageCopier copier(source, kNeverStop);
    copier.write({ 1, 0 }, dir / "all.pdf", kNeverStop);
    EXPECT_EQ(qwtest::run("qpdf", { "--show-npages", (dir / "all.pdf").string() }).out, "2\n");
    // The one page without that stream can still be copied alone: its drawing is read.
    copier.write({ 0 }, dir / "first.pdf", kNeverStop);
    EXPECT_EQ(qwtest::readFile(dir / "first.pdf").find("Courier"), std::string::npos);
}

TEST(PageCopierTest, ExistingFilesAreNeverReplaced)
{
    TempDir dir;
    const auto source = writePdf(dir, "plain.pdf", twoPages(""));
    PageCopier copier(source, kNeverStop);
    for (const char* taken : { "A-101.pdf", "A-101.pdf.part" }) {
        qwtest::writeFile(dir / taken, "mine");
        const auto before = filesIn(dir.path());
        try {
            copier.write({ 0 }, dir / "A-101.pdf", kNeverStop);
            ADD_FAILURE() << taken << ": no error";
        } catch (const fs::filesystem_error& e) {
            EXPECT_EQ(e.code(), std::errc::file_exists) << taken;
        }
        EXPECT_EQ(qwtest::readFile(dir / taken), "mine") << taken;
        EXPECT_EQ(filesIn(dir.path()), before) << taken;
        fs::remove(dir / taken);
    }
    // A target that appears while the copy is being checked is not replaced either; the part
    // file goes.
    const auto target = dir / "A-102.pdf";
    try {
        copier.write({ 0 }, target, [&] {
            if (fs::exists(dir / "A-102.pdf.part") && !fs::exists(target))
                qwtest::writeFile(target, "theirs");
            return false;
        });
        ADD_FAILURE() << "no error";
    } catch (const fs::filesystem_error& e) {
        EXPECT_EQ(e.code(), std::errc::file_exists);
    }
    EXPECT_EQ(qwtest::readFile(target), "theirs");
    EXPECT_FALSE(fs::exists(dir / "A-102.pdf.part"));

    // The copier stays usable: the same target can be written once it is free.
    copier.write({ 0 }, dir / "A-101.pdf", kNeverStop);
    EXPECT_TRUE(qpdfChecks(dir / "A-101.pdf"));
}

// Renders one page as a gray bitmap, fine enough that a lost glyph or line shows.
std::string render(const fs::path& pdf, int page, const fs::path& prefix)
{
    const auto r = qwtest::run("pdftoppm",
        { "-r", "36", "-gray", "-f", std::to_string(page), "-l", std::to_string(page), "-singlefile",
            pdf.string(), prefix.string() });
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return qwtest::readFile(prefix.string() + ".pgm");
}

// The copy's pages rendered beside the source pages they came from, all renderings at once.
void expectSameRendering(
    const fs::path& source, const fs::path& copy, const std::vector<int>& pages, const TempDir& dir)
{
    std::vector<std::future<std::string>> copies, sources;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const auto n = std::to_string(i);
        copies.push_back(std::async(
            std::launch::async, render, copy, static_cast<int>(i) + 1, dir / ("copy" + n)));
        sources.push_back(
            std::async(std::launch::async, render, source, pages[i] + 1, dir / ("source" + n)));
    }
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const std::string a = copies[i].get(), b = sources[i].get();
        EXPECT_FALSE(a.empty());
        EXPECT_TRUE(a == b) << "copy page " << i << " renders unlike source page " << pages[i];
    }
}

std::string upperHexMd5(const crypto::Bytes& input)
{
    std::string id;
    for (auto b : crypto::md5(input)) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02X", b);
        id += hex;
    }
    return id;
}

TEST(PageCopierTest, RealSetCopiesAreExact)
{
    const auto source = qwtest::planset("kegonsa-15-rot.pdf");
    TempDir dir;
    const auto out = dir / "out";
    fs::create_directory(out);
    const std::vector<int> pages { 0, 3, 3, 5 };
    PageCopier copier(source, kNeverStop);
    copier.write(pages, out / "a.pdf", kNeverStop);
    copier.write(pages, out / "b.pdf", kNeverStop);
    // A sibling, made for another thread and used there, takes over what opening found and
    // writes the same bytes.
    const auto sibling = copier.sibling();
    EXPECT_EQ(sibling->pageCount(), copier.pageCount());
    std::async(std::launch::async, [&] { sibling->write(pages, out / "c.pdf", kNeverStop); }).get();
    EXPECT_EQ(filesIn(out), (std::vector<std::string> { "a.pdf", "b.pdf", "c.pdf" }));

    const std::string copy = qwtest::readFile(out / "a.pdf");
    EXPECT_EQ(copy, qwtest::readFile(out / "b.pdf"));
    EXPECT_EQ(copy, qwtest::readFile(out / "c.pdf"));
    EXPECT_TRUE(qpdfChecks(out / "a.pdf"));
    expectSameRendering(source, out / "a.pdf", pages, dir);

    // Every stream's raw bytes stand somewhere in the source.
    const std::string original = qwtest::readFile(source);
    std::size_t streams = 0;
    const std::regex streamRe("/Length (\\d+)>>\nstream\n");
    for (auto it = std::sregex_iterator(copy.begin(), copy.end(), streamRe);
         it != std::sregex_iterator(); ++it) {
        const auto at = static_cast<std::size_t>(it->position(0) + it->length(0));
        const std::string data = copy.substr(at, std::stoul((*it)[1]));
        EXPECT_NE(original.find(data), std::string::npos) << "stream at " << at;
        ++streams;
    }
    EXPECT_GT(streams, 4u);

    // /ID: MD5 of the source's first identifier string, then "<size> [0, 3, 3, 5]".
    const auto trailer = qwtest::run("qpdf", { "--show-object=trailer", source.string() }).out;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(trailer, m, std::regex("/ID \\[ <([0-9a-f]+)>")));
    crypto::Bytes input;
    for (std::size_t i = 0; i + 1 < static_cast<std::size_t>(m[1].length()); i += 2)
        input.push_back(static_cast<std::uint8_t>(std::stoi(m[1].str().substr(i, 2), nullptr, 16)));
    const std::string text = std::to_string(original.size()) + " [0, 3, 3, 5]";
    input.insert(input.end(), text.begin(), text.end());
    const std::string id = upperHexMd5(input);
    EXPECT_NE(copy.find("/ID [<" + id + "> <" + id + ">]"), std::string::npos);
}

// The copier keeps its trial inflations: whatever order the limits come in, each answer is the
// one a fresh trial gives, for a whole stream and for one cut off midway.
TEST(PageCopierTest, KeptTrialInflationsAnswerAsFreshOnes)
{
    const std::string zeros(2'000'000, '\0');
    std::string packed(compressBound(zeros.size()), '\0');
    uLongf packedSize = packed.size();
    ASSERT_EQ(compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
                  reinterpret_cast<const Bytef*>(zeros.data()), zeros.size(), 9),
        Z_OK);
    packed.resize(packedSize);
    auto stream = [](int number, const std::string& data) {
        const std::string n = std::to_string(number);
        return n + " 0 obj\n<</Filter /FlateDecode /Length {{len:" + n + "}}>>\nstream\n" + data
            + "\nendstream\nendobj\n";
    };
    const std::string text = "%PDF-1.7\n1 0 obj\n<</Type /Catalog /Pages 2 0 R>>\nendobj\n"
                             "2 0 obj\n<</Type /Pages /Kids [3 0 R] /Count 1>>\nendobj\n"
                             "3 0 obj\n<</Type /Page /Parent 2 0 R /MediaBox [0 0 10 10]>>\nendobj\n"
        + stream(4, packed) + stream(5, packed.substr(0, packed.size() / 2))
        + "{{xref}}trailer\n<</Size 6 /Root 1 0 R>>\nstartxref\n{{startxref}}\n%%EOF\n";
    TempDir dir;
    PageCopier copier(writePdf(dir, "streams.pdf", text), kNeverStop);
    const std::int64_t limits[] = { 1'500'000, 2'000'000, 2'000'001, 1'000'000, 500'000, 1'999'999,
        2'100'000 };
    for (const std::int64_t number : { 4, 5 }) {
        const auto found = copier.source().lookupObject(number, 0);
        ASSERT_TRUE(found && found->stream && found->value.asDict());
        const PDFDict& dict = *found->value.asDict();
        const auto [from, to] = *found->stream;
        for (const std::int64_t limit : limits) {
            EXPECT_EQ(copier.streamMayExceed(dict, from, to, limit),
                streamMayExceed(dict, copier.source().bytes.base() + from, to - from, limit))
                << "object " << number << ", limit " << limit;
        }
    }
}

TEST(PageCopierTest, RealSetPageWithAnnotationsAndCropBox)
{
    const auto source = qwtest::planset("qed-6.pdf");
    TempDir dir;
    PageCopier copier(source, kNeverStop);
    copier.write({ 1 }, dir / "one.pdf", kNeverStop);
    const std::string copy = qwtest::readFile(dir / "one.pdf");
    EXPECT_NE(copy.find("/Annots ["), std::string::npos);
    EXPECT_NE(copy.find("/CropBox [0 0 2445.747 1589.798]"), std::string::npos);
    EXPECT_TRUE(qpdfChecks(dir / "one.pdf"));
    expectSameRendering(source, dir / "one.pdf", { 1 }, dir);
}

// Six pages sharing one resource dictionary of six fonts and six 10,000-byte images; page i
// draws font Fi and image Imi.
std::string sharedSet()
{
    const char* fonts[]
        = { "Helvetica", "Courier", "Times-Roman", "Helvetica-Bold", "Courier-Bold", "Times-Bold" };
    std::string kids, fontDict, imageDict, objects;
    for (int i = 0; i < 6; ++i) {
        const int page = 10 + i, font = 20 + i, image = 30 + i, content = 40 + i;
        const std::string n = std::to_string(i);
        kids += std::to_string(page) + " 0 R ";
        fontDict += "/F" + n + " " + std::to_string(font) + " 0 R ";
        imageDict += "/Im" + n + " " + std::to_string(image) + " 0 R ";
        objects += std::to_string(page) + " 0 obj\n<</Type /Page /Parent 2 0 R /Contents "
            + std::to_string(content) + " 0 R>>\nendobj\n";
        objects += std::to_string(font) + " 0 obj\n<</Type /Font /Subtype /Type1 /BaseFont /"
            + fonts[i] + ">>\nendobj\n";
        objects += std::to_string(image)
            + " 0 obj\n<</Type /XObject /Subtype /Image /Width 100 "
              "/Height 100 /ColorSpace /DeviceGray /BitsPerComponent 8 /Length {{len:"
            + std::to_string(image) + "}}>>\nstream\n"
            + std::string(10000, static_cast<char>('a' + i)) + "\nendstream\nendobj\n";
        objects += std::to_string(content) + " 0 obj\n<</Length {{len:" + std::to_string(content)
            + "}}>>\nstream\nBT /F" + n + " 20 Tf 10 10 Td (x) Tj ET q 50 0 0 50 20 20 cm /Im" + n
            + " Do Q\nendstream\nendobj\n";
    }
    return "%PDF-1.4\n1 0 obj\n<</Type /Catalog /Pages 2 0 R>>\nendobj\n2 0 obj\n<</Type /Pages "
           "/Count 6 /Kids ["
        + kids + "] /MediaBox [0 0 200 200] /Resources 3 0 R>>\nendobj\n3 0 obj\n<</Font <<"
        + fontDict + ">> /XObject <<" + imageDict + ">>>>\nendobj\n" + objects
        + "{{xref}}trailer\n<</Size 46 /Root 1 0 R>>\nstartxref\n{{startxref}}\n%%EOF\n";
}

TEST(PageCopierTest, OnePageOfSharedResourcesKeepsOnlyWhatItDraws)
{
    TempDir dir;
    const auto source = writePdf(dir, "shared.pdf", sharedSet());
    PageCopier copier(source, kNeverStop);
    copier.write({ 4 }, dir / "one.pdf", kNeverStop);
    const auto one = (dir / "one.pdf").string();

    const auto fonts = qwtest::run("pdffonts", { one }).out;
    EXPECT_NE(fonts.find("Courier-Bold"), std::string::npos) << fonts;
    EXPECT_EQ(std::count(fonts.begin(), fonts.end(), '\n'), 3) << fonts;  // heading, rule, one font

    const auto images = qwtest::run("pdfimages", { "-list", one }).out;
    EXPECT_EQ(std::count(images.begin(), images.end(), '\n'), 3) << images;
    EXPECT_NE(qwtest::readFile(dir / "one.pdf").find(std::string(10000, 'e')), std::string::npos);

    EXPECT_LT(fs::file_size(dir / "one.pdf") * 4, fs::file_size(source));
    EXPECT_TRUE(qpdfChecks(dir / "one.pdf"));
}

TEST(PageCopierTest, CancelDuringAHugeStreamStopsWithinOneChunk)
{
    // One page drawing an uncompressed 200 MB image, written by hand (too big for a template).
    TempDir dir;
    const auto source = dir / "huge.pdf";
    constexpr std::int64_t kData = 200'000'000;
    {
        std::ofstream out(source, std::ios::binary);
        std::vector<std::int64_t> offsets;
        auto object = [&](const std::string& text) {
            offsets.push_back(out.tellp());
            out << text;
        };
        out << "%PDF-1.4\n";
        object("1 0 obj\n<</Type /Catalog /Pages 2 0 R>>\nendobj\n");
        object("2 0 obj\n<</Type /Pages /Count 1 /Kids [3 0 R]>>\nendobj\n");
        object("3 0 obj\n<</Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 4 0 R "
               "/Resources <</XObject <</Im0 5 0 R>>>>>>\nendobj\n");
        object("4 0 obj\n<</Length 8>>\nstream\n/Im0 Do\n\nendstream\nendobj\n");
        object("5 0 obj\n<</Type /XObject /Subtype /Image /Width 10000 /Height 20000 "
               "/ColorSpace /DeviceGray /BitsPerComponent 8 /Length "
            + std::to_string(kData) + ">>\nstream\n");
        const std::string block(1 << 20, '\x7f');
        for (std::int64_t left = kData; left > 0; left -= static_cast<std::int64_t>(block.size()))
            out.write(block.data(), std::min<std::int64_t>(left, block.size()));
        out << "\nendstream\nendobj\n";
        const auto xref = out.tellp();
        out << "xref\n0 6\n0000000000 65535 f \n";
        char line[32];
        for (auto at : offsets) {
            std::snprintf(line, sizeof line, "%010lld 00000 n \n", static_cast<long long>(at));
            out << line;
        }
        out << "trailer\n<</Size 6 /Root 1 0 R>>\nstartxref\n" << xref << "\n%%EOF\n";
    }

    const auto target = dir / "out.pdf";
    const auto part = dir / "out.pdf.part";
    constexpr std::uintmax_t kStopPast = 8u << 20;
    std::uintmax_t sizeWhenStopped = 0;
    int yes = 0;
    PageCopier copier(source, kNeverStop);
    EXPECT_THROW(copier.write({ 0 }, target,
                     [&] {
                         std::error_code ec;
                         const auto size = fs::file_size(part, ec);
                         if (ec || size < kStopPast)
                             return false;
                         sizeWhenStopped = size;
                         ++yes;
                         return true;
                     }),
        CopyCancelled);
    EXPECT_EQ(yes, 1);  // the first "stop" ended the copy
    EXPECT_LE(sizeWhenStopped, kStopPast + (5u << 20));  // one chunk plus the output buffer
    EXPECT_FALSE(fs::exists(part));
    EXPECT_FALSE(fs::exists(target));
}

TEST(PageCopierTest, ReaderErrorsAreMapped)
{
    const auto mapped = [](std::exception_ptr e) -> std::string {
        try {
            PageCopier::rethrowMapped(e);
        } catch (const ExactCopyError& x) {
            return x.kind() == ExactCopyError::Kind::protected_ ? "protected"
                                                                : "damaged " + x.text();
        } catch (const CopyCancelled&) {
            return "cancelled";
        } catch (const std::runtime_error& x) {
            return std::string("unchanged ") + x.what();
        }
        return "nothing";
    };
    EXPECT_EQ(mapped(std::make_exception_ptr(PDFError::locked())), "protected");
    EXPECT_EQ(mapped(std::make_exception_ptr(PDFError::protectedFile())), "protected");
    EXPECT_EQ(mapped(std::make_exception_ptr(PDFError::cancelled())), "cancelled");
    EXPECT_EQ(mapped(std::make_exception_ptr(PDFError::damaged("x y"))), "damaged x y");
    EXPECT_EQ(mapped(std::make_exception_ptr(std::runtime_error("disk"))), "unchanged disk");
}

}  // namespace
}  // namespace qw
