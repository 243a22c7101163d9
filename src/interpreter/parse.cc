// The command-line splitter: one pass over the bytes, never failing.
#include "interpreter/parse.h"

#include <algorithm>

namespace kestrel::command {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_operator(char c) { return c == '>' || c == '<'; }

void skip_blanks(std::string_view line, size_t& i) {
  while (i < line.size() && is_blank(line[i])) ++i;
}

bool ends_word(char c, bool quoted) { return c == '"' || (!quoted && (is_blank(c) || is_operator(c))); }

// Reads one word from `i` on, removing its quotes. The bytes between two
// quotes or ends are added at once, not one by one.
std::string read_word(std::string_view line, size_t& i) {
  std::string word;
  bool quoted = false;
  while (i < line.size()) {
    if (line[i] == '"') {
      quoted = !quoted;
      ++i;
      continue;
    }
    if (ends_word(line[i], quoted)) break;
    // Within quotes only a quote ends the bytes, found by one search: the
    // run quotes the two paths of its COPY line.
    size_t end = quoted ? std::min(line.find('"', i + 1), line.size()) : i + 1;
    while (end < line.size() && !ends_word(line[end], quoted)) ++end;
    word.append(line.substr(i, end - i));
    i = end;
  }
  return word;
}

Redirection read_redirection(std::string_view line, size_t& i) {
  Redirection r;
  if (line[i] == '<') {
    r.kind = Redirection::kInput;
    ++i;
  } else if (i + 1 < line.size() && line[i + 1] == '>') {
    r.kind = Redirection::kAppend;
    i += 2;
  } else {
    r.kind = Redirection::kOutput;
    ++i;
  }
  skip_blanks(line, i);
  r.target = read_word(line, i);
  return r;
}

}  // namespace

CommandLine parse_command_line(std::string_view line) {
  CommandLine out;
  out.words.reserve(8);  // room for a COPY line's words, grown once
  size_t i = 0;
  for (;;) {
    skip_blanks(line, i);
    if (i >= line.size()) break;
    if (is_operator(line[i]))
      out.redirections.push_back(read_redirection(line, i));
    else
      out.words.push_back(read_word(line, i));
  }
  return out;
}

}  // namespace kestrel::command
