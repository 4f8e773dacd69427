// The real program: a second start hands its file to the first, and a start on a real set comes
// to the box step.
#include "platform/desktop/SingleInstance.h"

#include "ShellTestSupport.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace qw {
namespace {

// Each test's programs get their own runtime folder, so the hand-over socket of one test (or of a
// Quirewell the developer has open) never answers another's.
QProcessEnvironment programEnvironment(const QString& configHome, const QString& runtimeDir)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir);
    return env;
}

// Points this process's runtime folder at `dir` while it lives.
class RuntimeFolder {
public:
    explicit RuntimeFolder(const QString& dir)
        : m_old(qgetenv("XDG_RUNTIME_DIR")), m_had(qEnvironmentVariableIsSet("XDG_RUNTIME_DIR"))
    {
        qputenv("XDG_RUNTIME_DIR", dir.toLocal8Bit());
    }
    ~RuntimeFolder()
    {
        if (m_had)
            qputenv("XDG_RUNTIME_DIR", m_old);
        else
            qunsetenv("XDG_RUNTIME_DIR");
    }

private:
    QByteArray m_old;
    bool m_had;
};

TEST(SingleInstanceTest, MessagesAreJsonArraysOfPaths)
{
    struct Case {
        const char* name;
        QByteArray message;
        std::optional<QStringList> expected;
    };
    const Case cases[] = {
        { "two paths", R"(["/a/b.pdf","/c d.pdf"])", QStringList { "/a/b.pdf", "/c d.pdf" } },
        { "no paths", "[]", QStringList {} },
        { "not JSON", "/a/b.pdf", std::nullopt },
        { "an object", R"({"path":"/a.pdf"})", std::nullopt },
        { "a number among the paths", R"(["/a.pdf", 3])", std::nullopt },
        { "cut short", R"(["/a.pdf)", std::nullopt },
        { "too long", "[\"" + QByteArray(SingleInstance::kMaxMessageBytes, 'a') + "\"]",
            std::nullopt },
    };
    for (const Case& c : cases)
        EXPECT_EQ(SingleInstance::parseMessage(c.message), c.expected) << c.name;

    QByteArray many = "[";
    for (int i = 0; i <= SingleInstance::kMaxPaths; ++i)
        many += i ? ",\"/x.pdf\"" : "\"/x.pdf\"";
    many += "]";
    EXPECT_EQ(SingleInstance::parseMessage(many), std::nullopt);
}

TEST(SingleInstanceTest, SecondStartHandsItsPathToTheFirst)
{
    QTemporaryDir runtime;
    const RuntimeFolder folder(runtime.path());
    SingleInstance first;
    ASSERT_TRUE(first.listen());
    // A second server for the same user is refused while the first answers.
    SingleInstance another;
    EXPECT_FALSE(another.listen());

    QSignalSpy received(&first, &SingleInstance::pathsReceived);
    QTemporaryDir config;
    QProcess second;
    second.setProcessEnvironment(programEnvironment(config.path(), runtime.path()));
    const QString set = test::planSet(QStringLiteral("qed-6.pdf"));
    second.start(QStringLiteral(QW_APP_BINARY), { set });
    ASSERT_TRUE(second.waitForStarted(10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !received.isEmpty(); }, 20000))
        << second.readAllStandardError().constData();
    EXPECT_EQ(received.at(0).at(0).toStringList(), QStringList { QFileInfo(set).absoluteFilePath() });
    // It may have ended while the events above were handled: waitForFinished would then say no.
    ASSERT_TRUE(QTest::qWaitFor([&] { return second.state() == QProcess::NotRunning; }, 10000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
}

TEST(ProgramTest, StartOnARealSetComesToTheBoxStep)
{
    QTemporaryDir config;
    QTemporaryDir runtime;
    QProcessEnvironment env = programEnvironment(config.path(), runtime.path());
    env.insert(QStringLiteral("QW_PRINT_PHASE"), QStringLiteral("1"));
    QProcess program;
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(QW_APP_BINARY), { test::planSet(QStringLiteral("qed-6.pdf")) });
    ASSERT_TRUE(program.waitForStarted(10000));

    QByteArray phases;
    const bool reached = QTest::qWaitFor(
        [&] {
            phases += program.readAllStandardOutput();
            return phases.contains("phase region\n") || program.state() == QProcess::NotRunning;
        },
        120000);
    program.terminate();
    if (!program.waitForFinished(10000))
        program.kill();
    ASSERT_TRUE(reached);
    EXPECT_TRUE(phases.startsWith("phase opening\n")) << phases.constData();
    EXPECT_TRUE(phases.contains("phase region\n"))
        << phases.constData() << program.readAllStandardError().constData();
}

}  // namespace
}  // namespace qw
