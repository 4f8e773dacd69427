// The strict PDF object reader: the module's front door.
//
// PDFSource opens a file strictly (cross-reference sections, encryption through PDFSecurity, the
// agreement of tables and body) and reads its objects, object streams, stream data and page tree.
// Below it, PDFBytes holds a file's bytes; PDFCursor lexes and parses values (PDFObj, PDFDict);
// PDFFilters decodes stream data; PDFStrings decodes name, string and text-string tokens. Every
// failure is a PDFError. Values are immutable and may be shared between threads; a PDFSource and a
// cursor belong to one thread at a time.
#pragma once

#include "pdf/reader/PDFBytes.h"
#include "pdf/reader/PDFCursor.h"
#include "pdf/reader/PDFError.h"
#include "pdf/reader/PDFFilters.h"
#include "pdf/reader/PDFObj.h"
#include "pdf/reader/PDFSecurity.h"
#include "pdf/reader/PDFSource.h"
#include "pdf/reader/PDFStrings.h"
