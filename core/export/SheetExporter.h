// Carrying out an export plan: every planned file is written as a verified exact copy into a new
// working folder inside the folder the user chose, then the index files, and only then does the
// folder get its final name. A folder under the final name therefore always holds a complete
// export; a stopped export leaves nothing, or a folder marked unfinished that holds only whole,
// verified sheet files. The source is only read; nothing is ever overwritten.
//
// Folder names: "<name>" (made safe, "Sheets" when nothing is left), numbered "<name> 2",
// "<name> 3" … when either that name or its working form "<name> (<unfinished>)" is taken.
//
// Errors, before anything is on disk: SetReader::ReadError (unreadable, locked) when the source
// can't be opened; the copier's errors unchanged (qw::ExactCopyError, qw::CopyCancelled,
// std::filesystem::filesystem_error) when it refuses the source; qw::ExactCopyError damaged
// (kPagesCountedTwoWays) when the set as read and the copier count different pages;
// SourceChanged when `expected` is given and the source is no longer the file it describes
// (compared before anything is read, and again with the bytes the copier read);
// std::filesystem::filesystem_error when the working folder can't be made, or with invalid_argument
// when a plan path is absolute, empty or leaves the export folder. After the working folder exists,
// every failure and a stop are thrown as ExportStopped.
//
// Threads: returns on the caller's thread and keeps no shared state. Where the machine has the
// cores, up to four copiers of its own write and verify files ahead on threads it starts and joins
// before returning (the first copier at once, each other one only while the files left would
// keep the copiers busy for longer than opening one takes, and only while the memory all our
// workers share has room for one more); a file keeps its part name until every file before it
// has its name, so the folder always holds the plan's first files, whole and verified. progress
// is called on the caller's thread after each file, in plan order; stop is asked only on that
// thread, while the source is opened and checked, before each file and while a file is under
// way, so it must be safe to call while another thread sets what it reads. The printable index
// needs a QGuiApplication.
//
// Memory: a copier ended because all our workers together ran out of memory (other work held
// it, not the file) costs nothing: its file is copied again once the other copiers have finished
// and gone, and the rest one at a time; only when that copy meets the same end does the export
// stop, with qw::CopierCrowded as its reason.
#pragma once

#include "core/export/ExportPlan.h"
#include "core/export/ExportResult.h"
#include "core/export/ExportStopped.h"
#include "core/export/FileNamer.h"
#include "core/export/IndexLabels.h"
#include "core/export/SheetIndex.h"
#include "core/export/SourceFingerprint.h"
#include "platform/base/CancelProbe.h"

#include <QString>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>

namespace qw {
class CopierWorker;

namespace SheetExporter {

// The folder name is cut to this many characters: room is left for the number and the word
// that marks an unfinished folder within a file name's 255 bytes.
inline constexpr std::int64_t kFolderNameLength = 80;
// The word for an unfinished folder is cut to this many characters.
inline constexpr std::int64_t kUnfinishedLength = 40;

// The phrase of a set whose pages the set reader (through Poppler) and the copier count
// differently: a planned page index could name another page.
inline constexpr const char* kPagesCountedTwoWays = "its pages are counted two ways";

using Progress = std::function<void(std::int64_t done, std::int64_t total)>;
using Stop = qw::CancelProbe;

// Exports the plan's items from source into a new folder inside folder. name is the wanted folder
// name; setName and date appear in the printable index; the context gives the discipline names of
// the index files. Returns where everything went.
ExportResult exportSheets(const std::filesystem::path& source, const ExportPlan& plan,
    const std::filesystem::path& folder, const QString& name, const QString& setName,
    const FileNamer::Context& context, bool writeCSV, bool writeIndexPDF, const IndexLabels& labels,
    const QString& date, const Progress& progress, const Stop& stop,
    const SourceFingerprint* expected = nullptr);


// Throws qw::ExactCopyError::damaged(kPagesCountedTwoWays) unless the set as read has as many
// pages as the copier found.
void checkPageCounts(int pagesAsRead, int copierPages);
// The open-time form: the source's pages as Poppler counts them (the set reader reads every
// one) against `copierPages`. Also throws SetReader::ReadError when the kit can't open the source,
// and qw::Cancelled when stop answers true while it opens.
void checkPageCounts(const std::filesystem::path& source, int copierPages, const Stop& stop = {});

}  // namespace SheetExporter

}  // namespace qw
