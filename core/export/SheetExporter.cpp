#include "core/export/SheetExporter.h"

#include "core/reading/ReadError.h"
#include "pdf/copy/ExactCopyError.h"
#include "pdf/copy/CopierWorker.h"
#include "pdf/copy/PageCopier.h"
#include "platform/files/Files.h"
#include "platform/poppler/PopplerDocument.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QFile>
#include <QStringList>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <string_view>
#include <system_error>
#include <vector>

namespace qw {

namespace fs = std::filesystem;

bool ExportStopped::wasCancelled() const
{
    if (!m_reason)
        return false;
    try {
        std::rethrow_exception(m_reason);
    } catch (const qw::CopyCancelled&) {
        return true;
    } catch (...) {
        return false;
    }
}

namespace SheetExporter {

namespace {

fs::path toPath(const QString& text)
{
    const QByteArray bytes = QFile::encodeName(text);
    return fs::path(std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

// A plan path names a file inside the export folder, at most `levels` names deep: never absolute,
// never empty, never "." or "..", so no plan can write outside the folder it was given.
fs::path checkedRelative(const QString& path, qsizetype levels)
{
    const QStringList parts = path.split(QLatin1Char('/'));
    bool sound = !path.isEmpty() && parts.size() <= levels;
    for (const QString& part : parts)
        sound
            = sound && !part.isEmpty() && part != QLatin1String(".") && part != QLatin1String("..");
    if (!sound)
        throw fs::filesystem_error("a planned file lies outside the export folder", toPath(path),
            std::make_error_code(std::errc::invalid_argument));
    return toPath(path);
}

// Throws SetReader::ReadError when the platform's PDF parser can't open the source or it is
// locked, and qw::Cancelled when stop answers true meanwhile; the document is closed again at
// once. Returns its page count.
int checkReadable(const fs::path& source, const Stop& stop)
{
    try {
        return qw::poppler::Document::open(
            QFile::decodeName(QByteArray::fromStdString(source.native())),
            qw::poppler::PageLimits(stop))
            ->pageCount();
    } catch (const qw::poppler::PopplerError& e) {
        throw SetReader::ReadError(SetReader::kindOf(e));
    }
}

// Writes an index file that must not exist yet. A file this call created but could not finish is
// removed again, so the folder holds only whole files.
void writeIndexFile(const fs::path& path, std::string_view bytes)
{
    std::optional<qw::files::NewFile> file(qw::files::NewFile::create(path));
    try {
        file->write(bytes);
        file->close();
    } catch (...) {
        file.reset();
        try {
            qw::files::removeFile(path);
        } catch (const fs::filesystem_error&) {
            // The write's own error is the one to report.
        }
        throw;
    }
}

// The file at source is not the one `print` was taken of; a file that can't be looked at is left to
// its own error. Throws qw::Cancelled when stop answers true while the file is read.
bool changedSince(const fs::path& source, const SourceFingerprint& print, const Stop& stop)
{
    try {
        const SourceFingerprint now = SourceFingerprint::take(source, stop);
        return now.identity != print.identity || now.digest != print.digest;
    } catch (const fs::filesystem_error&) {
        return false;
    }
}

void removeFolderQuietly(const fs::path& path)
{
    try {
        qw::files::removeFolderIfEmpty(path);
    } catch (const fs::filesystem_error&) {
        // Not made (a later item's sub-folder) or already gone: nothing to tidy.
    }
}

using Clock = std::chrono::steady_clock;

// Sheet files written and verified by several copiers at once, each on its own thread, ahead of
// the caller, which names them in plan order. A copy is made under its part file and keeps that
// name until every item before it has its final name, so the folder looks at every moment as it
// would after a one-at-a-time export: the first files of the plan, whole and verified. The
// caller's stop and progress are only ever called on the caller's thread; the workers stop
// through a flag of their own.
class CopyPipeline {
public:
    // The first thread copies with `opened`. Up to `workers` - 1 more are started one at a time
    // while work waits: each opens a copier of the same source in a worker of its own, and fails
    // its items unless that worker holds the same bytes. `openTime` is what opening `opened`
    // took. The caller leaves `opened` alone meanwhile.
    CopyPipeline(qw::CopierWorker& opened, const ExportPlan& plan,
        const std::vector<fs::path>& targets, int workers, Clock::duration openTime)
        : m_opened(opened)
        , m_plan(plan)
        , m_targets(targets)
        , m_workers(static_cast<std::size_t>(std::max(workers, 1)))
        , m_ahead(kAheadPerWorker * m_workers)
        , m_openTime(openTime)
        , m_results(plan.items.size())
        , m_need(opened.memoryHeld())
    {
        std::lock_guard lock(m_mutex);
        startThread(true);
    }

    ~CopyPipeline() { abandon(); }
    CopyPipeline(const CopyPipeline&) = delete;
    CopyPipeline& operator=(const CopyPipeline&) = delete;

    // Waits for item k's verified part file, asking stop now and then, and gives it its name;
    // false when no copier of the pipeline will make it: its copier was ended for the shared
    // room, or every copier that could take it was. Throws what the copier threw for the item,
    // or CopyCancelled when stop answers true.
    bool publish(std::size_t k, const Stop& stop)
    {
        {
            std::unique_lock lock(m_mutex);
            while (m_results[k].state == Result::State::pending && !orphaned(k)) {
                lock.unlock();
                if (stop && stop())
                    throw qw::CopyCancelled();
                lock.lock();
                m_changed.wait_for(lock, kStopPoll, [&] {
                    return m_results[k].state != Result::State::pending || orphaned(k);
                });
            }
        }
        return publishReady(k);
    }

    // Gives item k its name when its part file is ready; false when it is not made (yet). Throws
    // what the copier threw for the item.
    bool publishReady(std::size_t k)
    {
        Result result;
        {
            std::lock_guard lock(m_mutex);
            if (m_results[k].state != Result::State::ready
                && m_results[k].state != Result::State::failed)
                return false;
            result = m_results[k];
            m_results[k].state = Result::State::published;
        }
        if (result.state == Result::State::failed)
            std::rethrow_exception(result.failure);
        qw::PageCopier::publish(result.part, m_targets[k]);
        {
            std::lock_guard lock(m_mutex);
            m_published = k + 1;
        }
        m_changed.notify_all();
        return true;
    }

    // Whether item k's copier was ended for the shared room.
    bool crowded(std::size_t k)
    {
        std::lock_guard lock(m_mutex);
        return m_results[k].state == Result::State::crowded;
    }

    // Lets the copies under way finish, starts no other, and waits for the threads, asking stop
    // now and then: their copiers (all but the one the caller opened) go, and the room with
    // them. Copies already made stay, for publishReady. Throws CopyCancelled when stop answers
    // true.
    void windDown(const Stop& stop)
    {
        {
            std::lock_guard lock(m_mutex);
            m_winding = true;
        }
        m_changed.notify_all();
        for (auto& thread : m_threads) {
            while (!thread->wait(QDeadlineTimer(kStopPoll))) {
                if (stop && stop())
                    throw qw::CopyCancelled();
            }
        }
    }

    // Stops the workers, waits for them, and removes every part file not yet named and every
    // empty sub-folder made only for items after `keepUpTo` (their count). Never throws.
    void abandon(std::size_t keepUpTo = 0)
    {
        {
            // No thread is started once this is set, so the list stays as it is.
            std::lock_guard lock(m_mutex);
            m_abandon = true;
        }
        m_changed.notify_all();
        for (auto& thread : m_threads)
            thread->wait();
        m_threads.clear();
        std::set<fs::path> kept;
        for (std::size_t k = 0; k < keepUpTo && k < m_targets.size(); ++k)
            kept.insert(m_targets[k].parent_path());
        for (std::size_t k = 0; k < m_results.size(); ++k) {
            Result& result = m_results[k];
            if (result.state == Result::State::ready)
                qw::PageCopier::discard(result.part);
            if (result.state != Result::State::pending && result.state != Result::State::published
                && !kept.contains(m_targets[k].parent_path()))
                removeFolderQuietly(m_targets[k].parent_path());
            result.state = Result::State::published;
        }
    }

private:
    // How far the workers may run ahead of the named files, per worker: verified copies waiting
    // for their turn sit on disk under their part names.
    static constexpr std::size_t kAheadPerWorker = 2;
    // How often a waiting caller asks its stop probe.
    static constexpr std::chrono::milliseconds kStopPoll { 20 };

    struct Result {
        // crowded: its copier was ended for the shared room; the caller makes it.
        enum class State { pending, ready, failed, crowded, published };
        State state = State::pending;
        fs::path part;
        std::exception_ptr failure;
    };

    // Starts a thread that copies with `opened` (the first) or with a copier of its own. Called
    // with m_mutex held.
    void startThread(bool first)
    {
        if (!first)
            m_opening = true;
        std::unique_ptr<QThread> thread(QThread::create([this, first] {
            const Stop abandoned = [this] { return m_abandon.load(); };
            try {
                if (first) {
                    work(m_opened, abandoned);
                    return;
                }
                std::unique_ptr<qw::CopierWorker> copier;
                try {
                    copier = m_opened.sibling(abandoned);
                    if (copier->digest() != m_opened.digest())
                        throw SourceChanged();
                } catch (const qw::CopierCrowded&) {
                    // No room for it after all: the copiers there are go on without it.
                    {
                        std::lock_guard lock(m_mutex);
                        m_opening = false;
                        m_crowded = true;
                    }
                    m_changed.notify_all();
                    return;
                } catch (...) {
                    std::lock_guard lock(m_mutex);
                    m_opening = false;
                    throw;
                }
                {
                    std::lock_guard lock(m_mutex);
                    m_opening = false;
                    ++m_copying;
                }
                work(*copier, abandoned);
            } catch (...) {
                // A copier that can't be opened, or anything else the work loop lets out:
                // the items it would have taken fail with it.
                fail(std::current_exception());
            }
        }));
        thread->start();
        m_threads.push_back(std::move(thread));
    }

    // Another copier is started only for work that waits for it: when the items no copier has
    // taken yet would keep the copiers at work for longer than opening one takes, by the time
    // the copies made so far took; and only while the shared room holds it. One opens at a time.
    // Called with m_mutex held.
    void startAnotherIfWorthIt()
    {
        if (m_abandon || m_winding || m_failed || m_crowded || m_opening
            || m_threads.size() >= m_workers || m_copies == 0)
            return;
        const auto waiting = static_cast<Clock::rep>(m_results.size() - m_next);
        const Clock::duration each = m_copyTime / m_copies;
        if (each * waiting / m_copying > m_openTime
            && qw::CopierWorker::sharedRoomLeft() >= m_need + m_need / 4)
            startThread(false);
    }

    // No copier will take item k: it is not taken and every copier has gone. Called with
    // m_mutex held.
    bool orphaned(std::size_t k) const
    {
        return m_results[k].state == Result::State::crowded
            || (k >= m_next && m_copying == 0 && !m_opening);
    }

    // Takes the next item, waiting while the workers are far enough ahead; none when there is
    // nothing more to do.
    std::optional<std::size_t> take()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(
            lock, [&] { return m_abandon || m_winding || m_next < m_published + m_ahead; });
        if (m_abandon || m_winding || m_failed || m_next >= m_results.size())
            return std::nullopt;
        const std::size_t k = m_next++;
        startAnotherIfWorthIt();
        return k;
    }

    void work(qw::CopierWorker& copier, const Stop& abandoned)
    {
        while (const auto k = take()) {
            const Clock::time_point started = Clock::now();
            Result result;
            try {
                {
                    // One thread at a time makes folders: two may need the same one.
                    std::lock_guard lock(m_folderMutex);
                    qw::files::makeFolders(m_targets[*k].parent_path());
                }
                result.part = copier.prepare(m_plan.items[*k].pages, m_targets[*k], abandoned);
                result.state = Result::State::ready;
            } catch (const qw::CopierCrowded&) {
                result.state = Result::State::crowded;
            } catch (...) {
                result.failure = std::current_exception();
                result.state = Result::State::failed;
            }
            const bool crowded = result.state == Result::State::crowded;
            {
                std::lock_guard lock(m_mutex);
                if (result.state == Result::State::failed)
                    m_failed = true;  // items after it are never named
                m_results[*k] = std::move(result);
                m_need = std::max(m_need, copier.memoryHeld());
                if (crowded) {
                    // Its copier is gone: no other starts, and this thread ends.
                    m_crowded = true;
                    --m_copying;
                } else {
                    m_copyTime += Clock::now() - started;
                    ++m_copies;
                }
            }
            m_changed.notify_all();
            if (crowded)
                return;
        }
    }

    // Every item not yet taken fails with the error.
    void fail(std::exception_ptr error)
    {
        {
            std::lock_guard lock(m_mutex);
            for (std::size_t k = m_next; k < m_results.size(); ++k) {
                m_results[k].state = Result::State::failed;
                m_results[k].failure = error;
            }
            m_next = m_results.size();
            m_failed = true;
        }
        m_changed.notify_all();
    }

    qw::CopierWorker& m_opened;
    const ExportPlan& m_plan;
    const std::vector<fs::path>& m_targets;
    const std::size_t m_workers;  // the most threads, the first among them
    // Set for the most threads before the first starts: the list grows while the first ones run.
    const std::size_t m_ahead;
    const Clock::duration m_openTime;
    std::mutex m_mutex;
    std::mutex m_folderMutex;
    std::condition_variable m_changed;
    std::vector<Result> m_results;
    std::size_t m_next = 0;
    std::size_t m_published = 0;
    bool m_failed = false;
    bool m_crowded = false;  // a copier was ended for the shared room: none is started after it
    bool m_winding = false;  // no item is handed out any more
    bool m_opening = false;  // a started thread is still opening its copier
    int m_copying = 1;  // threads with an open copier
    Clock::duration m_copyTime {};  // what the items done so far took, together
    int m_copies = 0;  // items done so far
    std::uint64_t m_need = 0;  // the most memory a copier of this source was seen to hold
    std::atomic<bool> m_abandon { false };
    // Grows under m_mutex until m_abandon is set.
    std::vector<std::unique_ptr<QThread>> m_threads;
};

// Copiers working at once: each holds its own parsers and caches, and past a few the shared disk
// and memory gain nothing.
constexpr unsigned kMaxCopyWorkers = 4;

int copyWorkers(std::size_t items)
{
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    return static_cast<int>(std::min<std::size_t>({ kMaxCopyWorkers, cores, items }));
}

struct ExportFolders {
    fs::path finalFolder;
    fs::path working;  // the final name with the unfinished label, renamed at the end
};

// The first free pair of names under `folder`: the set's name, then "name 2", "name 3"…
ExportFolders freeFolderNames(const fs::path& folder, const QString& name, const IndexLabels& labels)
{
    QString base = FileNamer::sanitize(name, kFolderNameLength);
    if (base.isEmpty())
        base = QStringLiteral("Sheets");
    const QString suffix = QStringLiteral(" (")
        + FileNamer::sanitize(labels.unfinished, kUnfinishedLength) + QStringLiteral(")");
    ExportFolders folders;
    for (std::int64_t attempt = 1;; ++attempt) {
        const QString candidate
            = attempt == 1 ? base : base + QLatin1Char(' ') + QString::number(attempt);
        folders.finalFolder = folder / toPath(candidate);
        folders.working = folder / toPath(candidate + suffix);
        if (!qw::files::nameExists(folders.finalFolder) && !qw::files::nameExists(folders.working))
            return folders;
    }
}

// Removes what an export that saved nothing made: its index files, the sub-folders of its items
// and the working folder. Leaves the parent folder as it was.
void removeUnfinished(const fs::path& working, const std::vector<fs::path>& relative,
    const std::vector<fs::path>& written)
{
    for (const fs::path& file : written) {
        try {
            qw::files::removeFile(file);
        } catch (const fs::filesystem_error&) {
        }
    }
    for (const fs::path& path : relative) {
        const fs::path parent = (working / path).parent_path();
        if (parent != working)
            removeFolderQuietly(parent);
    }
    removeFolderQuietly(working);
}

}  // namespace

void checkPageCounts(int pagesAsRead, int copierPages)
{
    if (pagesAsRead != copierPages)
        throw qw::ExactCopyError::damaged(kPagesCountedTwoWays);
}

void checkPageCounts(const fs::path& source, int copierPages, const Stop& stop)
{
    checkPageCounts(checkReadable(source, stop), copierPages);
}

namespace {

// The source opened for copying, proven to be the file that was read when `expected` is given.
// `openTime` is set to what opening the copier took.
std::unique_ptr<qw::CopierWorker> openSource(const fs::path& source, const Stop& stop,
    const SourceFingerprint* expected, Clock::duration& openTime)
{
    if (expected)
        expected->checkIdentity(source);
    int pagesAsRead = 0;
    std::unique_ptr<qw::CopierWorker> opened;
    try {
        pagesAsRead = checkReadable(source, stop);
        const Clock::time_point start = Clock::now();
        try {
            opened = std::make_unique<qw::CopierWorker>(source, stop);
        } catch (const qw::CopierCrowded&) {
            // Other work held the room: once more, now that this worker's share is free.
            opened = std::make_unique<qw::CopierWorker>(source, stop);
        }
        openTime = Clock::now() - start;
    } catch (const qw::CopyCancelled&) {
        throw;
    } catch (...) {
        // Whatever a change broke, a source that changed since it was read fails as changed.
        if (expected && changedSince(source, *expected, stop))
            throw SourceChanged();
        throw;
    }
    if (expected) {
        // The copier's bytes are the ones every sheet is copied from.
        expected->checkDigest(opened->digest());
        expected->checkIdentity(source);
    }
    checkPageCounts(pagesAsRead, opened->pageCount());
    return opened;
}

// Copies items one at a time on the caller's thread: with the opened copier while it lives, else
// with a fresh one of the same bytes. A copy whose copier was ended for the shared room is tried
// once more in a fresh one; a second such end is the export's reason (CopierCrowded).
class CopierAlone {
public:
    explicit CopierAlone(qw::CopierWorker& opened)
        : m_opened(opened)
    {
    }

