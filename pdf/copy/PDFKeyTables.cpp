/*
 * Holds fixed sets of PDF names and sorts dictionaries by them. Each table is parsed from a spaced
 * string the first time it is asked for and then handed out by const reference, so callers share
 * one copy that they can't change. Tables for kinds that may be streams also take in the general
 * stream entries. On top of the tables, knownKeys finds the set that fits a dictionary, and
 * isStructural tells from its type or its shape whether it is part of the document's structure
 * rather than page content.
 */
#include "pdf/copy/PDFKeyTables.h"

namespace qw::pdfkeys {

namespace {

// Takes a by value, so a caller's shared table stays as it is and a temporary can be moved in.
// Names in both sets are kept once.
KeySet unite(KeySet a, const KeySet& b)
{
    a.insert(b.begin(), b.end());
    return a;
}

KeySet withStream(std::string_view text)
{
    return unite(keySet(text), streamKeys());
}

// Tests presence only; the entry's value may be of any type.
bool has(const PDFDict& d, std::string_view key)
{
    return d.find(key) != nullptr;
}

// The decoded name of an entry's value when it is a name token as written.
std::optional<std::string> nameOf(const PDFDict& d, std::string_view key)
{
    const PDFObj* v = d.find(key);
    return v ? v->name() : std::nullopt;
}

// False when the entry is missing or its value is not a name, as nameOf gives nothing for both.
bool nameIn(const PDFDict& d, std::string_view key, const KeySet& set)
{
    auto n = nameOf(d, key);
    return n && set.contains(*n);
}

}  // namespace

// Splits at runs of spaces and newlines; a tab would become part of a name. For "Length Filter",
// i=0 and j=6 give Length, then i moves to 7 and j to 13 for Filter. Case counts, so CA and ca are
// two names. A repeated name is stored once, and empty text gives an empty set.
KeySet keySet(std::string_view text)
{
    KeySet out;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\n'))
            ++i;
        std::size_t j = i;
        while (j < text.size() && text[j] != ' ' && text[j] != '\n')
            ++j;
        if (j > i)
            out.emplace(text.substr(i, j - i));
        i = j;
    }
    return out;
}

const KeySet& streamKeys()
{
    // A function-local static is built once even when several threads ask first, and is only read
    // afterwards.
    static const KeySet s = keySet("Length Filter DecodeParms DL");
    return s;
}

const KeySet& formKeys()
{
    static const KeySet s = withStream("Type Subtype Name FormType BBox Matrix Resources Group OC");
    return s;
}

const KeySet& imageKeys()
{
    // The string pieces are joined before they are split, so each needs its trailing space:
    // without it BitsPerComponent and Intent would become one name.
    static const KeySet s = withStream("Type Subtype Name Width Height ColorSpace BitsPerComponent "
                                       "Intent ImageMask Mask Decode Interpolate Alternates SMask "
                                       "SMaskInData OC Matte");
    return s;
}

const KeySet& patternKeys()
{
    static const KeySet s = withStream("Type PatternType PaintType TilingType BBox XStep YStep "
                                       "Resources Matrix Shading ExtGState");
    return s;
}

const KeySet& shadingKeys()
{
    static const KeySet s = withStream("ShadingType ColorSpace Background BBox AntiAlias Coords "
                                       "Domain Matrix Function Extend BitsPerCoordinate "
                                       "BitsPerComponent BitsPerFlag Decode VerticesPerRow");
    return s;
}

const KeySet& patternOrShadingKeys()
{
    // Starts from a copy, so patternKeys itself does not grow. Names in both tables, such as BBox
    // and Matrix, merge.
    static const KeySet s = [] {
        KeySet k = patternKeys();
        k.insert(shadingKeys().begin(), shadingKeys().end());
        return k;
    }();
    return s;
}

