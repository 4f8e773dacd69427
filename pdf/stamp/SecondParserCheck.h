// The second opinion on a stamped file: the written file and its source, both read by the second
// PDF parser, must agree on every page except in exactly what the stamp adds, and on the catalog.
#pragma once

#include "pdf/stamp/PageStamper.h"
#include "platform/qpdf/SecondDocument.h"
#include "platform/qpdf/SecondObject.h"

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace qw {

// Created for one comparison, run once, then dropped; on the stamper's thread. Every difference
// is ExactStampError::mismatch with the page (or -1) and a phrase followed by the path to it.
class SecondParserCheck final {
public:
    static constexpr std::int64_t kBudget = 3'000'000;  // comparisons per page and for the catalog
    static constexpr int kMaxDepth = 63;  // nesting, not the length of a list of siblings
    static constexpr std::size_t kMaxSiblings = 1'000'000;  // dictionaries one list may link
    static constexpr std::int64_t kLargeStream = 8'388'608;  // compared by dictionary only
    static constexpr std::uint64_t kDataCap = 256'000'000;  // decoded bytes compared per stream
    static constexpr std::size_t kMaxTrail = 12;

    // Opens the written file; throws mismatch (-1) when it can't be opened or unlocked.
    SecondParserCheck(const SecondDocument& source, const std::filesystem::path& written,
        const std::vector<PageStamper::Stamped>& records, std::function<bool()> stop);
    ~SecondParserCheck();

    // Returns when both agree; throws mismatch at the first difference, Cancelled when `stop`
    // answers yes before a page.
    void run();

    // Object comparison, for tests of the value rules.
    bool compareObjects(const SecondObject& x, const SecondObject& y, int depth);

    std::int64_t budget = 0;
    int page = -1;

private:
    using Pair = std::pair<const void*, const void*>;

    void comparePage(int index);
    void compareStamped(const SecondObject& sourcePage, const SecondObject& writtenPage,
        const PageStamper::Stamped& record);
    void compareStampedContents(const SecondObject& sourcePage, const SecondObject& writtenPage,
        const PageStamper::Stamped& record);
    // Returns the written page's /XObject dictionary.
    SecondObject compareStampedResources(const SecondObject& sourcePage,
        const SecondObject& writtenPage, const PageStamper::Stamped& record);
    void compareStampForm(const SecondObject& writtenXObjects, const PageStamper::Stamped& record);
    void compareCatalog();
    bool compareDicts(const SecondObject& x, const SecondObject& y, int depth);
    bool compareStreams(const SecondObject& x, const SecondObject& y, int depth);
    bool compareStreamDicts(const SecondObject& x, const SecondObject& y, int depth);
    bool sameStreamData(const SecondObject& x, const SecondObject& y);
    bool compareEntry(const SecondObject& x, const SecondObject& y, int depth);
    [[noreturn]] void fail(const std::string& phrase);

    const SecondDocument& a;
    std::unique_ptr<SecondDocument> b;
    std::map<int, PageStamper::Stamped> stamped;
    std::function<bool()> stop;
    std::map<const void*, int> pagesA;
    std::map<const void*, int> pagesB;
    std::set<Pair> done;
    std::vector<std::string> trail;
};

}  // namespace qw
