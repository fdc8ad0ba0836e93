#pragma once

#include <cstddef>
#include <cstdint>

#include "filetext/file_text.h"

namespace filetext {

class TTextLookup;

/// Goes on with Lookup, which has had File's bytes up to where File stands, by
/// reading the rest of a large regular file in parts of Options.PartSize bytes at
/// their offsets on up to Options.Threads threads, each part counted by the kernels
/// and the counts taken in file order; a part that must be decoded byte by byte is
/// read again on the calling thread, into Block (BlockSize bytes). No part is read
/// beyond the bytes that may still be needed. Returns true once Lookup has had every
/// byte it needs (the answer certain, or the end of the file fed); false, with
/// nothing read, when the rest is to be read in order: File is no regular file,
/// fewer than Options.PartsPerThread parts (and two) may still be needed, or no
/// reader or thread could be had. A thread is started for each PartsPerThread parts
/// that may be needed, up to Options.Threads. A read that gives no bytes before a
/// part's end ends the file there. Throws as LookupFileText, and what a thread has
/// thrown; every thread has ended when it returns or throws.
bool LookupInParts(TTextLookup& Lookup, platform::TFile& File, const TLookupOptions& Options, std::uint8_t* Block,
                   std::size_t BlockSize);

}  // namespace filetext
