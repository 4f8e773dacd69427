// Quitting with an updater window open: the application is started as main() does, one updater
// window (or the update bar) is opened, and Ctrl+Q ends it; everything is torn down after the
// event loop, as in the real program. Each start must end normally with status 0.
#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

TEST(UpdaterQuitTest, CtrlQClosesEveryUpdaterWindowAndExitsCleanly)
{
    const QStringList windows = { "permission", "checking", "found", "upToDate", "error",
        "downloading", "readyToInstall", "installed", "probe", "bar", "barController" };
    struct Run {
        QString name;
        std::unique_ptr<QProcess> process;
    };
    std::vector<Run> runs;
    // Side by side: each start is short and mostly waits on its own teardown.
    for (const QString& language : { QStringLiteral("en"), QStringLiteral("es") }) {
        for (const QString& window : windows) {
            auto process = std::make_unique<QProcess>();
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
            process->setProcessEnvironment(env);
            process->start(QStringLiteral(QW_UPDATER_QUIT_PROGRAM), { window, language });
            runs.push_back({ window + u' ' + language, std::move(process) });
        }
    }
    for (Run& run : runs) {
        SCOPED_TRACE(run.name.toStdString());
        ASSERT_TRUE(run.process->waitForFinished(120000));
        const QByteArray out = run.process->readAllStandardOutput();
        const QByteArray err = run.process->readAllStandardError();
        EXPECT_TRUE(out.contains("shown " + run.name.section(u' ', 0, 0).toUtf8())) << err.constData();
        EXPECT_EQ(run.process->exitStatus(), QProcess::NormalExit) << err.constData();
        EXPECT_EQ(run.process->exitCode(), 0) << err.constData();
    }
}
