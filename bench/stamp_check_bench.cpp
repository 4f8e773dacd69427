// The stamper's visibility check beside a plain render of the same pages. Every page of a set is
// stamped with a small label in its lower-right corner (the usual stamp), the file is written
// once, and then each iteration either runs the visibility check over all stamped pages
// (BM_VisibilityCheck) or draws every page of the written file whole at 72 dpi
// (BM_PlainRender). Sets: the two real plan sets, and a slide deck of full-page photographs
// (where drawing at a large scale costs most).
#include "bench/BenchMain.h"
#include "pdf/stamp/PageStamper.h"
#include "pdf/stamp/StampWriter.h"
#include "platform/poppler/PopplerDocument.h"
#include "tests/support/TestSupport.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using namespace qw;

namespace {

namespace fs = std::filesystem;

const char* const kSets[] = { "qed-6.pdf", "kegonsa-15-rot.pdf", "slides-12" };

qw::Bytes readAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return qw::Bytes(std::istreambuf_iterator<char>(in), {});
}

// Twelve 960 x 540 slides, each one photograph-like image of 1920 x 1080 pixels.
qw::Bytes slideDeck()
{
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    QPdfWriter writer(&out);
    writer.setPageSize(QPageSize(QSizeF(960, 540), QPageSize::Point));
    writer.setPageMargins({});
    writer.setResolution(72);
    QPainter painter(&writer);
    std::mt19937 random(7);
    for (int page = 0; page < 12; ++page) {
        if (page > 0)
            writer.newPage();
        QImage image(1920, 1080, QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                const int n = int(random() % 40);
                line[x] = qRgb((x / 8 + n + page * 20) % 256, (y / 5 + n) % 256, (x + y) / 12 % 256);
            }
        }
        painter.drawImage(QRectF(0, 0, 960, 540), image);
    }
    painter.end();
    const QByteArray data = out.data();
    return qw::Bytes(data.begin(), data.end());
}

// One overlay page per size: a bordered label of 150 x 40 points 20 points in from the
// lower-right corner.
std::string overlay(const std::vector<std::pair<double, double>>& sizes)
{
    std::vector<std::string> objects;
    objects.push_back("<</Type /Catalog /Pages 2 0 R>>");
    std::string kids;
    const int n = int(sizes.size());
    objects.push_back("");  // the page tree, once the kids are known
    objects.push_back("<</Type /Font /Subtype /Type1 /BaseFont /Helvetica>>");
    for (int i = 0; i < n; ++i) {
        const auto [w, h] = sizes[std::size_t(i)];
        const int pageNum = 4 + 2 * i;
        std::ostringstream draw;
        draw << "q 0.8 0 0 RG 2 w " << (w - 170) << " 20 150 40 re S BT /F 14 Tf 0.8 0 0 rg "
             << (w - 160) << " 34 Td (SHEET " << (i + 1) << ") Tj ET Q";
        const std::string content = draw.str();
        std::ostringstream page;
        page << "<</Type /Page /Parent 2 0 R /MediaBox [0 0 " << w << " " << h
             << "] /Resources <</Font <</F 3 0 R>>>> /Contents " << (pageNum + 1) << " 0 R>>";
        objects.push_back(page.str());
        objects.push_back("<</Length " + std::to_string(content.size()) + ">>\nstream\n" + content
            + "\nendstream");
        kids += std::to_string(pageNum) + " 0 R ";
    }
    objects[1] = "<</Type /Pages /Kids [" + kids + "] /Count " + std::to_string(n) + ">>";
    std::string pdf = "%PDF-1.7\n";
    std::vector<std::size_t> offsets;
    for (std::size_t k = 0; k < objects.size(); ++k) {
        offsets.push_back(pdf.size());
        pdf += std::to_string(k + 1) + " 0 obj\n" + objects[k] + "\nendobj\n";
    }
    const std::size_t xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const auto at : offsets) {
        char line[21];
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", at);
        pdf += line;
    }
    pdf += "trailer\n<</Size " + std::to_string(objects.size() + 1)
        + " /Root 1 0 R>>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

bool never()
{
    return false;
}

// One set stamped on every page and written once, without its checks.
struct Stamped {
    qwtest::TempDir dir;
    std::unique_ptr<qw::PageStamper> stamper;
    std::unique_ptr<qw::StampWriter> writer;
    fs::path path;

    explicit Stamped(std::int64_t index)
    {
        const qw::Bytes bytes = index == 2 ? slideDeck() : readAll(qwtest::planset(kSets[index]));
        stamper = std::make_unique<qw::PageStamper>(bytes, never);
        std::vector<std::pair<double, double>> sizes;
        std::vector<int> onto;
        for (std::size_t i = 0; i < stamper->pageRecords.size(); ++i) {
            const auto& g = *stamper->pageRecords[i];
            sizes.emplace_back(g.visibleSize.width, g.visibleSize.height);
            onto.push_back(int(i));
        }
        const std::string o = overlay(sizes);
        writer = std::make_unique<qw::StampWriter>(
            *stamper, qw::Bytes(o.begin(), o.end()), onto, std::int64_t(1) << 34);
        path = dir.path() / "stamped.pdf";
        writer->write(path);
    }
};

Stamped& stampedSet(std::int64_t index)
{
    static std::map<std::int64_t, std::unique_ptr<Stamped>> sets;
    auto& s = sets[index];
    if (!s)
        s = std::make_unique<Stamped>(index);
    return *s;
}

void BM_VisibilityCheck(benchmark::State& state)
{
    Stamped& s = stampedSet(state.range(0));
    for (auto _ : state) {
        auto renderings = s.stamper->openRenderings(s.path, *s.writer);
        s.stamper->checkStampsShown(s.writer->stamped, {}, renderings);
    }
    state.SetLabel(kSets[state.range(0)]);
    state.SetItemsProcessed(state.iterations() * std::int64_t(s.writer->stamped.size()));
}
BENCHMARK(BM_VisibilityCheck)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlainRender(benchmark::State& state)
{
    Stamped& s = stampedSet(state.range(0));
    for (auto _ : state) {
        const auto doc = qw::poppler::Document::open(QString::fromStdString(s.path.string()));
        for (int i = 0; i < doc->pageCount(); ++i) {
            const auto page = doc->page(i);
            const QSizeF size = page->displaySize();
            const QImage image = page->renderPixels(
                QRect(0, 0, int(std::ceil(size.width())), int(std::ceil(size.height()))), 1, {});
            benchmark::DoNotOptimize(image.constBits());
        }
    }
    state.SetLabel(kSets[state.range(0)]);
    state.SetItemsProcessed(state.iterations() * std::int64_t(s.writer->stamped.size()));
}
BENCHMARK(BM_PlainRender)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    return qwbench::runBenchmarks<QGuiApplication>(argc, argv);  // fonts for the slide deck
}
