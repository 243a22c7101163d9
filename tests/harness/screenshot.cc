// Runs a program on a pseudo-terminal and writes the screen it left as an SVG
// picture: each cell's background, its glyph in its foreground colour, and
// blinking text animated. Used to draw the README's picture of the status
// screen from a real run.
//
//   kestrel-screenshot OUT.svg -- PROGRAM [ARGS...]
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "pc/code_page.h"
#include "pty_screen.h"

// Passes the arguments after "--" and its own environment to run_on_pty, then walks the final
// screen row by row. Each row is cut into runs of neighbouring cells with equal fg, bg and blink,
// and a run becomes at most one background rectangle and one text element. The exit status is the
// program's own, or 2 for wrong usage.
extern char** environ;

namespace {

const char* kPalette[16] = {"#000000", "#0000aa", "#00aa00", "#00aaaa", "#aa0000", "#aa00aa", "#aa5500", "#aaaaaa",
                            "#555555", "#5555ff", "#55ff55", "#55ffff", "#ff5555", "#ff55ff", "#ffff55", "#ffffff"};
constexpr int kCellW = 9, kCellH = 18;

std::string escaped(char32_t cp) {
  switch (cp) {
    case '<': return "&lt;";
    case '>': return "&gt;";
    case '&': return "&amp;";
    // XML readers may collapse plain blanks, so each becomes a no-break space and keeps its cell.
    case ' ': return "&#160;";
    default: return kestrel::utf8(cp);
  }
}

// -1, the value for a colour outside the palette, draws as entry 7, light grey.
const char* colour(int pc) { return kPalette[(pc >= 0 && pc < 16) ? pc : 7]; }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4 || std::string(argv[2]) != "--") {
    std::fprintf(stderr, "usage: kestrel-screenshot OUT.svg -- PROGRAM [ARGS...]\n");
    return 2;
  }
  kestrel::test::PtyOptions options;
  for (int i = 3; i < argc; ++i) options.argv.emplace_back(argv[i]);
  for (char** e = environ; *e; ++e) options.env.emplace_back(*e);
  kestrel::test::PtyRun run = kestrel::test::run_on_pty(options);
  std::ofstream svg(argv[1]);
  int width = run.cols * kCellW, height = run.rows * kCellH;
  svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << width << "\" height=\"" << height
      << "\" viewBox=\"0 0 " << width << " " << height << "\" font-family=\"DejaVu Sans Mono, monospace\" font-size=\"15\">\n";
  svg << "<rect width=\"100%\" height=\"100%\" fill=\"#000000\"/>\n";
  for (int row = 1; row <= run.rows; ++row) {
    for (int col = 1; col <= run.cols;) {
      kestrel::test::ScreenCell first = run.cell(row, col);
      int end = col;
      std::string text;
      bool visible = false;
      while (end <= run.cols) {
        kestrel::test::ScreenCell c = run.cell(row, end);
        // The first cell equals itself, so end moves past col at least once; the outer loop has no
        // step of its own and relies on that.
        if (c.fg != first.fg || c.bg != first.bg || c.blink != first.blink) break;
        char32_t glyph = c.chars.empty() ? U' ' : c.chars[0];
        visible = visible || (glyph != U' ' && glyph != 0xA0);
        text += escaped(glyph);
        ++end;
      }
      int x = (col - 1) * kCellW, y = (row - 1) * kCellH;
      if (first.bg != 0)
        svg << "<rect x=\"" << x << "\" y=\"" << y << "\" width=\"" << (end - col) * kCellW << "\" height=\"" << kCellH
            << "\" fill=\"" << colour(first.bg) << "\"/>\n";
      if (visible) {
        // textLength holds the run to its cells whatever font is used: 10 cells take 90 units. The
        // baseline sits 4 units above the cell's bottom edge, at y 14 in row 1.
        svg << "<text x=\"" << x << "\" y=\"" << y + kCellH - 4 << "\" fill=\"" << colour(first.fg)
            << "\" textLength=\"" << (end - col) * kCellW << "\" xml:space=\"preserve\">" << text;
        if (first.blink)
          svg << "<animate attributeName=\"opacity\" values=\"1;1;0;0\" dur=\"1s\" repeatCount=\"indefinite\"/>";
        svg << "</text>\n";
      }
      col = end;
    }
  }
  svg << "</svg>\n";
  return run.exit_status;
}
