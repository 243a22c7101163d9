/* The floor of the tray benchmarks: a run of kestrel's job making only the
 * system calls it cannot avoid, to measure kestrel against. It reads
 * KESTREL.CFG in the current folder; for each tray it reads the tray file and
 * its state file, stats each slide, picks the next slide (linear trays; any
 * other keyword picks one at random), writes the state file through a
 * flushed temporary file and a rename, and copies the slide the same way.
 * Once a run it looks for the outside program by name, letter case aside, in
 * the current folder and each folder of PATH, which means reading each.
 * Nothing is drawn, nothing is probed, and a failure just ends the run with
 * status 1.
 *
 *   floor ROOT      ROOT is the host folder of drive C:
 *
 * Tray and destination paths are DOS paths on C: written in the host's letter
 * case, as bench/run makes them. Not part of kestrel; built by bench/run.
 */
#define _GNU_SOURCE
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

static const char kOutsideProgram[] = "\x9e-GUARD.COM";

static void die(const char *what) {
  perror(what);
  exit(1);
}

/* The whole file at `path`, NUL-terminated; NULL when it cannot be opened. */
static char *read_file(const char *path, size_t *size) {
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return NULL;
  size_t cap = 1 << 16, len = 0;
  char *buf = malloc(cap + 1);
  for (;;) {
    if (len == cap) buf = realloc(buf, (cap *= 2) + 1);
    ssize_t n = read(fd, buf + len, cap - len);
    if (n < 0) die(path);
    if (n == 0) break;
    len += (size_t)n;
  }
  close(fd);
  buf[len] = '\0';
  *size = len;
  return buf;
}

/* Cuts the text at `*at` into lines ending in CR LF; NULL after the last. */
static char *next_line(char **at, char *end) {
  if (*at >= end) return NULL;
  char *line = *at, *cr = memchr(line, '\r', (size_t)(end - line));
  if (!cr) cr = end;
  *cr = '\0';
  *at = cr + 1 + (cr + 1 < end && cr[1] == '\n');
  return line;
}

/* ROOT/A/B for C:\A\B. */
static char *host_path(const char *root, const char *dos) {
  if (dos[0] && dos[1] == ':') dos += 2;
  char *out = malloc(strlen(root) + strlen(dos) + 2);
  char *p = stpcpy(out, root);
  if (*dos != '\\') *p++ = '/';
  for (; *dos; ++dos) *p++ = *dos == '\\' ? '/' : *dos;
  *p = '\0';
  return out;
}

static int same_letters(const char *a, const char *b) {
  for (;; ++a, ++b) {
    char x = (*a >= 'a' && *a <= 'z') ? *a - 32 : *a, y = (*b >= 'a' && *b <= 'z') ? *b - 32 : *b;
    if (x != y) return 0;
    if (!x) return 1;
  }
}

static int folder_holds(const char *folder, const char *name) {
  DIR *dir = opendir(folder);
  if (!dir) return 0;
  int found = 0;
  for (struct dirent *e; !found && (e = readdir(dir));) found = same_letters(e->d_name, name);
  closedir(dir);
  return found;
}

/* Whether the outside program lies in the current folder or on PATH. */
static int find_outside_program(void) {
  if (folder_holds(".", kOutsideProgram)) return 1;
  const char *path = getenv("PATH");
  char *copy = strdup(path ? path : ""), *save = NULL;
  int found = 0;
  for (char *f = strtok_r(copy, ":", &save); f && !found; f = strtok_r(NULL, ":", &save)) found = folder_holds(f, kOutsideProgram);
  free(copy);
  return found;
}

/* Writes `len` bytes, or the file at `from`, to `path` through a flushed
 * temporary file that then takes its place. */
static void replace_file(const char *path, const char *data, size_t len, const char *from) {
  char tmp[4096];
  snprintf(tmp, sizeof tmp, "%s.floor-tmp", path);
  int out = open(tmp, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (out < 0) die(tmp);
  if (from) {
    int in = open(from, O_RDONLY | O_CLOEXEC);
    if (in < 0) die(from);
    ssize_t n;
    while ((n = copy_file_range(in, NULL, out, NULL, 1 << 30, 0)) > 0) {}
    if (n < 0) {
      static char buf[1 << 17];
      while ((n = read(in, buf, sizeof buf)) > 0)
        if (write(out, buf, (size_t)n) != n) die(tmp);
      if (n < 0) die(from);
    }
    close(in);
  } else if (write(out, data, len) != (ssize_t)len) {
    die(tmp);
  }
  if (fsync(out) != 0 || close(out) != 0) die(tmp);
  if (rename(tmp, path) != 0) die(path);
}

static void rotate_tray(const char *root, const char *keyword, const char *tray_dos) {
  char *tray_path = host_path(root, tray_dos);
  size_t size;
  char *text = read_file(tray_path, &size);
  if (!text) die(tray_path);
  char *at = text, *end = text + size;
  char *destination_line = next_line(&at, end);
  if (!destination_line || strncmp(destination_line, "DESTINATION=", 12) != 0) die("destination line");
  char *destination = host_path(root, destination_line + 12);

  char *slash = strrchr(tray_path, '/');
  *slash = '\0';
  const char *folder = tray_path, *file_name = slash + 1;
  int dir = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) die(folder);
  size_t count = 0, cap = 1024;
  char **names = malloc(cap * sizeof *names);
  for (char *line; (line = next_line(&at, end));) {
    char *comma = strrchr(line, ',');
    if (!comma) die("slide line");
    *comma = '\0';
    struct stat st;
    if (fstatat(dir, line, &st, 0) != 0) die(line);
    if (count == cap) names = realloc(names, (cap *= 2) * sizeof *names);
    names[count++] = line;
  }
  close(dir);
  if (count < 2) die("slides");

  char state_path[4096];
  const char *dot = strchr(file_name, '.');
  snprintf(state_path, sizeof state_path, "%s/%.*s.DAT", folder, (int)(dot ? dot - file_name : (long)strlen(file_name)),
           file_name);
  size_t state_size;
  char *state = read_file(state_path, &state_size);
  char *state_at = state, *previous = state ? next_line(&state_at, state + state_size) : NULL;
  size_t chosen = 0;
  if (strcmp(keyword, "LINEAR") != 0) {
    chosen = (size_t)rand() % count;
  } else if (previous) {
    for (size_t i = 0; i < count; ++i)
      if (strcmp(names[i], previous) == 0) {
        chosen = (i + 1) % count;
        break;
      }
  }

  char line[4096];
  int len = snprintf(line, sizeof line, "%s\r\n", names[chosen]);
  replace_file(state_path, line, (size_t)len, NULL);
  char slide[4096];
  snprintf(slide, sizeof slide, "%s/%s", folder, names[chosen]);
  replace_file(destination, NULL, 0, slide);
  free(state);
  free(names);
  free(destination);
  free(text);
  free(tray_path);
}

int main(int argc, char **argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: floor ROOT\n");
    return 2;
  }
  srand((unsigned)time(NULL));
  size_t size;
  char *config = read_file("KESTREL.CFG", &size);
  if (!config) die("KESTREL.CFG");
  int searched = 0;
  char *at = config, *end = config + size;
  for (char *line; (line = next_line(&at, end));) {
    if (strlen(line) < 17) die("configuration line");
    char keyword[7];
    for (int i = 0; i < 6; ++i) keyword[i] = (line[i] >= 'a' && line[i] <= 'z') ? line[i] - 32 : line[i];
    keyword[6] = '\0';
    if (!searched) searched = 1, find_outside_program();
    rotate_tray(argv[1], keyword, line + 16);
  }
  free(config);
  return 0;
}
