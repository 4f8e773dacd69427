// Text recognition: settings, lines and results, the multi-round reader, the upside-down gate
// and the process-wide limit on recognitions running at once.
#pragma once

#include "recognition/ModelCache.h"
#include "recognition/OCRLine.h"
#include "recognition/OCRReader.h"
#include "recognition/OCRSettings.h"
#include "recognition/RecognitionLimit.h"
