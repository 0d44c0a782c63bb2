/* Reads every .eml file of a folder with GMime, doing the work mailbench's loop does:
 * the file read into memory, parsed, its headers read (from, to, cc, subject, date,
 * message-id), its parts walked, the first plain and HTML text parts decoded to UTF-8
 * (transfer encoding undone, charset converted, CR LF made LF) and the attachments'
 * names read; prints mails per second and peak memory in mailbench's form.
 *
 *   mail_gmime FOLDER
 * Built only where pkg-config finds gmime-3.0 (bench/mailcompare.sh runs it). */

#include <dirent.h>
#include <fcntl.h>
#include <gmime/gmime.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

static double now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

static int byName(const void* a, const void* b) {
  return strcmp(*(char* const*)a, *(char* const*)b);
}

/* The whole file in one buffer of its size, as the program reads a mail file. */
static char* readAll(const char* path, size_t* size) {
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return NULL;
  struct stat st;
  if (fstat(fd, &st) != 0) {
    close(fd);
    return NULL;
  }
  char* buf = g_malloc((size_t)st.st_size + 1);
  size_t got = 0;
  while (buf && got < (size_t)st.st_size) {
    ssize_t n = read(fd, buf + got, (size_t)st.st_size - got);
    if (n <= 0) break;
    got += (size_t)n;
  }
  close(fd);
  *size = got;
  return buf;
}

struct Walk {
  int haveText, haveHtml;
  size_t textBytes, names;  /* kept so the work cannot be left out */
};

/* A text part's content decoded to UTF-8 with LF line ends; gives its length. */
static size_t decodeText(GMimePart* part) {
  GMimeDataWrapper* content = g_mime_part_get_content(part);
  if (!content) return 0;
  GMimeStream* mem = g_mime_stream_mem_new();
  GMimeStream* filtered = g_mime_stream_filter_new(mem);
  const char* charset = g_mime_object_get_content_type_parameter((GMimeObject*)part, "charset");
  if (charset && g_ascii_strcasecmp(charset, "utf-8") && g_ascii_strcasecmp(charset, "us-ascii")) {
    GMimeFilter* cs = g_mime_filter_charset_new(charset, "utf-8");
    if (cs) {
      g_mime_stream_filter_add((GMimeStreamFilter*)filtered, cs);
      g_object_unref(cs);
    }
  }
  GMimeFilter* lf = g_mime_filter_dos2unix_new(FALSE);
  g_mime_stream_filter_add((GMimeStreamFilter*)filtered, lf);
  g_object_unref(lf);
  g_mime_data_wrapper_write_to_stream(content, filtered);
  g_mime_stream_flush(filtered);
  size_t n = g_mime_stream_mem_get_byte_array((GMimeStreamMem*)mem)->len;
  g_object_unref(filtered);
  g_object_unref(mem);
  return n;
}

static void eachPart(GMimeObject* parent, GMimeObject* object, gpointer data) {
  (void)parent;
  struct Walk* w = data;
  if (!GMIME_IS_PART(object)) return;
  GMimePart* part = (GMimePart*)object;
  GMimeContentType* ct = g_mime_object_get_content_type(object);
  if (g_mime_part_is_attachment(part) || !g_mime_content_type_is_type(ct, "text", "*")) {
    const char* name = g_mime_part_get_filename(part);
    w->names += name ? strlen(name) : 1;
    return;
  }
  if (g_mime_content_type_is_type(ct, "text", "plain") && !w->haveText) {
    w->haveText = 1;
    w->textBytes += decodeText(part);
  } else if (g_mime_content_type_is_type(ct, "text", "html") && !w->haveHtml) {
    w->haveHtml = 1;
    w->textBytes += decodeText(part);
  }
}

static size_t addressText(InternetAddressList* list) {
  if (!list) return 0;
  char* s = internet_address_list_to_string(list, NULL, FALSE);
  size_t n = s ? strlen(s) : 0;
  g_free(s);
  return n;
}

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: mail_gmime FOLDER\n");
    return 2;
  }
  const char* folder = argv[1];
  DIR* d = opendir(folder);
  if (!d) {
    perror(folder);
    return 1;
  }
  size_t count = 0, cap = 1024;
  char** names = malloc(cap * sizeof *names);
  for (struct dirent* e; (e = readdir(d));) {
    size_t len = strlen(e->d_name);
    if (len < 4 || strcasecmp(e->d_name + len - 4, ".eml")) continue;
    if (count == cap) names = realloc(names, (cap *= 2) * sizeof *names);
    names[count++] = strdup(e->d_name);
  }
  closedir(d);
  qsort(names, count, sizeof *names, byName);

  g_mime_init();
  int errors = 0;
  size_t kept = 0;
  double parse = 0;
  const double start = now();
  for (size_t i = 0; i < count; ++i) {
    char path[4096];
    snprintf(path, sizeof path, "%s/%s", folder, names[i]);
    size_t size = 0;
    char* bytes = readAll(path, &size);
    if (!bytes) {
      ++errors;
      continue;
    }
    const double t = now();
    /* The stream takes the buffer as it is: no copy. */
    GMimeStream* stream = g_mime_stream_mem_new_with_byte_array(g_byte_array_new_take((guint8*)bytes, size));
    GMimeParser* parser = g_mime_parser_new_with_stream(stream);
    GMimeMessage* m = g_mime_parser_construct_message(parser, NULL);
    if (m) {
      const char* subject = g_mime_message_get_subject(m);
      const char* id = g_mime_message_get_message_id(m);
      GDateTime* date = g_mime_message_get_date(m);
      kept += (subject ? strlen(subject) : 0) + (id ? strlen(id) : 0) +
              (date ? (size_t)g_date_time_to_unix(date) % 2 : 0);
      kept += addressText(g_mime_message_get_from(m)) + addressText(g_mime_message_get_to(m)) +
              addressText(g_mime_message_get_cc(m));
      struct Walk w = {0};
      g_mime_message_foreach(m, eachPart, &w);
      kept += w.textBytes + w.names;
      g_object_unref(m);
    } else {
      ++errors;
    }
    g_object_unref(parser);
    g_object_unref(stream);
    parse += now() - t;
  }
  const double total = now() - start;

  struct rusage u;
  getrusage(RUSAGE_SELF, &u);
  printf("gmime: %zu mails (%zu eml, %d errors) in %.3f s: %.0f mails/s, peak memory %.1f MiB\n",
         count, count, errors, total, total > 0 ? (double)count / total : 0.0,
         (double)u.ru_maxrss / 1024.0);
  if (count)
    printf("gmime: eml parse only: %.0f mails/s (%.1f µs a mail)\n",
           parse > 0 ? (double)count / parse : 0.0, 1e6 * parse / (double)count);
  if (kept == 1) putchar('\n'); /* the work's result is used */
  for (size_t i = 0; i < count; ++i) free(names[i]);
  free(names);
  return 0;
}
