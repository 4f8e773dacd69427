// The strict PDF object reader: the module's front door.
//
// PDFBytes holds a file's bytes; PDFCursor lexes and parses values (PDFObj, PDFDict) from them;
// PDFFilters decodes stream data; PDFStrings decodes name, string and text-string tokens. Every
// failure is a PDFError. Values are immutable and may be shared between threads; a cursor belongs
// to one caller at a time.
#pragma once

#include "pdf/reader/PDFBytes.h"
#include "pdf/reader/PDFCursor.h"
#include "pdf/reader/PDFError.h"
#include "pdf/reader/PDFFilters.h"
#include "pdf/reader/PDFObj.h"
#include "pdf/reader/PDFStrings.h"
