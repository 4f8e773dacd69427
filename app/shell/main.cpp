// Quirewell's entry point: one instance per user, the language, then the application.
#include "app/model/AppModel.h"
#include "app/shell/AppDelegate.h"
#include "app/shell/AppLanguage.h"
#include "app/shell/QuirewellApp.h"
#include "platform/desktop/SingleInstance.h"
#include "platform/qpdf/CopyFolder.h"

#include <QApplication>
#include <QFileInfo>
#include <QIcon>
#include <QLocale>
#include <QMainWindow>
#include <QMetaEnum>
#include <QTextStream>
#include <QUrl>

#include <clocale>
#include <cstdio>

int main(int argc, char** argv)
{
    // Comes before setlocale because on Unix the QApplication constructor adopts the environment's
    // locale and would overwrite an LC_NUMERIC set earlier.
    QApplication app(argc, argv);
    // PDF numbers are read in the C locale; a Spanish locale would use a decimal comma.
    std::setlocale(LC_NUMERIC, "C");
    // Default QSettings objects and QStandardPaths' application folders derive from these names,
    // so set them before anything asks for either.
    QCoreApplication::setOrganizationName(QStringLiteral("Quirewell"));
    QCoreApplication::setApplicationName(QStringLiteral("Quirewell"));
    QCoreApplication::setApplicationVersion(QStringLiteral(QW_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral("quirewell"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/shell/quirewell.svg")));

    QStringList paths = QCoreApplication::arguments().mid(1);
    if (qw::SingleInstance::handOver(paths))
        return 0;
    qw::SingleInstance instance;
    // Failing to listen only warns: this start carries on and still opens its own files.
    if (!instance.listen())
        qWarning("Quirewell: another start can't hand its files to this one");
    qw::SecondWorker::removeLeftCopies();

    qw::AppLanguage::install(app, qw::AppLanguage::resolve(QLocale::system().uiLanguages()));

    qw::QuirewellApp quirewell(true);
    // With quirewell as context, the connection ends when it is destroyed, which happens before
    // instance goes, so the captured reference can't dangle.
    QObject::connect(&instance, &qw::SingleInstance::pathsReceived, &quirewell,
        [&quirewell](const QStringList& received) {
            QList<QUrl> urls;
            for (const QString& path : received)
                urls << QUrl::fromLocalFile(path);
            if (QMainWindow* window = quirewell.window()) {
                window->raise();
                window->activateWindow();
            }
            // A start without files only brings the window forward.
            if (!urls.isEmpty())
                quirewell.delegate()->openUrls(urls);
        });

    // The end-to-end test watches the phases on standard output.
    if (qEnvironmentVariableIsSet("QW_PRINT_PHASE")) {
        qw::AppModel* model = quirewell.model();
        QObject::connect(model, &qw::AppModel::phaseChanged, model, [model] {
            const QMetaEnum phases = QMetaEnum::fromType<qw::AppModel::Phase>();
            std::printf("phase %s\n", phases.valueToKey(static_cast<int>(model->phase())));
            // Standard output to a pipe is block-buffered, so without the flush a waiting reader
            // would see phases late.
            std::fflush(stdout);
        });
    }

    quirewell.launch();
    if (!paths.isEmpty()) {
        QList<QUrl> urls;
        // Relative arguments are resolved against this process's working directory: "a.pdf"
        // started in /plans becomes /plans/a.pdf.
        for (const QString& path : paths)
            urls << QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
        quirewell.delegate()->openUrls(urls);
    }
    return app.exec();
}
