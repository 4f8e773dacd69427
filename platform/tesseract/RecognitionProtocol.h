// What the application and its recognition worker (worker/RecognizerMain.cpp) say to each other,
// in the frames of platform/worker/Framing.h. Every request gets exactly one reply. Private to
// the layer.
//
// recognize: the data folder (empty when there is none), the image's pixels per inch and key,
// the upright image itself (raw gray pixels) unless the worker holds the image of that key from
// the batch before, then each request of the batch with its settings; the reply says ok with
// every request's results in the batch's order, or failed with why. A page's rereads ask about
// one image many times: it crosses once.
// loadable: a data folder, the languages (engine codes joined by '+') and whether an engine made
// for the question is kept; the reply says whether one initialises.
#pragma once

#include "platform/tesseract/Recognizer.h"

#include <QByteArray>
#include <QDataStream>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace qw::recognizer::protocol {

enum class Op : quint8 { recognize, loadable };

// The engine's codes for language tags (absent or empty: English); throws RecognizerError for a
// language it doesn't know.
QStringList languageCodes(const std::optional<QStringList>& tags);
enum class Status : quint8 { ok, failed };

// A batch as the worker rebuilds it: the requests it owns, in the batch's order (an empty entry
// stands for an empty pointer).
struct Batch {
    QString folder;
    QImage upright;  // null when the message refers to the image kept from before
    int ppi = kDefaultPpi;
    quint64 key = 0;
    std::vector<RecognizeTextRequest> recognitions;
    std::vector<DetectTextRectanglesRequest> detections;
    std::vector<Request> requests;
};

// The key of the handler's image: equal for handlers over the same pixels.
quint64 imageKey(const ImageRequestHandler& handler);

// `withImage`: the pixels go too (else the worker holds them from the batch before).
QByteArray recognizeMessage(const QString& folder, const ImageRequestHandler& handler,
    bool withImage, const std::vector<Request>& requests);
// The batch of a recognize message after its Op; nothing when the message is damaged, or when
// the image can't be allocated (then `outOfMemory` is set).
std::optional<Batch> readBatch(QDataStream& in, bool& outOfMemory);

// The results of every request, in order.
void writeResults(QDataStream& out, const std::vector<Request>& requests);
// Fills the requests' results from a reply's results; false when the reply is damaged.
bool readResults(QDataStream& in, const std::vector<Request>& requests);

}  // namespace qw::recognizer::protocol
