#include "pdf/reader/PDFSecurity.h"

#include "pdf/reader/PDFError.h"
#include "pdf/reader/PDFSource.h"
#include "tests/pdf/reader/ReaderTestUtil.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#define POINTERHOLDER_TRANSITION 4
#include <qpdf/QPDF.hh>

using namespace qw;
using namespace qwtest;

namespace {

// An encrypted file written by qpdf, with its /Encrypt dictionary and first identifier.
struct Encrypted {
    TempDir dir;
    std::unique_ptr<PDFSource> src;
    PDFDict dict;
    Bytes id;

    explicit Encrypted(const std::vector<std::string>& how, const std::string& user = "",
        const std::string& owner = "owner")
    {
        writeFile(dir / "in.pdf", buildPdf(onePage(), "/ID[<0011223344556677><8899>]"));
        std::vector<std::string> args = { "--allow-weak-crypto", "--encrypt", user, owner };
        args.insert(args.end(), how.begin(), how.end());
        args.insert(args.end(), { "--", (dir / "in.pdf").string(), (dir / "out.pdf").string() });
        const RunResult r = qwtest::run("qpdf", args);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        src = std::make_unique<PDFSource>(
            PDFBytes::fromFile(dir / "out.pdf"), [] { return false; }, true);
        dict = *src->resolveDict(src->trailer.lookup("Encrypt"));
        id = *src->resolveArray(src->trailer.lookup("ID"))->front().stringBytes();
    }

