// The reader against qpdf, an independent parser: object places, page lists and decoded streams
// of files qpdf writes in every layout, and the encryption matrix.
#include "pdf/reader/PDFSource.h"

#include "pdf/reader/PDFError.h"
#include "tests/pdf/reader/ReaderTestUtil.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <sstream>

using namespace qw;
using namespace qwtest;

namespace {

// A failed run marks the test but doesn't stop it, so whatever was printed is still returned.
std::string run(const std::vector<std::string>& args)
{
    const RunResult r = qwtest::run("qpdf", args);
    // qpdf exits 3 for warnings; its output is still complete.
    EXPECT_TRUE(r.exitCode == 0 || r.exitCode == 3) << r.err;
    return r.out;
}

// Six pages with contents in different encodings, a shared font, document information and an
// XML metadata stream.
std::string sourceDocument()
{
    // Bodies become objects in order from 1, which fixes the references: 3 is the metadata, 4 the
    // document information, 5 the font. The pages inherit the font and the MediaBox from object 2.
    std::vector<std::string> bodies = {
        "<</Type/Catalog/Pages 2 0 R/Metadata 3 0 R>>",
        "<</Type/Pages/Kids[6 0 R 8 0 R 10 0 R 12 0 R 14 0 R 16 0 R]/Count 6"
        "/Resources<</Font<</F1 5 0 R>>>>/MediaBox[0 0 2592 1728]>>",
        streamBody("/Type/Metadata/Subtype/XML", "<?xpacket begin=''?><x:xmpmeta/>"),
        "<</Title(A-101 \\(First Floor\\))/Producer<FEFF0051>>>",
        "<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>",
    };
    for (int page = 0; page < 6; ++page) {
        // Page and content alternate from object 6 on: page 0 is object 6 with content 7, page 5
        // is object 16 with content 17.
        const int num = 6 + 2 * page;
        std::string content;
        for (int i = 0; i < 200; ++i)
            content += std::to_string(i * 7 % 2592) + " " + std::to_string(i * 13 % 1728) + " m "
                + std::to_string(page * 100 + i) + " 0 l S\n";
        // This closing line is looked for again after decoding, so that two empty results can't
        // pass as equal.
        content += "BT /F1 24 Tf 2300 60 Td (A-10" + std::to_string(page) + ") Tj ET\n";
        std::string stream;
        // Pages 0 and 3 use Flate, 1 and 4 LZW, 2 and 5 hex digits over Flate under the short
        // filter names, so a chain of filters is covered as well.
        switch (page % 3) {
        case 0:
            stream = streamBody("/Filter/FlateDecode", deflateText(content));
            break;
        case 1:
            stream = streamBody("/Filter/LZWDecode", lzwEncode(content));
            break;
        default: {
            std::string hex;
            char b[3];
            // unsigned char keeps bytes from 0x80 up from turning negative; those would print as
            // eight digits and be cut to "ff".
            for (unsigned char c : deflateText(content)) {
                snprintf(b, sizeof b, "%02x", c);
                hex += b;
            }
            stream = streamBody("/Filter[/AHx/Fl]", hex + ">");
        }
        }
        bodies.push_back("<</Type/Page/Parent 2 0 R/Contents " + std::to_string(num + 1) + " 0 R"
            + (page == 4 ? "/Rotate 90" : "") + ">>");
        bodies.push_back(stream);
    }
    // The first ID string enters the key of encryption revisions up to 4, which the matrix below
    // writes from this document.
    return buildPdf(bodies,
        "/Info 4 0 R/ID[<00112233445566778899AABBCCDDEEFF><00112233445566778899AABBCCDDEEFF>]");
}

std::unique_ptr<PDFSource> openFile(const std::filesystem::path& path, bool readsEncrypted = false)
{
    return std::make_unique<PDFSource>(
        PDFBytes::fromFile(path), [] { return false; }, readsEncrypted);
}

// Every page's content, decoded by the reader.
std::vector<std::string> pageContents(PDFSource& src)
{
    std::vector<std::string> out;
    for (const auto& page : src.pages()) {
        // Each page must name its content by a single reference, as sourceDocument writes it.
        const PDFObj* contents = page.own.find("Contents");
        EXPECT_TRUE(contents && contents->isRef());
        const auto found = src.lookupObject(contents->num(), contents->gen());
        EXPECT_TRUE(found && found->stream);
        // Object number and generation go along because, with RC4 and 128-bit AES, an object's key
        // is derived from them.
        const auto data
            = src.streamData(*found->value.asDict(), found->stream->from, found->stream->to,
                64'000'000, decodableFilters(), contents->num(), contents->gen(), false);
        EXPECT_TRUE(data);
        // A page that can't be decoded adds an empty text, so index i stays page i.
        out.push_back(data ? textOf(*data) : "");
    }
    return out;
}

// The parameter is the list of qpdf options for rewriting the source; with an empty list the
// source is read as it was built.
class QpdfLayouts : public ::testing::TestWithParam<std::vector<std::string>> { };

TEST_P(QpdfLayouts, ReaderAgreesWithQpdf)
{
    TempDir dir;
    writeFile(dir / "source.pdf", sourceDocument());
    std::filesystem::path file = dir / "source.pdf";
    if (!GetParam().empty()) {
        std::vector<std::string> args = GetParam();
        args.push_back((dir / "source.pdf").string());
        args.push_back((dir / "out.pdf").string());
        run(args);
        file = dir / "out.pdf";
    }
    auto src = openFile(file);

    // Object places equal qpdf's cross-reference listing.
    static const std::regex plain(R"((\d+)/(\d+): uncompressed; offset = (\d+))");
    // The line "12/0: compressed; stream = 3, index = 1" puts object 12 at index 1 of object
    // stream 3 and must equal packed(3, 1).
    static const std::regex packed(R"((\d+)/(\d+): compressed; stream = (\d+), index = (\d+))");
    std::istringstream xref(run({ "--show-xref", file.string() }));
    std::size_t inUse = 0;
    for (std::string line; std::getline(xref, line);) {
        std::smatch m;
        if (std::regex_match(line, m, plain)) {
            ++inUse;
            EXPECT_EQ(src->places.at(std::stoll(m[1])),
                PDFSource::Place::offset(std::stoll(m[3]), std::stoll(m[2])))
                << line;
        } else if (std::regex_match(line, m, packed)) {
            ++inUse;
            EXPECT_EQ(src->places.at(std::stoll(m[1])),
                PDFSource::Place::packed(std::stoll(m[3]), std::stoll(m[4])))
                << line;
        }
    }
    // The loop above would miss an object that only the reader lists, so the totals must agree as
    // well. Only places that hold an object count.
    std::size_t ours = 0;
    for (const auto& [num, place] : src->places)
        ours += place.kind == PDFSource::Place::Kind::offset
            || place.kind == PDFSource::Place::Kind::packed;
    EXPECT_EQ(ours, inUse);
    // Five fixed objects and two for each of six pages make 17; fewer would mean that the patterns
    // didn't fit qpdf's output.
    EXPECT_GE(inUse, 17u);

    // Pages in qpdf's order; their decoded contents equal qpdf's.
    static const std::regex pageLine(R"(page \d+: (\d+) (\d+) R)");
    std::istringstream pagesOut(run({ "--show-pages", file.string() }));
    std::vector<std::int64_t> qpdfPages;
    for (std::string line; std::getline(pagesOut, line);) {
        std::smatch m;
        // regex_match needs the whole line to fit, so the content lines between the page lines are
        // left out.
        if (std::regex_match(line, m, pageLine))
            qpdfPages.push_back(std::stoll(m[1]));
    }
    const auto pages = src->pages();
    std::vector<std::int64_t> ourPages;
    for (const auto& p : pages)
        ourPages.push_back(p.num);
    EXPECT_EQ(ourPages, qpdfPages);
    const auto contents = pageContents(*src);
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const PDFObj* c = pages[i].own.find("Contents");
        // qpdf is asked for the very object the reader's page names, so both decode the same
        // stream.
        const std::string theirs = run({ "--show-object=" + std::to_string(c->num()),
            "--filtered-stream-data", "--decode-level=specialized", file.string() });
        EXPECT_EQ(contents[i], theirs) << "page " << i;
        EXPECT_NE(contents[i].find(" Tj ET"), std::string::npos);
    }
}