const KeySet& functionKeys()
{
    // One table covers several function types: Size and BitsPerSample belong to sampled functions,
    // C0, C1 and N to exponential ones, Functions and Bounds to stitching ones.
    static const KeySet s = withStream("FunctionType Domain Range Size BitsPerSample Order Encode "
                                       "Decode C0 C1 N Functions Bounds");
    return s;
}

const KeySet& otherStreamKeys()
{
    // Mixes the entries of embedded font programs (Length1 to Length3), ICC profiles (N,
    // Alternate, Range) and CMaps (CMapName, UseCMap), which are all streams.
    static const KeySet s = withStream("Type Subtype Length1 Length2 Length3 N Alternate Range "
                                       "CMapName CIDSystemInfo WMode UseCMap Domain Decode "
                                       "ColorSpace");
    return s;
}

const KeySet& fontKeys()
{
    // Built without the stream entries, since a font is a plain dictionary; its font program hangs
    // off the descriptor. CharProcs, FontMatrix and Resources are there for Type 3 fonts.
    static const KeySet s = keySet("Type Subtype Name BaseFont FirstChar LastChar Widths "
                                   "FontDescriptor Encoding ToUnicode DescendantFonts "
                                   "CIDSystemInfo DW W DW2 W2 CIDToGIDMap FontBBox FontMatrix "
                                   "CharProcs Resources");
    return s;
}

const KeySet& fontDescriptorKeys()
{
    static const KeySet s = keySet("Type FontName FontFamily FontStretch FontWeight Flags FontBBox "
                                   "ItalicAngle Ascent Descent Leading CapHeight XHeight StemV "
                                   "StemH AvgWidth MaxWidth MissingWidth FontFile FontFile2 "
                                   "FontFile3 CharSet Style Lang FD CIDSet");
    return s;
}

const KeySet& extGStateKeys()
{
    // Pairs that differ only in case, OP and op or CA and ca, are separate entries for stroking
    // and other painting, so names must not be case-folded.
    static const KeySet s = keySet("Type LW LC LJ ML D RI OP op OPM Font BG BG2 UCR UCR2 TR TR2 HT "
                                   "FL SM SA BM SMask CA ca AIS TK UseBlackPtComp HTO");
    return s;
}

const KeySet& layerKeys()
{
    static const KeySet s = keySet("Type Name Intent Usage");
    return s;
}

const KeySet& layerRuleKeys()
{
    // The entries of an optional-content membership dictionary: the groups, the visibility policy
    // P and the visibility expression VE.
    static const KeySet s = keySet("Type OCGs P VE");
    return s;
}

