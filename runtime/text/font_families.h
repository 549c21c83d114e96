// Embedded fonts: the family name read from a font file's name table, and
// fonts a game registers from its data (at once or queued under a display
// name until first asked for). Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace torvex {

/// The family name in a TrueType/OpenType font or collection (its first
/// font): Japanese, else English, else any Windows Unicode family record;
/// empty when none. Offsets outside the bytes are refused.
std::string ReadFontFamilyName(const std::uint8_t* bytes, std::size_t size);
/// The same for a file; empty when it cannot be read.
std::string ReadFontFamilyNameFromFile(const std::string& path);

/// Registers the font file (game data or a system font folder) for this
/// process; with a display name, that name becomes an alias of the family.
/// The outcome is logged; false when nothing was registered.
bool RegisterEmbeddedFont(const std::string& path, const std::string& display);
/// Without a display name registers at once; else queues (path, display),
/// replacing a queued entry of that display name.
void QueueEmbeddedFont(const std::string& path, const std::string& display);
/// Registers the first queued font of exactly that display name; true when
/// one was found.
bool RegisterQueuedFont(const std::string& display);
/// Registers up to max(n, 1) queued fonts, oldest first; the number left.
int PrewarmEmbeddedFonts(int n);
/// Display names of queued and registered fonts, each once.
const std::vector<std::string>& GetEmbeddedFontNames();

/// The licence file of a font name (exact); a later call replaces it.
void SetFontLicence(const std::string& name, const std::string& path);
/// The stored licence path, empty when none.
std::string GetFontLicence(const std::string& name);

/// The selectable families: embedded display names in their order, then the
/// installed families (without the embedded ones, sorted, each once). Built
/// on first use and again by RefreshFontFamilies.
int GetFontFamilyCount();
/// The family at the index; empty outside the list.
std::string GetFontFamilyAt(int index);
/// The position of the message font's family in the list (names compared
/// without regard to ASCII case); 0 when it is not there.
int GetCurrentFontFamilyIndex();
void RefreshFontFamilies();

/// At shutdown: removes every font this process added, drops the embedded
/// names, aliases, licences and the queue, and moves the font generation on
/// so text caches drop their glyphs. The family list stays.
void UnloadEmbeddedFonts();
/// Empties the queue and the names (tests).
void ResetEmbeddedFontsForTest();

}  // namespace torvex
