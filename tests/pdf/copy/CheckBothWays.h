// The copy check run twice over the same copy: once as the copier runs it (the copy's bytes read
// beforehand, streams stored alike not decoded, contents scanned for names only when a copy lacks
// a resource) and once without shortcuts, reading the copy by its path, decoding every compared
// stream on both sides and scanning every content.
// Both must reach the same verdict; the tests that run the check go through here, so that every
// copy they make is a case of the comparison.
#pragma once

#include "pdf/copy/ExactCopyError.h"
#include "pdf/copy/PageCopyCheck.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace qwtest::copy {

struct Verdict {
    enum class Kind { passed, mismatch, damaged, cancelled };
    Kind kind = Kind::passed;
    int page = -1;
    std::string what;
    friend bool operator==(const Verdict&, const Verdict&) = default;
    friend std::ostream& operator<<(std::ostream& out, const Verdict& v)
    {
        static const char* const kinds[] = { "passed", "mismatch", "damaged", "cancelled" };
        return out << kinds[static_cast<int>(v.kind)] << " page " << v.page << " \"" << v.what
                   << "\"";
    }
};

inline Verdict checkOnce(const std::filesystem::path& source,
    const std::vector<qw::OutlineReader::Mark>& marks, const std::vector<int>& pages,
    const std::filesystem::path& copy, const qw::PageWriter::Log& log,
    qw::PageCopyCheck::StreamComparison streams, qw::PageCopyCheck::NameScan scans,
    const qw::PageCopyCheck::Stop& stop, bool copyAsBytes = false)
{
    try {
        qw::PageCopyCheck check(source, marks, streams, scans);
        if (stop)
            check.setStop(stop);
        if (copyAsBytes)
            check.run(pages, qw::PDFBytes::fromFile(copy), log);
        else
            check.run(pages, copy, log);
        return {};
    } catch (const qw::ExactCopyError& e) {
        const bool mismatch = e.kind() == qw::ExactCopyError::Kind::mismatch;
        return { mismatch ? Verdict::Kind::mismatch : Verdict::Kind::damaged,
            mismatch ? e.page() : -1, e.text() };
    } catch (const qw::CopyCancelled&) {
        return { Verdict::Kind::cancelled, -1, {} };
    }
}

// The verdict of the check as the copier runs it, after expecting the decoding check to agree.
// `stop` is given to both runs; a probe with state of its own must be fresh for each (see
// `makeStop`).
inline Verdict checkBothWays(const std::filesystem::path& source,
    const std::vector<qw::OutlineReader::Mark>& marks, const std::vector<int>& pages,
    const std::filesystem::path& copy, const qw::PageWriter::Log& log,
    const std::function<qw::PageCopyCheck::Stop()>& makeStop = {})
{
    using S = qw::PageCopyCheck::StreamComparison;
    using N = qw::PageCopyCheck::NameScan;
    const Verdict fast = checkOnce(source, marks, pages, copy, log, S::storedFirst,
        N::whenNeeded, makeStop ? makeStop() : nullptr, true);
    const Verdict reference = checkOnce(
        source, marks, pages, copy, log, S::decodeBoth, N::always, makeStop ? makeStop() : nullptr);
    EXPECT_EQ(fast, reference) << "the check with and without shortcuts disagree on " << copy;
    return fast;
}

}  // namespace qwtest::copy
