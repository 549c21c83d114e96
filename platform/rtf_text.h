// The RTF subset our document viewer understands, turned into the HTML that
// a QTextBrowser shows. Documents are the game's own files (untrusted).
#pragma once

#include <string>
#include <string_view>

namespace torvex {

/// HTML for the RTF text: groups; \par and \line as line breaks, \tab;
/// \b, \i, \ul with their 0 forms and \ulnone, \plain; \uN with the \ucN
/// fallback characters skipped; \'hh bytes in the code page of the font in
/// force (its \fcharsetN in the font table) or else of the document
/// (\ansicpgN), a run of them decoded together so that a double-byte
/// character comes out whole, Latin-1 when neither names a code page the
/// system's converter knows; \\ \{ \} \~ \_ escapes.
/// The font, colour and style tables, the information group, pictures,
/// objects, headers, footers and \* groups are skipped; every other control
/// word is dropped and its text kept (tables come out as plain text).
/// Malformed input (unbalanced groups, cut-off words) never fails.
std::string RtfToHtml(std::string_view rtf);

}  // namespace torvex
