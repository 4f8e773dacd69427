// Test-support program: reads a plan set with the set reader and prints one JSON line per sheet
// (page, number, title, confidence, source, flags). Not installed; the tests and the reading
// benchmark run it.
//
//   qw_read_set SET.pdf [--box X,Y,W,H] [--memory MEMORY.json] [--suggest SAMPLES]
//               [--ocr raw|vocabulary|cleanup] [--workers N] [--lines yes]
//
// With --lines, each sheet's line is preceded by one line per page listing every text-layer line
// of the page and the lines read in and near the box, so that two builds' reads can be diffed.
//
// The box is a normalised rectangle of the first page. Without one, the box remembered for the
// set's file name in MEMORY.json is used, else the box suggested over SAMPLES pages (as the
// application does for a set it has no box for), else the default lower-right box. Recognition
// is off unless --ocr names its mode.
#include "core/reading/BoxSuggestion.h"
#include "core/reading/PageReader.h"
#include "core/reading/RegionMemory.h"
#include "core/reading/SetReader.h"
#include "platform/poppler/PopplerDocument.h"
#include "platform/text/OrderedJson.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cstdio>
#include <optional>

using namespace qw;

namespace {

int usage()
{
    std::fputs("usage: qw_read_set SET.pdf [--box X,Y,W,H] [--memory MEMORY.json] "
               "[--suggest SAMPLES] [--ocr raw|vocabulary|cleanup] [--workers N] [--lines yes]\n",
        stderr);
    return 2;
}

std::optional<NormRect> parseBox(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 4)
        return std::nullopt;
    double v[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        v[i] = parts[i].toDouble(&ok);
        if (!ok)
            return std::nullopt;
    }
    return NormRect(v[0], v[1], v[2], v[3]);
}

void writeRect(OrderedJsonWriter& w, const QRectF& r)
{
    w.beginArray();
    for (double v : { r.x(), r.y(), r.width(), r.height() })
        w.value(v);
    w.endArray();
}

void writeLines(OrderedJsonWriter& w, const QList<TextLine>& lines)
{
    w.beginArray();
    for (const TextLine& l : lines) {
        w.beginArray();
        w.value(l.text);
        writeRect(w, l.rect);
        w.value(l.size);
        w.value(toString(l.direction));
        w.value(l.confidence);
        w.endArray();
    }
    w.endArray();
}

// Every page's whole-page lines and its box's read, one JSON line per page.
void printLines(const QString& path, const std::vector<RegionText>& texts)
{
    const auto doc = qw::poppler::Document::open(path);
    for (int p = 0; p < doc->pageCount(); ++p) {
        OrderedJsonWriter w;
        w.beginObject();
        w.key(u"page");
        w.value(p);
        w.key(u"pageLines");
        w.beginArray();
        if (const auto page = doc->page(p)) {
            for (const PageLine& l : PageReader::pageLines(*page)) {
                w.beginArray();
                w.value(l.text);
                writeRect(w, QRectF(l.rect.x, l.rect.y, l.rect.width, l.rect.height));
                w.value(l.size);
                w.endArray();
            }
        }
        w.endArray();
        for (const RegionText& t : texts) {
            if (t.page != p)
                continue;
            w.key(u"source");
            w.value(toString(t.source));
            w.key(u"lines");
            writeLines(w, t.lines);
            w.key(u"near");
            writeLines(w, t.near);
            w.key(u"recognized");
            w.value(int(t.recognized.size()));
        }
        w.endObject();
        std::printf("%s\n", w.take().constData());
    }
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return usage();
    const QString path = args[0];
    std::optional<NormRect> box;
    QString memoryPath;
    int suggestSamples = 0;
    SetReader::Options options(false, OCRMode::raw);
    bool dumpLines = false;
    for (int i = 1; i < args.size(); i += 2) {
        if (i + 1 >= args.size())
            return usage();
        const QString& value = args[i + 1];
        if (args[i] == QLatin1String("--box")) {
            box = parseBox(value);
            if (!box)
                return usage();
        } else if (args[i] == QLatin1String("--memory")) {
            memoryPath = value;
        } else if (args[i] == QLatin1String("--suggest")) {
            suggestSamples = value.toInt();
            if (suggestSamples <= 0)
                return usage();
        } else if (args[i] == QLatin1String("--ocr")) {
            options.ocr = true;
            if (value == QLatin1String("raw"))
                options.ocrMode = OCRMode::raw;
            else if (value == QLatin1String("vocabulary"))
                options.ocrMode = OCRMode::vocabulary;
            else if (value == QLatin1String("cleanup"))
                options.ocrMode = OCRMode::cleanup;
            else
                return usage();
        } else if (args[i] == QLatin1String("--workers")) {
            options.workers = value.toInt();
        } else if (args[i] == QLatin1String("--lines")) {
            dumpLines = value == QLatin1String("yes");
        } else {
            return usage();
        }
    }

    try {
        const SetReader::PageSizes sizes = SetReader::pageSizes(path);
        const QSizeF reference = sizes.sizes.empty() ? QSizeF(2592, 1728) : sizes.sizes.front();
        std::optional<TitleBlockRegion> region;
        if (box) {
            region = TitleBlockRegion(*box, reference.width(), reference.height());
        } else if (!memoryPath.isEmpty()) {
            QFile file(memoryPath);
            if (file.open(QIODevice::ReadOnly))
                if (const auto memory = RegionMemory::fromJson(file.readAll()))
                    region = memory->region(QFileInfo(path).fileName());
        }
        if (!region && suggestSamples > 0)
            if (const auto suggested = SetReader::suggestRegion(path, suggestSamples, options.ocr))
                region = suggested->first;
        if (!region)
            region = TitleBlockRegion(
                NormRect(0.75, 0.75, 0.23, 0.23), reference.width(), reference.height());

        if (dumpLines)
            printLines(path, SetReader::readTexts(path, *region, std::nullopt, options, {}, {}));
        const auto records = SetReader::readSet(path, *region, options, {}, {});
        for (const SheetRecord& r : records) {
            OrderedJsonWriter w;
            w.beginObject();
            w.key(u"page");
            w.value(r.page);
            w.key(u"number");
            w.value(r.number);
            w.key(u"title");
            w.value(r.title);
            w.key(u"confidence");
            w.value(r.confidence);
            w.key(u"source");
            w.value(toString(r.source));
            w.key(u"flags");
            QStringList flags;
            for (SheetFlag f : r.flags)
                flags << toString(f);
            w.value(flags);
            w.endObject();
            std::printf("%s\n", w.take().constData());
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "qw_read_set: %s\n", e.what());
        return 1;
    }
    return 0;
}
