// Text kestrel writes as lines off the screen: messages on standard error,
// the lines of --check and --status, the unhandled-failure report. Names and
// lines come from files anybody may have written, so no control character
// reaches a terminal or a log as itself: a terminal would act on ESC, BEL or
// CSI (a slide named "A<ESC>]0;X<BEL>.TXT" would retitle the window), and a
// CR or LF would forge a line of its own. The screen shows such bytes as
// glyphs and needs none of this.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "host/standard_stream.h"

namespace kestrel {

// How much of a piece of a file's text a line shows.
inline constexpr size_t kMostShownCharacters = 200;
// What follows a piece that was cut.
inline constexpr std::string_view kCutMark = "...";

// `text` with every control character written as an escape, "\x1b": the C0
// codes 00h to 1Fh, DEL, and the C1 codes 80h to 9Fh, whether written in
// UTF-8 (C2h 80h to C2h 9Fh, shown by code point) or as a lone byte that is
// no part of a UTF-8 character. Everything else stays as it is, byte for byte.
std::string escape_controls(std::string_view text);

// The first kMostShownCharacters characters of `text` (a UTF-8 character
// counts as one, any other byte as one), then kCutMark when more followed;
// `text` itself when it is no longer.
std::string bounded_piece(std::string_view text);
// The bounded piece of `parts` joined, without joining more of them than it
// can show.
std::string bounded_join(std::initializer_list<std::string_view> parts);

// Writes `line` with its control characters escaped, then a line end; the
// errno of a write that failed, or 0.
int write_text_line(StandardStream stream, std::string_view line);

}  // namespace kestrel
