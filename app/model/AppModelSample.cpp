// "Try a Sample Set": the 24-sheet sample drawn into a folder of the user's own, then opened.
#include "app/model/AppModel.h"
#include "app/model/AppModelJob.h"
#include "core/samples/SamplePlanSet.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <exception>
#include <filesystem>

namespace qw {

namespace {

constexpr QSizeF kSize36x24(2592, 1728);
constexpr QSizeF kSize42x30(3024, 2160);

SampleSheet sheet(const char* number, QStringList titleLines, QSizeF size = kSize36x24,
    bool turned = false)
{
    return { QString::fromLatin1(number), std::move(titleLines), size, turned, false };
}

}  // namespace

QList<SampleSheet> AppModel::sampleSheets()
{
    // A-102 twice (a duplicate to review), E-101 turned, FP-101 larger than the rest.
    return {
        sheet("G-001", { "COVER SHEET" }),
        sheet("G-002", { "CODE ANALYSIS" }),
        sheet("C-101", { "SITE PLAN" }),
        sheet("C-102", { "GRADING AND DRAINAGE PLAN" }),
        sheet("L-101", { "PLANTING PLAN" }),
        sheet("S-001", { "STRUCTURAL NOTES" }),
        sheet("S-101", { "FOUNDATION PLAN" }),
        sheet("S-201", { "ROOF FRAMING PLAN" }),
        sheet("A-101", { "FIRST FLOOR PLAN" }),
        sheet("A-102", { "SECOND FLOOR PLAN" }),
        sheet("A-102", { "ROOF PLAN" }),
        sheet("A-201", { "EXTERIOR ELEVATIONS" }),
        sheet("A-301", { "BUILDING SECTIONS" }),
        sheet("A-401", { "ENLARGED RESTROOM PLANS" }),
        sheet("A-501", { "DETAILS" }),
        sheet("A-601", { "DOOR AND WINDOW", "SCHEDULES" }),
        sheet("M-101", { "FIRST FLOOR", "MECHANICAL PLAN" }),
        sheet("M-501", { "MECHANICAL SCHEDULES" }),
        sheet("P-101", { "PLUMBING PLAN" }),
        sheet("E-101", { "LIGHTING PLAN" }, kSize36x24, true),
        sheet("E-201", { "POWER PLAN" }),
        sheet("E-601", { "PANEL SCHEDULES" }),
        sheet("FP-101", { "FIRE PROTECTION PLAN" }, kSize42x30),
        sheet("T-101", { "TELECOMMUNICATIONS PLAN" }),
    };
}

QString AppModel::sampleFolder()
{
    // The user's runtime folder is private to them; the shared temporary folder is not, and a
    // fixed name there could be taken or linked elsewhere by someone else first.
    QString base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (base.isEmpty()) {
        if (!m_sampleDir)
            m_sampleDir = std::make_shared<QTemporaryDir>();
        if (!m_sampleDir->isValid())
            return {};
        base = m_sampleDir->path();
    }
    const QString folder = QDir(base).filePath(QStringLiteral("Quirewell samples"));
    // A failure here shows when the sample is written.
    if (QDir().mkpath(folder))
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                | QFileDevice::ExeOwner);
    return folder;
}

std::optional<QUrl> AppModel::writeSampleSet(const QString& name, const QString& folder)
{
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return std::nullopt;
    const QString path = QDir(folder).filePath(name + QStringLiteral(".pdf"));
    try {
        // The writer draws to a fresh temporary name beside the target and renames it over.
        SamplePlanSet::write(TitleBlockLayout::bottomRightBox, sampleSheets(),
            std::filesystem::path(path.toStdString()));
    } catch (const std::exception&) {
        return std::nullopt;
    }
    return QUrl::fromLocalFile(path);
}

void AppModel::openSample()
{
    // One writer at a time: the file opened is always the one whole sample.
    if (m_writingSample)
        return;
    m_writingSample = true;
    const QString name = tr("Sample Plan Set");
    const QString folder = sampleFolder();
    runJob(
        m_jobPool, [name, folder] { return writeSampleSet(name, folder); },
        [this](std::optional<QUrl> url) {
            m_writingSample = false;
            emit sampleFinished(url.has_value());
            if (url)
                open(*url);
            else
                setErrorMessage(tr("The sample set couldn’t be written. Check that there is free "
                                   "space on this computer and try again."));
        });
}

}  // namespace qw