// Covers classic tables, object streams and linearized files, whose cross-reference data is split
// into two parts that have to be joined.
INSTANTIATE_TEST_SUITE_P(Layouts, QpdfLayouts,
    ::testing::Values(std::vector<std::string> {},
        std::vector<std::string> { "--object-streams=disable" },
        std::vector<std::string> { "--object-streams=generate" },
        std::vector<std::string> { "--linearize" },
        std::vector<std::string> { "--linearize", "--object-streams=generate" },
        std::vector<std::string> { "--qdf" }));

struct Encryption {
    const char* name;
    std::vector<std::string> args;  // between --encrypt "" owner and --
    int revision;
    // Has the opposite sense of the source's encryptMetadata, so the comparison negates it.
    bool clearMetadata;
};

// The bool chooses whether objects are packed into object streams; strings in those are encrypted
// with the whole stream and not one by one.
class EncryptionMatrix : public ::testing::TestWithParam<std::tuple<Encryption, bool>> { };

TEST_P(EncryptionMatrix, OpensWithTheEmptyPasswordAndDecrypts)
{
    const auto& [enc, packObjects] = GetParam();
    TempDir dir;
    writeFile(dir / "source.pdf", sourceDocument());
    // qpdf objects to writing the weak RC4 cases without the first option.
    std::vector<std::string> args = { "--allow-weak-crypto",
        packObjects ? "--object-streams=generate" : "--object-streams=disable", "--encrypt", "",
        "owner" };
    args.insert(args.end(), enc.args.begin(), enc.args.end());
    // The "--" closes the option list that --encrypt began, so the file names have to come after
    // it.
    args.insert(args.end(), { "--", (dir / "source.pdf").string(), (dir / "locked.pdf").string() });
    run(args);
    // qpdf's own decryption of the same file is the standard the reader's page contents are held
    // against.
    run({ "--decrypt", (dir / "locked.pdf").string(), (dir / "plain.pdf").string() });

    EXPECT_EQ(errorOf([&] { openFile(dir / "locked.pdf"); }).kind(), PDFError::Kind::protected_);
    auto src = openFile(dir / "locked.pdf", true);
    // Ends the test when there is no security, as the next lines dereference it.
    ASSERT_TRUE(src->security);
    EXPECT_EQ(src->security->revision, enc.revision);
    EXPECT_EQ(src->security->encryptMetadata, !enc.clearMetadata);
    auto plain = openFile(dir / "plain.pdf");
    EXPECT_EQ(pageContents(*src), pageContents(*plain));

    // The metadata stream reads the same, also when it was left in clear text.
    auto metadata = [](PDFSource& s) {
        const auto root = s.resolve(s.trailer.lookup("Root"));
        const PDFObj* ref = root->asDict()->find("Metadata");
        const auto found = s.lookupObject(ref->num(), ref->gen());
        const auto data = s.streamData(*found->value.asDict(), found->stream->from,
            found->stream->to, 1 << 20, decodableFilters(), ref->num(), ref->gen(), false);
        return data ? textOf(*data) : std::string("<none>");
    };
    // Compared with the source's own text: decrypting a stream that was left in clear text would
    // garble it.
    EXPECT_EQ(metadata(*src), "<?xpacket begin=''?><x:xmpmeta/>");

    // A real user password locks the file.
    std::vector<std::string> userArgs = { "--allow-weak-crypto", "--encrypt", "user", "owner" };
    userArgs.insert(userArgs.end(), enc.args.begin(), enc.args.end());
    userArgs.insert(
        userArgs.end(), { "--", (dir / "source.pdf").string(), (dir / "user.pdf").string() });
    run(userArgs);
    // protected_ comes from an opener that doesn't read encrypted files, locked from one that does
    // but can't open this one without its password.
    EXPECT_EQ(errorOf([&] { openFile(dir / "user.pdf", true); }).kind(), PDFError::Kind::locked);
}

// Seven encryptions in two layouts give 14 runs.
INSTANTIATE_TEST_SUITE_P(Matrix, EncryptionMatrix,
    ::testing::Combine(
        ::testing::Values(Encryption { "R2_RC4_40", { "40" }, 2, false },
            Encryption { "R3_RC4_128", { "128", "--use-aes=n" }, 3, false },
            Encryption { "R4_AES_128", { "128", "--use-aes=y" }, 4, false },
            Encryption { "R4_AES_128_clear_metadata",
                { "128", "--use-aes=y", "--cleartext-metadata" }, 4, true },
            Encryption { "R5_AES_256", { "256", "--force-R5" }, 5, false },
            Encryption { "R6_AES_256", { "256" }, 6, false },
            Encryption { "R6_AES_256_clear_metadata", { "256", "--cleartext-metadata" }, 6, true }),
        ::testing::Bool()),
    [](const auto& info) {
        // Test names must be unique, so the layout is appended, as in "R6_AES_256_packed".
        return std::string(std::get<0>(info.param).name)
            + (std::get<1>(info.param) ? "_packed" : "_classic");
    });

}  // namespace