    PDFSecurity open(const PDFDict& d) const
    {
        return PDFSecurity(
            d, id, [this](const std::optional<PDFObj>& v) { return src->resolve(v); });
    }
    std::string phrase(const PDFDict& d) const
    {
        return phraseOf([&] { open(d); });
    }
};

PDFDict with(PDFDict d, std::string_view key, std::optional<std::string> token)
{
    d.set(key, token ? std::optional<PDFObj>(PDFObj::rawText(*token)) : std::nullopt);
    return d;
}

// The dictionary with its crypt filter StdCF's /CFM replaced (none removes it).
PDFDict withMethod(const PDFDict& d, std::optional<std::string> cfm)
{
    PDFDict cf = *d.lookup("CF")->asDict();
    PDFDict std = *cf.lookup("StdCF")->asDict();
    std.set("CFM", cfm ? std::optional<PDFObj>(PDFObj::rawText(*cfm)) : std::nullopt);
    cf.set("StdCF", PDFObj::dict(std));
    PDFDict out = d;
    out.set("CF", PDFObj::dict(cf));
    return out;
}

TEST(PDFSecurity, ReadsKeyLengthsAndRevisions)
{
    const Encrypted r2({ "40" });
    const PDFSecurity sec = r2.open(r2.dict);
    EXPECT_EQ(sec.revision, 2);
    EXPECT_EQ(sec.key.size(), 5u);
    EXPECT_EQ(sec.strings, PDFSecurity::Method::rc4);
    // qpdf writes a negative /P: its bit pattern is kept as it is.
    const std::int64_t p = *r2.dict.lookup("P")->integer();
    ASSERT_LT(p, 0);
    EXPECT_EQ(sec.permissions, static_cast<std::uint32_t>(p));
    // A V 2 dictionary with /Length 40 and R 2 opens with the same key; other lengths don't.
    EXPECT_EQ(r2.open(with(with(r2.dict, "V", "2"), "Length", "40")).key, sec.key);
    EXPECT_EQ(r2.phrase(with(with(r2.dict, "V", "2"), "Length", "128")), "its encryption");
    EXPECT_EQ(r2.phrase(with(with(r2.dict, "V", "2"), "Length", "44")), "its encryption");

    const Encrypted r3({ "128", "--use-aes=n" });
    const PDFSecurity sec3 = r3.open(r3.dict);
    EXPECT_EQ(sec3.key.size(), 16u);
    // /EncryptMetadata false changes the key only for revision 4.
    EXPECT_EQ(r3.open(with(r3.dict, "EncryptMetadata", "false")).key, sec3.key);
    EXPECT_FALSE(r3.open(with(r3.dict, "EncryptMetadata", "false")).encryptMetadata);
    EXPECT_EQ(r3.phrase(with(r3.dict, "R", "2")), "its encryption");
    EXPECT_EQ(r3.phrase(with(r3.dict, "Length", "136")), "its encryption");
}

TEST(PDFSecurity, KeyLengthsAgreeWithQpdf)
{
    // Dictionaries qpdf's writer can't be asked for on its command line: revision 3 with
    // shorter keys. Their /O, /U and file key come from qpdf's own key functions.
    const std::string id = "\x01\x23\x45\x67\x89\xAB\xCD\xEF";
    const Bytes idBytes = bytesOf(id);
    struct Case {
        const char* name;
        std::string length;  // the /Length entry, if any
        int keyBytes;
    };
    const Case cases[] = {
        { "no length: 40 bits", "", 5 },
        { "96 bits", "/Length 96", 12 },
    };
    auto hex = [](const std::string& s) {
        std::string out = "<";
        char b[3];
        for (unsigned char c : s) {
            snprintf(b, sizeof b, "%02X", c);
            out += b;
        }
        return out + ">";
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string o, u;
        QPDF::compute_encryption_O_U("", "owner", 2, 3, c.keyBytes, -44, true, id, o, u);
        const std::string theirs = QPDF::compute_encryption_key(
            "", QPDF::EncryptionData(2, 3, c.keyBytes, -44, o, u, "", "", "", id, true));
        PDFCursor cur(PDFBytes::fromBytes("<</Filter/Standard/V 2/R 3/P -44/O " + hex(o) + "/U "
            + hex(u) + c.length + ">>"));
        const PDFSecurity sec(*cur.parseObject().asDict(), idBytes,
            [](const std::optional<PDFObj>& v) { return v; });
        EXPECT_EQ(sec.key, bytesOf(theirs));
        EXPECT_EQ(sec.key.size(), static_cast<std::size_t>(c.keyBytes));
    }
}

TEST(PDFSecurity, RefusesWhatItDoesNotSupport)
{
    const Encrypted r4({ "128", "--use-aes=y" });
    const Encrypted r6({ "256" });
    struct Case {
        const char* name;
        const Encrypted& file;
        PDFDict dict;
        std::string phrase;
    };
    const Case cases[] = {
        { "another handler", r4, with(r4.dict, "Filter", "/Custom"), "locked" },
        { "no handler", r4, with(r4.dict, "Filter", std::nullopt), "locked" },
        { "V 3", r4, with(r4.dict, "V", "3"), "its encryption" },
        { "no V", r4, with(r4.dict, "V", std::nullopt), "its encryption" },
        { "no O", r4, with(r4.dict, "O", std::nullopt), "its encryption" },
        { "P not a number", r4, with(r4.dict, "P", "/All"), "its encryption" },
        { "short U", r4, with(r4.dict, "U", "<0011>"), "its encryption" },
        { "V 4 with R 2", r4, with(r4.dict, "R", "2"), "its encryption" },
        { "AESV3 under V 4", r4, withMethod(r4.dict, "/AESV3"), "its encryption" },
        { "unknown method", r4, withMethod(r4.dict, "/AESV9"), "its encryption" },
        { "missing crypt filter", r4, with(r4.dict, "StmF", "/Other"), "its encryption" },
        { "AESV2 under V 5", r6, withMethod(r6.dict, "/AESV2"), "its encryption" },
        { "R 4 under V 5", r6, with(r6.dict, "R", "4"), "its encryption" },
        { "no UE", r6, with(r6.dict, "UE", std::nullopt), "its encryption" },
        { "wrong U", r6, with(r6.dict, "U", "<" + std::string(96, 'a') + ">"), "locked" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.file.phrase(c.dict), c.phrase);
    }
}

TEST(PDFSecurity, TheEmptyPasswordOpensAsTheOwners)
{
    // AES-256 with a real user password and an empty owner password: every reader opens it
    // without asking.
    const std::vector<std::vector<std::string>> hows = { { "256", "--force-R5", "--allow-insecure" },
        { "256", "--allow-insecure" } };
    for (const auto& how : hows) {
        SCOPED_TRACE(how.front() + " " + how.back());
        const Encrypted file(how, "user", "");
        ASSERT_TRUE(file.src->security);
        const auto page = file.src->pages().at(0);
        const auto content = file.src->lookupObject(page.own.lookup("Contents")->num(), 0);
        ASSERT_TRUE(content && content->stream);
        const auto data = file.src->streamData(*content->value.asDict(), content->stream->from,
            content->stream->to, 1 << 20, decodableFilters(), page.own.lookup("Contents")->num(),
            0, false);
        ASSERT_TRUE(data);
        EXPECT_EQ(std::string(data->begin(), data->end()), "0 0 m 10 10 l S");
    }
    // Locked: neither password empty; or revision 4, where the writer takes the user's password
    // for an empty owner password.
    const std::vector<std::vector<std::string>> locked
        = { { "user", "owner", "256" }, { "user", "", "128", "--use-aes=y" } };
    for (auto args : locked) {
        SCOPED_TRACE(args[2]);
        TempDir dir;
        writeFile(dir / "in.pdf", buildPdf(onePage()));
        args.insert(args.begin(), "--encrypt");
        args.insert(args.end(), { "--", (dir / "in.pdf").string(), (dir / "out.pdf").string() });
        const RunResult r = qwtest::run("qpdf", args);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(phraseOf([&] {
            PDFSource(PDFBytes::fromFile(dir / "out.pdf"), [] { return false; }, true);
        }),
            "locked");
    }
}

TEST(PDFSecurity, CryptFiltersChooseTheMethods)
{
    const Encrypted r4({ "128", "--use-aes=y" });
    const PDFSecurity aes = r4.open(r4.dict);
    EXPECT_EQ(aes.streams, PDFSecurity::Method::aes128);
    EXPECT_EQ(aes.key.size(), 16u);
    // A crypt filter without /CFM, or /StmF Identity, leaves streams as they are.
    EXPECT_EQ(r4.open(withMethod(r4.dict, std::nullopt)).streams, PDFSecurity::Method::identity);
    EXPECT_EQ(r4.open(with(r4.dict, "StmF", "/Identity")).streams, PDFSecurity::Method::identity);
    EXPECT_EQ(r4.open(with(r4.dict, "StrF", std::nullopt)).strings, PDFSecurity::Method::identity);
    EXPECT_EQ(r4.open(withMethod(r4.dict, "/V2")).streams, PDFSecurity::Method::rc4);
    const Bytes data = bytesOf("plain");
    EXPECT_EQ(r4.open(withMethod(r4.dict, "/None")).decrypt(data, 4, 0, true), data);
}

TEST(PDFSecurity, EncryptsAndDecryptsEveryMethod)
{
    const Encrypted r3({ "128", "--use-aes=n" });
    const Encrypted r4({ "128", "--use-aes=y" });
    const Encrypted r6({ "256" });
    const Bytes data = bytesOf("BT (added by stamping) Tj ET");
    for (const Encrypted* f : { &r3, &r4, &r6 }) {
        const PDFSecurity sec = f->open(f->dict);
        SCOPED_TRACE(sec.revision);
        const Bytes once = sec.encrypt(data, 12, 0, true);
        const Bytes twice = sec.encrypt(data, 12, 0, true);
        EXPECT_NE(once, data);
        EXPECT_EQ(sec.decrypt(once, 12, 0, true), data);
        EXPECT_EQ(sec.decrypt(twice, 12, 0, true), data);
        if (sec.streams == PDFSecurity::Method::rc4) {
            EXPECT_EQ(once, twice);
            EXPECT_EQ(once.size(), data.size());
            // The key depends on the object: another number decrypts to something else.
            EXPECT_NE(sec.decrypt(once, 13, 0, true), data);
        } else {
            EXPECT_NE(once, twice);  // a fresh initialisation vector each time
            EXPECT_EQ(once.size(), 16u + 32u);
            EXPECT_TRUE(sec.decrypt(Bytes {}, 12, 0, false).empty());
            EXPECT_EQ(
                phraseOf([&] { sec.decrypt(Bytes(16, 0), 12, 0, false); }), "an encrypted part");
            EXPECT_EQ(
                phraseOf([&] { sec.decrypt(Bytes(33, 0), 12, 0, false); }), "an encrypted part");
            // The block before the last is the last block's chaining value: changing its final
            // byte changes only the padding length, to 0x04 ^ 0x55, which no padding has. (Changing
            // the last block itself would scramble the padding, valid one time in a few hundred.)
            Bytes badPadding = once;
            badPadding[badPadding.size() - 17] ^= 0x55;
            EXPECT_EQ(phraseOf([&] { sec.decrypt(badPadding, 12, 0, true); }), "an encrypted part");
        }
    }
}

}  // namespace