// The pieces end in newlines instead of spaces, which keySet also splits at. No name from
// neverCopiedKeys stands in this list; keep the two apart when adding one.
const KeySet& anyKindKeys()
{
    // RI, BM and CA stand twice: they belong to more than one of the kinds listed here.
    static const KeySet s = keySet(
        "Type Subtype Name BaseFont FirstChar LastChar Widths FontDescriptor Encoding ToUnicode\n"
        "DescendantFonts CIDSystemInfo DW W DW2 W2 CIDToGIDMap FontBBox FontMatrix CharProcs\n"
        "Resources FontName FontFamily FontStretch FontWeight Flags ItalicAngle Ascent Descent\n"
        "Leading CapHeight XHeight StemV StemH AvgWidth MaxWidth MissingWidth FontFile FontFile2\n"
        "FontFile3 CharSet Style Lang FD CIDSet Length Length1 Length2 Length3 BaseEncoding\n"
        "Differences CMapName WMode UseCMap Registry Ordering Supplement Filter DecodeParms DL\n"
        "Predictor Colors BitsPerComponent Columns EarlyChange K EndOfLine EncodedByteAlign Rows\n"
        "EndOfBlock BlackIs1 DamagedRowsBeforeError JBIG2Globals ColorTransform Width Height\n"
        "ColorSpace Intent ImageMask Mask Decode Interpolate Alternates SMask SMaskInData OC\n"
        "Matte Image DefaultForPrinting FormType BBox Matrix Group S CS I PatternType PaintType\n"
        "TilingType XStep YStep Shading ExtGState ShadingType Background AntiAlias Coords Domain\n"
        "Function Extend BitsPerCoordinate BitsPerFlag VerticesPerRow FunctionType Range Size\n"
        "BitsPerSample Order Encode C0 C1 N Functions Bounds LW LC LJ ML D RI OP op OPM Font BG\n"
        "BG2 UCR UCR2 TR TR2 HT FL SM SA BM CA ca AIS TK UseBlackPtComp HTO G BC HalftoneType\n"
        "HalftoneName Frequency Angle SpotFunction AccurateScreens TransferFunction Width2\n"
        "Height2 Xsquare Ysquare Default WhitePoint BlackPoint Gamma Alternate Colorants Process\n"
        "Components MixingHints Solidities PrintingOrder DotGain Usage OCGs P VE Measure PtData\n"
        "X Y A U C F O RT RD PS SS LBL CYX GCS DCS PDU GPTS LPTS EPSG WKT XPTS Names T R FS\n"
        "XObject Pattern Properties ProcSet CreatorInfo Creator Language Export Zoom Print View\n"
        "User PageElement ViewState PrintState ExportState min max AP MK BS Border BE SW FB IF H\n"
        "RC AC IX TP OutputCondition OutputConditionIdentifier RegistryName Info\n"
        "DestOutputProfile DestOutputProfileRef MaskedImage Cap RH RV LLE RI BM CA");
    return s;
}

const KeySet& neverCopiedKeys()
{
    static const KeySet s = keySet(
        "Metadata PieceInfo StructParent StructParents AF OPI AA Ref Pg Parent LastModified");
    return s;
}

const KeySet& mapKeys()
{
    // The values of these entries are dictionaries whose own keys are glyph or colorant names
    // picked by the file, so no fixed table can list those keys.
    static const KeySet s = keySet("CharProcs Colorants Solidities DotGain");
    return s;
}

const KeySet& pageKeys()
{
    // Parent, Metadata, StructParents and the like are absent here and stand in neverCopiedKeys
    // instead.
    static const KeySet s = keySet("Type MediaBox CropBox BleedBox TrimBox ArtBox Rotate UserUnit "
                                   "Group VP Tabs BoxColorInfo OutputIntents Contents Resources "
                                   "Annots");
    return s;
}

const KeySet& annotationKeys()
{
    static const KeySet s = [] {
        KeySet k = keySet(
            "Type Subtype Rect Contents NM M F AP AS Border C CA ca BM Lang OC BS BE IC L LE LL "
            "LLE Cap IT LLO CP Measure CO Vertices InkList QuadPoints CL RD DA Q DS RC Name T "
            "Subj CreationDate Sy Path Open State StateModel H MK RO OverlayText Repeat FT Ff TU "
            "TM MaxLen Opt TI I Rotate Cap ExData");
        // ExData is also in annotationDropKeys; erasing it here keeps the two tables from
        // overlapping.
        k.erase("ExData");  // extension data is never known: it is always left out
        return k;
    }();
    return s;
}

const KeySet& annotationDropKeys()
{
    static const KeySet s = [] {
        // A copy, so the erase below leaves neverCopiedKeys whole. Parent then stands in neither
        // annotation table.
        KeySet k = neverCopiedKeys();
        k.erase("Parent");  // the annotation writer decides /Parent itself
        return unite(std::move(k),
            keySet("PA Sound Movie 3DD 3DV 3DA 3DI 3DB RichMediaContent "
                   "RichMediaSettings ExData TrapStyles AnnotStates FontFauxing Version "
                   "DR Kids Lock SV URI PreviousVersion Rendition DOS Mac Unix"));
    }();
    return s;
}

