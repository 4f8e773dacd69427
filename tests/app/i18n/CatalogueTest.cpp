// Catches a text added to the sources without its translation: lupdate reads a catalogue's
// sources into a scratch file, and each message it finds must be translated, finished and
// non-empty in the committed catalogue (English: the counted messages only).
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QSet>
#include <QStringList>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

namespace {

struct Message {
    bool numerus = false;
    QString type;  // the translation's type attribute: "", "unfinished", "vanished", "obsolete"
    QStringList texts;  // the translation, or one entry per counted form
};

// Messages by "context | source | disambiguation".
using Catalogue = QMap<QString, Message>;

// A message without a disambiguation keeps the trailing separator, so Close in Panel becomes
// "Panel | Close | ", while Set with the comment verb becomes "Panel | Set | verb". Two uses of
// one text therefore stay apart.
QString key(const QString& context, const QString& source, const QString& comment)
{
    return context + QStringLiteral(" | ") + source + QStringLiteral(" | ") + comment;
}

// Walks the XML once, collecting the fields of one message and storing them at its end tag. On
// failure `*error` is set and whatever was read so far is returned; on success `*error` stays as
// it was, so the caller starts with an empty one.
Catalogue readCatalogue(const QString& path, QString* error)
{
    Catalogue messages;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("can't open ") + path;
        return messages;
    }
    QXmlStreamReader xml(&file);
    QString context, source, comment;
    Message message;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const auto name = xml.name();
            if (name == u"context") {
                context.clear();
            } else if (name == u"name") {
                context = xml.readElementText();
            } else if (name == u"message") {
                // The disambiguation is optional in a message, so without this reset one message
                // would inherit the comment of the one before and get a wrong key.
                source.clear();
                comment.clear();
                message = Message();
                message.numerus = xml.attributes().value(QLatin1String("numerus")) == u"yes";
            } else if (name == u"source") {
                source = xml.readElementText();
            } else if (name == u"comment") {
                comment = xml.readElementText();
            } else if (name == u"translation") {
                message.type = xml.attributes().value(QLatin1String("type")).toString();
                // A counted message holds numerusform children here. readElementText() raises an
                // error on child elements by default, so the loop walks on into them and collects
                // each form below.
                if (!message.numerus)
                    message.texts << xml.readElementText();
            } else if (name == u"numerusform") {
                message.texts << xml.readElementText();
            }
        } else if (xml.isEndElement() && xml.name() == u"message") {
            messages.insert(key(context, source, comment), message);
        }
    }
    // Malformed XML ends the loop too, since atEnd() is also true after an error; this tells the
    // two endings apart.
    if (xml.hasError())
        *error = path + QStringLiteral(": ") + xml.errorString();
    return messages;
}

// The messages of `sources` (a file naming one source per line) that `tsPath` lacks or leaves
// untranslated; only the counted ones when `numerusOnly`. A failure to run lupdate is reported
// as one entry.
QStringList missingTranslations(const QString& sources, const QString& tsPath, bool numerusOnly)
{
    QTemporaryDir scratch;
    if (!scratch.isValid())
        return { QStringLiteral("no scratch folder") };
    const QString found = scratch.filePath(QStringLiteral("found.ts"));
    QProcess lupdate;
    lupdate.setProcessChannelMode(QProcess::MergedChannels);
    // lupdate writes to a new file in the scratch folder, which is deleted on return, so the
    // committed catalogue is only read and `found` holds just the texts the sources have now.
    lupdate.start(QStringLiteral(QW_LUPDATE),
        { QStringLiteral("@") + sources, QStringLiteral("-I"), QStringLiteral(QW_SOURCE_ROOT),
            QStringLiteral("-locations"), QStringLiteral("none"), QStringLiteral("-silent"),
            QStringLiteral("-ts"), found });
    // Waits at most 240000 ms, four minutes. waitForFinished() is also false when the program
    // could not start, so these failures all meet here; kill() matters only for a process still
    // running.
    if (!lupdate.waitForFinished(240000) || lupdate.exitStatus() != QProcess::NormalExit
        || lupdate.exitCode() != 0) {
        lupdate.kill();
        lupdate.waitForFinished();
        return { QStringLiteral("lupdate failed: ") + QString::fromLocal8Bit(lupdate.readAll()) };
    }
    QString error;
    const Catalogue expected = readCatalogue(found, &error);
    const Catalogue committed = readCatalogue(tsPath, &error);
    if (!error.isEmpty())
        return { error };
    if (expected.isEmpty())
        return { QStringLiteral("lupdate found no texts in ") + sources };

    QStringList missing;
    // Both sides use the same key, so a changed context, source or disambiguation looks like a
    // missing message. QMap iterates in key order, which fixes the order of the result.
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        if (numerusOnly && !it->numerus)
            continue;
        const auto entry = committed.constFind(it.key());
        // The end test comes first, as the iterator must not be read when the key is absent. A
        // differing numerus flag also counts as missing, since a counted text needs its own forms.
        bool done = entry != committed.cend() && entry->numerus == it->numerus
            && entry->type.isEmpty() && !entry->texts.isEmpty();
        if (done) {
            for (const QString& text : entry->texts)
                done = done && !text.trimmed().isEmpty();
        }
        if (!done)
            missing << it.key();
    }
    return missing;
}

