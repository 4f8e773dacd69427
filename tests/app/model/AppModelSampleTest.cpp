// "Try a Sample Set" through the model: the sample is written into the user's own runtime folder,
// opened, and reaches the box step; a second request while writing does nothing; a sample that
// can't be written is reported.
#include "ModelTestSupport.h"

#include "app/model/AppModel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace qw;

using namespace modeltest;

namespace {

// Points the user's runtime folder at a private folder of the test's own.
class AppModelSampleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_runtime.isValid());
        QFile::setPermissions(m_runtime.path(),
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        m_saved = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", m_runtime.path().toLocal8Bit());
    }
    void TearDown() override { qputenv("XDG_RUNTIME_DIR", m_saved); }

    QString runtime() const { return m_runtime.path(); }

private:
    QTemporaryDir m_runtime;
    QByteArray m_saved;
};

}  // namespace

TEST_F(AppModelSampleTest, WritesOpensAndReachesTheBoxStepOnce)
{
    AppModel model(false);
    model.setUseOCR(false);
    int openings = 0;
    QObject::connect(&model, &AppModel::phaseChanged, [&] {
        if (model.phase() == AppModel::Phase::opening)
            ++openings;
    });
    QSignalSpy finished(&model, &AppModel::sampleFinished);

    model.openSample();
    EXPECT_TRUE(model.writingSample());
    model.openSample();  // while the first is being written: nothing
    ASSERT_TRUE(waitUntil([&] { return model.phase() == AppModel::Phase::region; }));
    settle(200);

    EXPECT_EQ(openings, 1);
    ASSERT_EQ(finished.count(), 1);
    EXPECT_TRUE(finished.at(0).at(0).toBool());
    EXPECT_FALSE(model.writingSample());
    EXPECT_FALSE(model.errorMessage().has_value());

    const QString expected = QDir(runtime()).filePath(QStringLiteral("Quirewell samples/Sample Plan Set.pdf"));
    EXPECT_EQ(model.sourceURL().toLocalFile(), expected);
    EXPECT_EQ(model.setName(), QStringLiteral("Sample Plan Set"));
    // Only the user may look into the folder; no temporary file is left beside the sample.
    const QFileInfo folder(QFileInfo(expected).path());
    EXPECT_EQ(folder.permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);
    EXPECT_EQ(QDir(folder.filePath()).entryList(QDir::Files | QDir::Hidden),
        QStringList { QStringLiteral("Sample Plan Set.pdf") });

    // The sheets as drawn: 24 pages, the turned E-101 shown landscape, FP-101 the larger one.
    ASSERT_EQ(model.pageSizes().size(), 24u);
    EXPECT_EQ(model.pageSizes()[19], QSizeF(2592, 1728));
    EXPECT_EQ(model.pageSizes()[22], QSizeF(3024, 2160));
    EXPECT_EQ(model.pageSizes()[0], QSizeF(2592, 1728));
    EXPECT_TRUE(model.region().has_value());

    // Asking again writes the sample anew over the old one and opens it again.
    model.openSample();
    ASSERT_TRUE(waitUntil([&] { return openings == 2 && model.phase() == AppModel::Phase::region; },
        60000));
    EXPECT_EQ(finished.count(), 2);
}

TEST_F(AppModelSampleTest, AFailedWriteShowsTheErrorAndAllowsAnotherTry)
{
    // A file where the samples folder belongs: the folder can't be made, the sample can't be
    // written.
    QFile blocker(QDir(runtime()).filePath(QStringLiteral("Quirewell samples")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    AppModel model(false);
    QSignalSpy finished(&model, &AppModel::sampleFinished);
    model.openSample();
    ASSERT_TRUE(waitUntil([&] { return finished.count() == 1; }));
    EXPECT_FALSE(finished.at(0).at(0).toBool());
    ASSERT_TRUE(model.errorMessage().has_value());
    EXPECT_TRUE(model.errorMessage()->startsWith(QStringLiteral("The sample set couldn’t be written.")));
    EXPECT_EQ(model.phase(), AppModel::Phase::empty);
    EXPECT_TRUE(model.sourceURL().isEmpty());
    EXPECT_FALSE(model.writingSample());

    // Once the way is clear, the command works again.
    ASSERT_TRUE(blocker.remove());
    model.setErrorMessage(std::nullopt);
    model.openSample();
    ASSERT_TRUE(waitUntil([&] { return finished.count() == 2; }));
    EXPECT_TRUE(finished.at(1).at(0).toBool());
    EXPECT_FALSE(model.errorMessage().has_value());
}
