// Draws the terminal demo on standard output, for the terminal test.
#include <unistd.h>

#include "pc/terminal.h"
#include "terminal_demo.h"

int main() {
  kestrel::Screen screen(std::make_unique<kestrel::Terminal>(kestrel::StandardStream::kOutput));
  kestrel::draw_terminal_demo(screen);
  screen.release_terminal();
  return 0;
}