const KeySet& fieldKeys()
{
    // Has the field's values V, DV and RV, which annotationKeys lacks.
    static const KeySet s = keySet("FT T TU TM Ff V DV DA Q DS RV MaxLen Opt TI I Type");
    return s;
}

const KeySet& usageKeys()
{
    // CreatorInfo and User, also usage entries in PDF, are not in this table although anyKindKeys
    // has both.
    static const KeySet s = keySet("Language Export Zoom Print View PageElement");
    return s;
}

const KeySet& viewerKeys()
{
    // Covers printing, page boxes and reading direction; window settings such as HideToolbar or
    // FitWindow are not in it.
    static const KeySet s = keySet("PrintScaling Duplex PickTrayByPDFSize ViewArea ViewClip "
                                   "PrintArea PrintClip Direction");
    return s;
}

const KeySet& catalogKeys()
{
    // OpenAction, AA, Metadata and StructTreeRoot are not in this table.
    static const KeySet s = keySet("Type Pages Version Extensions OCProperties OutputIntents Lang "
                                   "ViewerPreferences PageLabels AcroForm Names Dests Outlines");
    return s;
}

const KeySet& annotationSubtypes()
{
    // These are values of Subtype, not keys; isStructural asks for a Rect beside them.
    static const KeySet s = keySet(
        "Text Link FreeText Line Square Circle Polygon PolyLine Highlight Underline Squiggly "
        "StrikeOut Stamp Caret Ink Popup FileAttachment Sound Movie Widget Screen PrinterMark "
        "TrapNet Watermark 3D Redact Projection RichMedia");
    return s;
}

const KeySet& structuralTypes()
{
    static const KeySet s = keySet(
        "Page Pages Template Catalog Annot StructElem StructTreeRoot MCR OBJR Bead Thread DPart "
        "DPartRoot Outlines EmbeddedFile Filespec F Sig SigRef DocTimeStamp Metadata Action "
        "Collection CollectionItem Navigator Namespace");
    return s;
}

// The choice itself is made in knownKeysBy, which sees the dictionary only through isStream and
// these two lookups.
const KeySet* knownKeys(bool isStream, const PDFDict& dict)
{
    return knownKeysBy(
        isStream, [&](std::string_view key) { return has(dict, key); },
        [&](std::string_view key) { return nameOf(dict, key); });
}

// The declared Type is tried first; the later tests go by the entries present, because Type may be
// missing or wrong. The first match decides, and a dictionary that matches none is not structural.
bool isStructural(const PDFDict& d)
{
    if (nameIn(d, "Type", structuralTypes()))
        return true;
    // Contents alone proves nothing, as annotations use it for their text. Parent with Resources
    // catches a page that inherits its MediaBox.
    if (has(d, "Contents") && (has(d, "MediaBox") || (has(d, "Parent") && has(d, "Resources"))))
        return true;  // a page
    if (nameIn(d, "Subtype", annotationSubtypes()) && has(d, "Rect"))
        return true;  // an annotation
    // S and P also occur together in page labels, where P is a text prefix, so only a P that is a
    // reference marks a structure element.
    const PDFObj* p = d.find("P");
    if (nameOf(d, "S") && p && p->isRef())
        return true;  // a structure element
    // FT alone is not enough; a name or children must stand beside it.
    if (has(d, "FT") && (has(d, "T") || has(d, "Kids")))
        return true;  // a form field
    if (has(d, "Title") && has(d, "Parent"))
        return true;  // an outline item
    // Other kinds of action are not caught by S; they count only through a Type of Action or
    // another test here.
    auto s = nameOf(d, "S");
    if (s && *s == "JavaScript")
        return true;
    // Any one of these is enough: script text, embedded files or document parts.
    if (has(d, "JS") || has(d, "EF") || has(d, "DParts") || has(d, "DPM"))
        return true;
    return has(d, "ByteRange") && has(d, "Contents");  // a signature value
}

}  // namespace qw::pdfkeys
