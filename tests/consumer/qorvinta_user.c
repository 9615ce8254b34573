/* A user's program: compiled against the installed header, linked through pkg-config or
 * CMake's package files (CMakeLists.txt beside it). */
#include <qorvinta.h>
#include <stdio.h>
#include <string.h>

static int failures = 0;

/* Reports a failed check and carries on, so one run can show several failures; main turns the
   count into its exit status. */
static void Expect(int ok, const char* what) {
  if (!ok) {
    fprintf(stderr, "failed: %s\n", what);
    ++failures;
  }
}

int main(int argc, char** argv) {
  static const unsigned char gif[] = {'G', 'I', 'F', '8', '9', 'a', 0, 1, 2};
  const char* names[3];
  int results[3] = {0, 0, 0};
  int codes[2] = {0, 0};
  FILE* file;
  char text_name[4096];
  /* Status 2 means the checks could not start; a failed check gives 1. The argument must name an
     existing folder that can be written to. */
  if (argc != 2) return 2;
  snprintf(text_name, sizeof text_name, "%s/memo.txt", argv[1]);
  file = fopen(text_name, "wb");
  /* The file must be closed before the checks, since fclose flushes the text that the library is
     to read. */
  if (file == NULL || fputs("plain text\n", file) < 0 || fclose(file) != 0) return 2;

  Expect(qorvinta_identify(text_name) == QORVINTA_KIND_TEXT, "identify a text file");
  Expect(qorvinta_identify(argv[1]) == QORVINTA_ERROR_FOLDER, "identify a folder");
  Expect(qorvinta_identify_bytes(gif, sizeof gif) == 108, "identify GIF bytes");
  /* An unreadable file still has a kind, while a missing one yields an error code outside the
     kinds. */
  Expect(QORVINTA_IS_KIND(QORVINTA_KIND_UNREADABLE) && !QORVINTA_IS_KIND(QORVINTA_ERROR_MISSING),
         "kind test");

  names[0] = "/nonexistent/name";
  names[1] = text_name;
  names[2] = "/dev/null";
  /* The call returns 0 although two of the names fail: their errors go into their own slots of
     results. */
  Expect(qorvinta_identify_many(names, 3, 2, results) == 0, "identify_many succeeds");
  Expect(results[0] == QORVINTA_ERROR_MISSING && results[1] == QORVINTA_KIND_TEXT &&
             results[2] == QORVINTA_ERROR_SPECIAL,
         "identify_many results in order");

  Expect(strcmp(qorvinta_kind_label(108), "gif") == 0, "label");
  Expect(strcmp(qorvinta_kind_mime_type(108), "image/gif") == 0, "MIME type");
  Expect(strcmp(qorvinta_kind_extension(108), "gif") == 0, "extension");
  Expect(strcmp(qorvinta_kind_sentence(108), "これは画像(GIF)ファイルです。") == 0, "sentence");
  Expect(qorvinta_kind_label(QORVINTA_ERROR_MISSING) == NULL, "no label for an error");
  /* Only two codes fit in the array, yet the return value is larger, so it is not the number
     written. */
  Expect(qorvinta_kind_codes(codes, 2) > 2 && codes[0] == QORVINTA_KIND_UNREADABLE &&
             codes[1] == QORVINTA_KIND_OTHER,
         "kind codes");
  Expect(strcmp(qorvinta_error_word(QORVINTA_ERROR_MISSING), "missing") == 0, "error word");
  Expect(qorvinta_version() != NULL && strchr(qorvinta_version(), '.') != NULL, "version");
  return failures == 0 ? 0 : 1;
}
