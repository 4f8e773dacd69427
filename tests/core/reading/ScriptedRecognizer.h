// A stand-in recognizer for the recognition-run tests: each whole-image recognition gets the
// next scripted list of lines (boxes normalised, bottom-left), one script for plain passes and
// one for passes with custom words. Upside-down passes and rereads find nothing (or, with
// upsideDownFails, upside-down passes fail).
#pragma once

#include "tests/recognition/FakeRecognizer.h"

#include <QSize>

#include <mutex>
#include <vector>

namespace qwtest {

struct ScriptedRecognizer {
    std::vector<std::vector<FakeLine>> plain;  // per plain pass, in call order
    std::vector<std::vector<FakeLine>> vocabulary;  // per pass with custom words
    // A region read remembers whole-image reads, and a quarter-turned picture read upside down
    // is the other quarter turn: its "nothing" would answer that turn's read. A failed read is
    // not remembered, so with this each quarter turn gets its own script.
    bool upsideDownFails = false;
    int plainCalls = 0;
    int vocabularyCalls = 0;
    std::vector<QSize> plainSizes;  // the upright image of each plain pass
    std::vector<qw::recognizer::RecognizeTextRequest> vocabularyRequests;

    qw::OCRReader::Perform perform()
    {
        return [this](const qw::recognizer::ImageRequestHandler& handler,
                   const std::vector<qw::recognizer::Request>& requests) {
            for (const auto& request : requests) {
                auto* const* r = std::get_if<qw::recognizer::RecognizeTextRequest*>(&request);
                if (r && !(*r)->regionOfInterest && handler.orientation() != 1 && upsideDownFails)
                    throw qw::recognizer::RecognizerError("upside down");
                if (!r || (*r)->regionOfInterest || handler.orientation() != 1)
                    continue;
                const bool words = !(*r)->customWords.isEmpty();
                int& calls = words ? vocabularyCalls : plainCalls;
                const auto& script = words ? vocabulary : plain;
                if (words)
                    vocabularyRequests.push_back(**r);
                else
                    plainSizes.push_back(handler.upright().size());
                const std::size_t k = std::size_t(calls++);
                if (k >= script.size())
                    continue;
                for (const FakeLine& l : script[k])
                    (*r)->results.push_back(observe(l, QRectF(0, 0, 1, 1)));
            }
        };
    }
};

// A line at (x, y, w, h) given top-left and normalised, as the recognizer's bottom-left box.
inline FakeLine lineAt(
    const QString& text, double x, double y, double w, double h, float confidence = 0.9f)
{
    return { text, QRectF(x, 1 - y - h, w, h), confidence };
}

}  // namespace qwtest
