// A stand-in for the recognizer: it "sees" lines placed in pixels of the upright image and
// answers requests from them, counting every recognition request.
#pragma once

#include "recognition/OCRReader.h"

#include <QRegularExpression>

#include <atomic>
#include <stdexcept>
#include <vector>

namespace qwtest {

struct FakeLine {
    QString text;
    QRectF box;  // pixels, bottom-left origin
    float confidence = 0.9f;
};

// An observation of `line` relative to a frame (pixels): words get equal shares of the box by
// their character positions.
inline qw::recognizer::RecognizedTextObservation observe(const FakeLine& line, const QRectF& frame)
{
    auto rel = [&](const QRectF& b) {
        return QRectF((b.x() - frame.x()) / frame.width(), (b.y() - frame.y()) / frame.height(),
            b.width() / frame.width(), b.height() / frame.height());
    };
    std::vector<qw::recognizer::RecognizedText::Span> spans;
    const double perChar = line.box.width() / std::max<qsizetype>(1, line.text.size());
    static const QRegularExpression run(QStringLiteral("\\S+"));
    auto it = run.globalMatch(line.text);
    while (it.hasNext()) {
        const auto m = it.next();
        const QRectF word(line.box.x() + perChar * m.capturedStart(), line.box.y(),
            perChar * m.capturedLength(), line.box.height());
        spans.push_back({ m.capturedStart(), m.capturedEnd(), rel(word), true });
    }
    return { rel(line.box), { qw::recognizer::RecognizedText(line.text, line.confidence, spans) } };
}

class FakeRecognizer {
public:
    double W = 1000, H = 400;
    std::vector<FakeLine> firstPass;  // read by the whole-image pass
    std::vector<FakeLine> inRegions;  // read by a region reread when their centre lies inside
    std::vector<FakeLine> upsideDown;  // read from the image turned half a turn (its pixels)
    std::vector<QRectF> detected;  // text areas, pixels
    int failAt = 0;  // the recognition request (1-based) that fails; 0 = none

    int recognitions = 0;
    std::vector<QRectF> regions;  // the regions reread, pixels

    QImage image() const
    {
        QImage img(int(W), int(H), QImage::Format_Grayscale8);
        img.fill(255);
        return img;
    }

    qw::OCRReader::Perform perform()
    {
        return [this](const qw::recognizer::ImageRequestHandler& handler,
                   const std::vector<qw::recognizer::Request>& requests) {
            for (const auto& request : requests) {
                if (auto* const* d
                    = std::get_if<qw::recognizer::DetectTextRectanglesRequest*>(&request)) {
                    for (const QRectF& r : detected)
                        (*d)->results.emplace_back(
                            r.x() / W, r.y() / H, r.width() / W, r.height() / H);
                    continue;
                }
                auto* rec = std::get<qw::recognizer::RecognizeTextRequest*>(request);
                if (++recognitions == failAt)
                    throw qw::recognizer::RecognizerError("fake failure");
                if (rec->regionOfInterest) {
                    const QRectF& n = *rec->regionOfInterest;
                    const QRectF px(n.x() * W, n.y() * H, n.width() * W, n.height() * H);
                    regions.push_back(px);
                    for (const FakeLine& l : inRegions) {
                        const QPointF c = l.box.center();
                        if (c.x() >= px.left() && c.x() < px.right() && c.y() >= px.top()
                            && c.y() < px.bottom())
                            rec->results.push_back(observe(l, px));
                    }
                } else {
                    const auto& seen = handler.orientation() == 3 ? upsideDown : firstPass;
                    for (const FakeLine& l : seen)
                        rec->results.push_back(observe(l, QRectF(0, 0, W, H)));
                }
            }
        };
    }
};

inline qw::OCRSettings pageSettings(int candidates = 1)
{
    return qw::OCRSettings(qw::OCRSettings::Level::accurate, QStringList { "en-US", "es-ES" },
        false, false, 0.0f, std::nullopt, {}, candidates);
}

}  // namespace qwtest
