#include "pdf/copy/PageCopyCheck.h"
#include "tests/pdf/copy/CopyFeatureFixtures.h"

#include <gtest/gtest.h>

namespace qw {
namespace {

using qwtest::copy::checkEditedCopy;
using qwtest::copy::edit;
using qwtest::copy::MiniPdf;

struct Case {
    const char* name;
    std::function<MiniPdf()> set;
    std::vector<int> pages;
    std::function<void(MiniPdf&)> change;
    std::string what;
    int page = -1;  // the page the mismatch names; the first wanted page when -1
};

void runCases(const std::vector<Case>& cases)
{
    for (const auto& c : cases) {
        const auto got = checkEditedCopy(c.set(), c.pages, c.change);
        EXPECT_EQ(got.what, c.what) << c.name;
        if (!c.what.empty()) {
            EXPECT_EQ(got.page, c.page == -1 ? c.pages.front() : c.page) << c.name;
        }
    }
}

const auto kUntouched = [](MiniPdf&) {};

// The layer set's page 0: layers 5 to 14 (L0 to L9) drawn directly, 16 and 17 only through the
// membership dictionary 15; the catalog (1) holds the layer properties.
TEST(PageCopyCheckDocumentTest, Layers)
{
    const auto set = qwtest::copy::layerSet;
    runCases({
        { "untouched", set, { 0 }, kUntouched, "" },
        { "layers listed in another order", set, { 0 },
            [](MiniPdf& c) { edit(c, 1, "/OCGs [5 0 R 6 0 R", "/OCGs [6 0 R 5 0 R"); }, "layers" },
        { "another configuration", set, { 0 },
            [](MiniPdf& c) { edit(c, 1, "/D <<", "/Configs []\n/D <<"); }, "layers" },
        { "a hidden layer shown", set, { 0 },
            [](MiniPdf& c) { edit(c, 1, "/OFF [6 0 R 8 0 R", "/OFF [6 0 R"); }, "a layer's state" },
        { "radio groups dropped", set, { 0 },
            [](MiniPdf& c) { edit(c, 1, "/RBGroups [[5 0 R 6 0 R] [9 0 R 10 0 R]]\n", ""); },
            "layer groups" },
        { "a usage event changed", set, { 0 },
            [](MiniPdf& c) { edit(c, 1, "/Event /View", "/Event /Print"); }, "layer events" },
        { "layers reordered", set, { 0 },
            [](MiniPdf& c) { edit(c, 1, "8 0 R]] 16 0 R 17 0 R]", "8 0 R]] 17 0 R 16 0 R]"); },
            "layer order" },
        { "a group label renamed", set, { 0 },
            [](MiniPdf& c) { edit(c, 1, "(Drawing)", "(Sheets)"); }, "" },
        { "the list mode dropped", set, { 0 },
            [](MiniPdf& c) { edit(c, 1, "/ListMode /VisiblePages\n", ""); },
            "a different kind of value" },
        { "a member layer keeps its own name", set, { 0 },
            [](MiniPdf& c) { edit(c, 16, "(Layer 1)", "(L20)"); }, "a layer" },
        { "a layer renamed", set, { 0 }, [](MiniPdf& c) { edit(c, 5, "(L0)", "(LX)"); },
            "a value" },
        { "a layer's print usage dropped", set, { 0 },
            [](MiniPdf& c) { edit(c, 5, "/Print <</PrintState /ON\n>>\n", ""); }, "a layer" },
        { "layer properties where no page uses a layer", set, { 2 },
            [](MiniPdf& c) {
                edit(c, 1, "/Type /Catalog\n", "/Type /Catalog\n/OCProperties <</OCGs []>>\n");
            },
            "layers" },
    });
}

// The form set's page 1: fields 8 (choice), 9 (addr) and 10 (total), listed by the new form in
// the catalog (1).
TEST(PageCopyCheckDocumentTest, Form)
{
    const auto set = qwtest::copy::formSet;
    runCases({
        { "untouched", set, { 1 }, kUntouched, "" },
        { "a root listed twice", set, { 1 },
            [](MiniPdf& c) { edit(c, 1, "10 0 R]", "10 0 R 10 0 R]"); }, "the form" },
        { "a root left out", set, { 1 }, [](MiniPdf& c) { edit(c, 1, " 10 0 R]", "]"); },
            "the form" },
        { "signature flags kept", set, { 1 },
            [](MiniPdf& c) { edit(c, 1, "/Q 1\n", "/Q 1\n/SigFlags 3\n"); }, "the form" },
        { "the default appearance dropped", set, { 1 },
            [](MiniPdf& c) { edit(c, 1, "/DA (/Helv 0 Tf 0 g)\n", ""); }, "the form" },
        { "the default fonts dropped", set, { 1 },
            [](MiniPdf& c) {
                auto& body = c.objects[1];
                body.erase(body.find("/DR "), body.find(">>\n>>\n>>") + 6 - body.find("/DR "));
            },
            "" },
        // A tooltip may go only from a field with named kids.
        { "a tooltip dropped", set, { 1 }, [](MiniPdf& c) { edit(c, 8, "/TU (pick one)\n", ""); },
            "a different kind of value", 1 },
        { "a field's value changed", set, { 1 }, [](MiniPdf& c) { edit(c, 10, "(42)", "(43)"); },
            "a value", 1 },
    });
}

// The link set's pages [3, 1] (bookmarks are objects 23 to 28), a copy of page 1 of the form set
// (whose catalog has no language), and the label set's pages [5, 2].
TEST(PageCopyCheckDocumentTest, BookmarksSettingsAndLabels)
{
    const auto links = qwtest::copy::linkSet;
    const auto labels = [] { return qwtest::copy::labelSet(); };
    const auto withLanguage = [] {
        auto set = qwtest::copy::formSet();
        set.add(1, "<</Type /Catalog /Pages 2 0 R /AcroForm 6 0 R /Lang (en) /PageMode /UseNone>>");
        return set;
    };
    runCases({
        { "untouched", links, { 3, 1 }, kUntouched, "" },
        { "a bookmark renamed", links, { 3, 1 }, [](MiniPdf& c) { edit(c, 27, "(A1a)", "(A1b)"); },
            "bookmarks" },
        { "a bookmark leading elsewhere", links, { 3, 1 },
            [](MiniPdf& c) { edit(c, 28, "/Dest [3 0 R", "/Dest [4 0 R"); }, "bookmarks" },
        { "a catalog entry of the source's viewer", links, { 3, 1 },
            [](MiniPdf& c) {
                edit(c, 1, "/Type /Catalog\n", "/Type /Catalog\n/PageMode /UseNone\n");
            },
            "the document's settings" },
        { "names beyond destinations", links, { 3, 1 },
            [](MiniPdf& c) { edit(c, 1, "/Names <<", "/Names <</JavaScript <<>>\n"); },
            "the document's settings" },
        { "the language dropped", withLanguage, { 1 },
            [](MiniPdf& c) { edit(c, 1, "/Lang (en)\n", ""); }, "" },
        { "the language changed", withLanguage, { 1 },
            [](MiniPdf& c) { edit(c, 1, "/Lang (en)", "/Lang (fr)"); }, "a value" },
        { "untouched labels", labels, { 5, 2 }, kUntouched, "" },
        { "a label changed", labels, { 5, 2 },
            [](MiniPdf& c) { edit(c, 1, "<FEFF0041002D0033>", "<FEFF0041002D0034>"); },
            "page labels", 2 },
        { "labels dropped", labels, { 5, 2 },
            [](MiniPdf& c) {
                auto& body = c.objects[1];
                body.erase(body.find("/PageLabels"),
                    body.find("\n>>\n", body.find("]\n>>")) + 4 - body.find("/PageLabels"));
            },
            "page labels" },
        { "numbered labels of the same text", labels, { 5, 2 },
            [](MiniPdf& c) {
                edit(c, 1, "1 <</P <FEFF0041002D0033>", "1 <</P <FEFF0041002D> /S /D /St 3");
            },
            "" },
        // A start beyond whole numbers counts from 1, as the writer reads it.
        { "a start number too large to be whole",
            [] { return qwtest::copy::labelSet("[0 <</S /D /St 10000000000000000.0>>]"); },
            { 5, 2 }, kUntouched, "" },
    });
}

}  // namespace
}  // namespace qw