    // `retried`: the item was tried already and its copier ended for the shared room.
    void write(const std::vector<int>& pages, const fs::path& to, const Stop& stop, bool retried)
    {
        try {
            copier(stop).write(pages, to, stop);
        } catch (const qw::CopierCrowded&) {
            if (retried)
                throw;
            copier(stop).write(pages, to, stop);
        }
    }

private:
    qw::CopierWorker& copier(const Stop& stop)
    {
        if (m_opened.alive())
            return m_opened;
        if (!m_own || !m_own->alive()) {
            m_own.reset();  // its share of the room goes first
            m_own = m_opened.sibling(stop);
            if (m_own->digest() != m_opened.digest())
                throw SourceChanged();
        }
        return *m_own;
    }

    qw::CopierWorker& m_opened;
    std::unique_ptr<qw::CopierWorker> m_own;
};

}  // namespace

ExportResult exportSheets(const fs::path& source, const ExportPlan& plan, const fs::path& folder,
    const QString& name, const QString& setName, const FileNamer::Context& context, bool writeCSV,
    bool writeIndexPDF, const IndexLabels& labels, const QString& date, const Progress& progress,
    const Stop& stop, const SourceFingerprint* expected)
{
    std::vector<fs::path> relative;
    relative.reserve(plan.items.size());
    for (const ExportPlan::Item& item : plan.items)
        relative.push_back(checkedRelative(item.path, 2));
    const fs::path csvName = checkedRelative(labels.csvName, 1);
    const fs::path pdfName = checkedRelative(labels.pdfName, 1);

    Clock::duration openTime {};
    const std::unique_ptr<qw::CopierWorker> opened = openSource(source, stop, expected, openTime);
    qw::CopierWorker& copier = *opened;

    const auto [finalFolder, working] = freeFolderNames(folder, name, labels);
    qw::files::makeFolder(working);

    const auto total = static_cast<std::int64_t>(plan.items.size());
    std::int64_t saved = 0;
    std::vector<fs::path> written;  // index files this export made
    std::vector<fs::path> targets;
    for (const fs::path& path : relative)
        targets.push_back(working / path);
    const int workers = copyWorkers(plan.items.size());
    std::optional<CopyPipeline> pipeline;
    CopierAlone alone(copier);
    bool winding = false;  // the pipeline makes no more copies: the rest are made here
    bool inItem = false;  // past the stop asked before the current item
    try {
        if (workers > 1)
            pipeline.emplace(copier, plan, targets, workers, openTime);
        for (std::size_t i = 0; i < plan.items.size(); ++i) {
            inItem = false;
            if (stop && stop())
                throw qw::CopyCancelled();
            inItem = true;
            bool published = false;
            bool retried = false;
            if (pipeline) {
                published = winding ? pipeline->publishReady(i) : pipeline->publish(i, stop);
                if (!published && !winding) {
                    // Its copier was ended for the shared room, or none is left to take it: the
                    // rest is copied here, one at a time, once the copies under way are done and
                    // the pipeline's copiers have gone.
                    pipeline->windDown(stop);
                    winding = true;
                    published = pipeline->publishReady(i);
                }
                retried = !published && pipeline->crowded(i);
            }
            if (!published) {
                qw::files::makeFolders(targets[i].parent_path());
                alone.write(plan.items[i].pages, targets[i], stop, retried);
            }
            ++saved;
            if (progress)
                progress(saved, total);
        }
        if (pipeline)
            pipeline->abandon(plan.items.size());
        if (writeCSV) {
            const QByteArray csv
                = indexCSV(plan.sheets, plan.fileForPage, context.disciplineNames, labels).toUtf8();
            writeIndexFile(working / csvName, std::string_view(csv.constData(), csv.size()));
            written.push_back(working / csvName);
        }
        if (writeIndexPDF) {
            // Drawn before the file is made: an index that can't be drawn leaves no empty file.
            const QByteArray pdf
                = indexPDF(plan.sheets, setName, context.disciplineNames, labels, date);
            writeIndexFile(working / pdfName, std::string_view(pdf.constData(), pdf.size()));
            written.push_back(working / pdfName);
        }
        qw::files::moveNoReplace(working, finalFolder);
    } catch (...) {
        std::exception_ptr reason = std::current_exception();
        // An item under way when the export stopped has its folder, as it would have had with
        // one copier; folders made only for items further on go.
        if (pipeline)
            pipeline->abandon(static_cast<std::size_t>(saved) + (inItem ? 1 : 0));
        // Nothing worth keeping: index files of a plan without items are this export's own and
        // would otherwise keep an unreported folder.
        if (saved == 0)
            removeUnfinished(working, relative, written);
        throw ExportStopped(
            reason, saved, total, saved > 0 ? std::optional<fs::path>(working) : std::nullopt);
    }

    ExportResult result;
    result.folder = finalFolder;
    for (const fs::path& path : relative)
        result.files.push_back(finalFolder / path);
    if (writeCSV)
        result.indexCSV = finalFolder / csvName;
    if (writeIndexPDF)
        result.indexPDF = finalFolder / pdfName;
    return result;
}

}  // namespace SheetExporter

}  // namespace qw
