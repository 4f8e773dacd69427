// What the application and its notes worker (NotesWorkerMain.cpp, quirewell-notes) say to each
// other, in the frames of platform/worker/Framing.h: one request, the file's name, and one reply,
// the page notes our reader finds, as the numbers the file gives (the application turns them into
// areas of the displayed page). Every count in the reply is bounded here, so the reply is small.
//
// Reply: quint8 Status; when read: bool form refused, quint32 pages in the file, quint32 pages
// told (at most kMaxPages); per page told: quint8 Flags, media box and crop box (4 doubles
// each, as written), qint32 rotation (as written, mod 360), quint32 areas (at most
// kMaxAreasPerPage), and each area's rectangle (4 doubles, as written).
#pragma once

#include <QtGlobal>

#include <cstddef>

namespace qw::notes::protocol {

enum class Status : quint8 {
    read,
    unreadable,  // our reader refuses the file (damaged, locked)
    tooLarge,  // the file is past one of our reader's limits: a valid file may be
};

enum Flags : quint8 {
    hasMedia = 1,
    hasCrop = 2,
    hasWidget = 4,
    // The page has more annotations than it may: its notes are missing.
    tooManyAnnotations = 8,
    // The file's pages together have more areas than they may: this page's notes are missing.
    tooManyAreas = 16,
};

// Pages whose notes are told; the notes of the pages after them are missing.
inline constexpr std::size_t kMaxPages = 10'000;
// Entries of a page's /Annots looked at; a page with more has its notes missing.
inline constexpr std::size_t kMaxAnnotations = 20'000;
// Areas one page may tell, and all pages together.
inline constexpr std::size_t kMaxAreasPerPage = 2'000;
inline constexpr std::size_t kMaxAreas = 100'000;

// Bytes of a page's entry before its areas, and of one area.
inline constexpr std::size_t kPageBytes = 1 + 8 * 8 + 4 + 4;
inline constexpr std::size_t kAreaBytes = 4 * 8;
// The longest reply: every page and every area told.
inline constexpr std::size_t kLargestReply
    = 1 + 1 + 4 + 4 + kMaxPages * kPageBytes + kMaxAreas * kAreaBytes;

}  // namespace qw::notes::protocol