struct Recorded {
    QString ts;
    QString sources;
    bool numerusOnly;
};

// Each line of the list has three fields, the catalogue, its sources and a mode, split at "|".
// Lines with another count, such as the empty piece after a final newline, are skipped. A list
// that can't be opened gives an empty result, which the size check in the first test turns into a
// failure.
std::vector<Recorded> recordedCatalogues()
{
    std::vector<Recorded> catalogues;
    QFile list(QStringLiteral(QW_CATALOGUES));
    if (!list.open(QIODevice::ReadOnly | QIODevice::Text))
        return catalogues;
    for (const QByteArray& raw : list.readAll().split('\n')) {
        const QStringList fields = QString::fromUtf8(raw).split(u'|');
        if (fields.size() == 3)
            catalogues.push_back({ fields[0], fields[1], fields[2] == u"numerus" });
    }
    return catalogues;
}

TEST(Catalogues, EveryTextTheSourcesHoldIsTranslated)
{
    const std::vector<Recorded> catalogues = recordedCatalogues();
    // The application's two, and the modules' own: other apps, update bar, window baseline.
    ASSERT_GE(catalogues.size(), 6u);
    for (const Recorded& c : catalogues) {
        const QStringList missing = missingTranslations(c.sources, c.ts, c.numerusOnly);
        EXPECT_TRUE(missing.isEmpty()) << qPrintable(QFileInfo(c.ts).fileName()) << " lacks:\n  "
                                       << qPrintable(missing.join(QStringLiteral("\n  ")));
    }
}

// Each context lives in one catalogue, so that one translator decides each text.
TEST(Catalogues, NoContextIsSplitAcrossCatalogues)
{
    QMap<QString, QString> owner;  // context -> catalogue of the first language seen
    for (const Recorded& c : recordedCatalogues()) {
        if (c.numerusOnly)
            continue;
        QString error;
        const Catalogue messages = readCatalogue(c.ts, &error);
        ASSERT_TRUE(error.isEmpty()) << qPrintable(error);
        QSet<QString> contexts;
        for (auto it = messages.cbegin(); it != messages.cend(); ++it)
            contexts.insert(it.key().section(QStringLiteral(" | "), 0, 0));
        // The folder stands for the catalogue, so files of different languages may share a context
        // as long as they lie in one folder.
        const QString folder = QFileInfo(c.ts).absolutePath();
        for (const QString& context : contexts) {
            // A context not seen before falls back to this folder and passes. Writing `first` back
            // keeps the original owner, so later files are compared with it even after a clash.
            const QString first = owner.value(context, folder);
            EXPECT_EQ(first, folder) << qPrintable(context) << " is in two catalogues";
            owner.insert(context, first);
        }
    }
}

// The check itself: a text without its translation, a count left unfinished and a changed
// disambiguation are caught; a finished text is not.
TEST(Catalogues, ACheckOfAFixtureFindsWhatIsMissing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto write = [&](const QString& name, const QByteArray& text) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    };
    write(QStringLiteral("Panel.cpp"), R"src(#include <QCoreApplication>
void texts(int n)
{
    QCoreApplication::translate("Panel", "Open");
    QCoreApplication::translate("Panel", "Close");
    QCoreApplication::translate("Panel", "%n file(s)", nullptr, n);
    QCoreApplication::translate("Panel", "Set", "verb");
}
)src");
    write(QStringLiteral("sources.txt"), dir.filePath(QStringLiteral("Panel.cpp")).toUtf8() + "\n");
    write(QStringLiteral("panel_es.ts"), R"ts(<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es">
<context>
    <name>Panel</name>
    <message>
        <source>Open</source>
        <translation>Abrir</translation>
    </message>
    <message numerus="yes">
        <source>%n file(s)</source>
        <translation type="unfinished">
            <numerusform>%n archivo</numerusform>
            <numerusform></numerusform>
        </translation>
    </message>
    <message>
        <source>Set</source>
        <comment>noun</comment>
        <translation>Conjunto</translation>
    </message>
</context>
</TS>
)ts");
    const QString sources = dir.filePath(QStringLiteral("sources.txt"));
    const QString ts = dir.filePath(QStringLiteral("panel_es.ts"));
    // Close has no entry; the count is unfinished and has an empty form; Set is there only as a
    // noun, so its key differs. Open passes. The order is that of the keys, where % sorts before
    // the letters.
    EXPECT_EQ(missingTranslations(sources, ts, false),
        (QStringList { QStringLiteral("Panel | %n file(s) | "), QStringLiteral("Panel | Close | "),
            QStringLiteral("Panel | Set | verb") }));
    // Close and Set aren't counted messages, so this mode passes over them.
    EXPECT_EQ(missingTranslations(sources, ts, true), QStringList { QStringLiteral("Panel | %n file(s) | ") });
}

}  // namespace
