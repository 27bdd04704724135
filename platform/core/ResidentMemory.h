#pragma once
// Memory the process keeps resident but does not need once a frame is drawn, given back
// while the app is idle.
//  - Font files: the CJK collections are 16-19 MiB each and a glyph's outline sits anywhere
//    in them. Each page the font engine reads brings a whole block of the file around it
//    into the process, so a few hundred distinct glyphs count as 10 MiB and more of font
//    file. Once the glyphs are rasterised they live in the toolkit's glyph cache; the file's
//    pages stay in the system's page cache and come back on the next new glyph.
//  - The heap: pages the allocator holds free after start-up and long answers.
#include <cstddef>
#include <string>

namespace platform {

struct ReleasedMemory {
  size_t fontMappings = 0;  // font file mappings whose pages were dropped
  size_t fontBytes = 0;     // their size (not all of it was resident)
};

// Drops the resident pages of every read-only mapping of a font file (.ttf, .ttc, .otf,
// .otc) in this process. Read-only file pages are never written, so their content is read
// again from the file on the next access: nothing the font engine holds changes.
ReleasedMemory ReleaseFontFilePages(const std::string& mapsPath = "/proc/self/maps");

// Font file mappings, then the allocator's free pages.
ReleasedMemory ReleaseIdleMemory();

}  // namespace platform
