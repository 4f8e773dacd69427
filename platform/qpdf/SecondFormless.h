// A PDF as a page renderer may safely be handed it: without an interactive form, and without
// kids under any page annotation. A renderer that meets either builds a form-field tree by
// walking every path of it, with no way to stop; shared kids make that 2^N paths. Nor with what
// the renderer would decode whole inside one operation (SecondScreen.h): content that only an
// image filter decodes, images beyond any sheet.
//
// The check reads the dictionary of every object the pages reach (nothing else is parsed), and
// the first bytes of images' stored data; only a file that has such a thing, or that the second
// parser had to repair, is written again. The written file reads
// back as the second parser saw the original, decrypted, streams as stored.
#pragma once

#include <string>

namespace qw::SecondFormless {

// Bounds on the walk that counts a file's pages: as many leaves as SecondDocument lists, and as
// many levels as our reader takes; a tree past either is not counted.
inline constexpr int kMostPages = 1'000'000;
inline constexpr int kDeepestTree = 100;

struct Result {
    enum class Kind {
        untouched,  // nothing to take out: hand over the original
        rewritten,  // `bytes`, or the file named `copyTo`, is the file without them
        unreadable,  // the second parser can't read or write the file
        // The copy was needed but couldn't be written to `copyTo`: no room, no permission, or
        // another error of the system's. Nothing of the file's soundness.
        noRoom,
        notAllowed,
        notWritten,
    };
    Kind kind = Kind::unreadable;
    std::string bytes;
    int leftOut = 0;  // streams the copy leaves out (SecondScreen.h)
    // The pages the file's page tree holds, whatever its /Count says: the leaves a walk of /Pages
    // and /Kids finds, as SecondDocument::pages lists them (a node with a /Kids array is a node,
    // any other dictionary a page; a node met again is not walked again). -1 when unreadable or
    // when the tree is past kMostPages or kDeepestTree.
    int pages = -1;
};

// `formKnown`: the caller already knows the file has a form, so it is written again at once.
// `copyTo`: when set, the copy is written into a new file of that name (created exclusively,
// synced) rather than into `bytes`, so it is never held whole in memory; a copy that can't be
// written there is removed, and the result says why (noRoom, notAllowed, notWritten).
Result fromFile(const std::string& path, bool formKnown, const std::string& copyTo = {}) noexcept;
Result fromData(
    const char* data, std::size_t size, bool formKnown, const std::string& copyTo = {}) noexcept;

}  // namespace qw::SecondFormless
