// The second, independent PDF parser: the front door of the layer over qpdf.
#pragma once

#include "platform/qpdf/SecondContent.h"
#include "platform/qpdf/SecondDocument.h"
#include "platform/qpdf/SecondObject.h"
#include "platform/qpdf/SecondPage.h"
