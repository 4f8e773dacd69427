// Tesseract's side of recognition, run in the recognition worker only: the requests of one batch
// on an image, with engines from the worker's pool (EnginePool.h). What a request gives is
// described in platform/tesseract/Recognizer.h.
//
// A batch's detection and its first recognition, when that reads the whole image, share one
// engine: the recognition reuses the layout the detection found.
#pragma once

#include "platform/tesseract/Recognizer.h"

#include <QString>

#include <vector>

namespace qw::recognizer::engine {

// Runs the requests on the handler's image with the language data in `folder` (empty: none),
// filling their results. Throws RecognizerError.
void run(const QString& folder, const ImageRequestHandler& handler,
    const std::vector<Request>& requests);

}  // namespace qw::recognizer::engine
