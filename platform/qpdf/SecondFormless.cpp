#include "platform/qpdf/SecondFormless.h"

#include "platform/qpdf/SecondScreen.h"

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFSystemError.hh>
#include <qpdf/QPDFWriter.hh>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <memory>
#include <unordered_set>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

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

// The leaves of the tree under /Pages, as Result::pages says; -1 past the bounds.
int pagesOf(QPDF& q)
{
    struct Level {
        QPDFObjectHandle kids;
        int next = 0;
    };
    std::vector<Level> stack;
    std::unordered_set<const void*> walked;
    int pages = 0;
    // False when the walk must end: past its bounds.
    const auto visit = [&](QPDFObjectHandle node) {
        if (!node.isDictionary())
            return true;
        QPDFObjectHandle kids = node.getKey("/Kids");
        if (!kids.isArray())
            return ++pages <= kMostPages;
        if (!walked.insert(node.getObjectPtr()).second)
            return true;
        if (int(stack.size()) >= kDeepestTree)
            return false;
        stack.push_back({ kids, 0 });
        return true;
    };
    if (!visit(q.getRoot().getKey("/Pages")))
        return -1;
    while (!stack.empty()) {
        Level& top = stack.back();
        if (top.next >= top.kids.getArrayNItems()) {
            stack.pop_back();
            continue;
        }
        QPDFObjectHandle kid = top.kids.getArrayItem(top.next++);
        if (!visit(kid))  // may grow the stack: top is not used afterwards
            return -1;
    }
    return pages;
}

// Why a copy couldn't be written, from the system's error.
Result::Kind notWrittenKind(int error)
{
    switch (error) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return Result::Kind::noRoom;
    case EACCES:
    case EPERM:
    case EROFS:
        return Result::Kind::notAllowed;
    default:
        return Result::Kind::notWritten;
    }
}

// Writes the copy into a new file at `copyTo`: never an existing name, and durable before the
// caller is told it is there. The system's error of the first step that fails (the file removed),
// or 0; the parser's own failure while writing is thrown on (the file removed).
int writeTo(QPDFWriter& writer, const std::string& copyTo)
{
    int fd;
    do
        fd = ::open(copyTo.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return errno;
    std::FILE* file = ::fdopen(fd, "wb");
    if (!file) {
        const int error = errno;
        ::close(fd);
        ::unlink(copyTo.c_str());
        return error;
    }
    int error = 0;
    const auto failed = [&error] {
        if (error == 0)
            error = errno != 0 ? errno : EIO;
    };
    try {
        errno = 0;
        writer.setOutputFile(copyTo.c_str(), file, false);
        writer.write();
        // A failed write may only leave the stream's error mark, the writer none of its own.
        if (std::ferror(file) || std::fflush(file) != 0 || std::ferror(file) || ::fsync(fd) != 0)
            failed();
    } catch (const QPDFSystemError& e) {
        if (error == 0)
            error = e.getErrno() != 0 ? e.getErrno() : EIO;
    } catch (...) {
        // Damage the parser met only while writing is the file's, not the system's.
        std::fclose(file);
        ::unlink(copyTo.c_str());
        throw;
    }
    if (std::fclose(file) != 0)
        failed();
    if (error != 0)
        ::unlink(copyTo.c_str());
    return error;
}

Result examine(
    const std::function<void(QPDF&)>& open, bool formKnown, const std::string& copyTo) noexcept
{
    try {
        QPDF q;
        q.setSuppressWarnings(true);
        open(q);
        QPDFObjectHandle root = q.getRoot();
        // Counted first, before anything below changes the tree in memory.
        const int pages = pagesOf(q);
        std::vector<QPDFObjectHandle> kids = annotationsWithKids(q);
        const bool form = formKnown || root.hasKey("/AcroForm");
        // A repaired file may read differently to another parser: only the repaired copy is
        // known to hold nothing. Damage met while screening leaves the file as it was judged.
        const bool repaired = q.anyWarnings();
        const int leftOut = SecondScreen::screen(q);
        if (!form && kids.empty() && !repaired && leftOut == 0)
            return { Result::Kind::untouched, {}, 0, pages };
        root.removeKey("/AcroForm");
        for (QPDFObjectHandle& annot : kids)
            annot.removeKey("/Kids");
        // The tree's count is the file's word, and a renderer believes it: the copy counts the
        // pages this parser found.
        if (QPDFObjectHandle pages = root.getKey("/Pages"); pages.isDictionary())
            pages.replaceKey(
                "/Count", QPDFObjectHandle::newInteger(qpdf_offset_t(q.getAllPages().size())));
        QPDFWriter writer(q);
        writer.setStreamDataMode(qpdf_s_preserve);
        writer.setPreserveEncryption(false);
        if (!copyTo.empty()) {
            if (const int error = writeTo(writer, copyTo); error != 0)
                return { notWrittenKind(error), {}, 0, pages };
            return { Result::Kind::rewritten, {}, leftOut, pages };
        }
        writer.setOutputMemory();
        writer.write();
        std::shared_ptr<Buffer> buffer = writer.getBufferSharedPointer();
        return { Result::Kind::rewritten,
            std::string(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize()),
            leftOut, pages };
    } catch (...) {
        return { Result::Kind::unreadable, {} };
    }
}

}  // namespace

Result fromFile(const std::string& path, bool formKnown, const std::string& copyTo) noexcept
{
    return examine([&](QPDF& q) { q.processFile(path.c_str()); }, formKnown, copyTo);
}

Result fromData(
    const char* data, std::size_t size, bool formKnown, const std::string& copyTo) noexcept
{
    return examine(
        [&](QPDF& q) { q.processMemoryFile("document", data, size); }, formKnown, copyTo);
}

}  // namespace qw::SecondFormless
