/* libqorvinta: tells what kind of file a file is from its bytes, not its name.
 *
 * Every function may be called from any thread at any time: the library keeps no state
 * between calls and remembers nothing about the files it has seen. All strings are UTF-8
 * and NUL-terminated; the strings the library returns are constants that live as long as
 * the library stays loaded and must not be freed.
 *
 * Link with: pkg-config --cflags --libs qorvinta
 */
#ifndef QORVINTA_H
#define QORVINTA_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Kind codes: what qorvinta_identify and qorvinta_identify_bytes find. */
#define QORVINTA_KIND_UNREADABLE (-1) /* opening or reading the file failed */
#define QORVINTA_KIND_OTHER 0         /* a kind the table does not know */
#define QORVINTA_KIND_TEXT 1          /* plain text */
/* 101 to 113: the signature rows (101 Word 6, 102 Excel 5, 103 BMP, 104 Toshiba Rupo,
 * 105 MZ executable, 106 LZH, 107 JPEG, 108 GIF, 109 MAKI, 110 ZIP, 111 CAB,
 * 112 Word 95/97/2000, 113 Excel 95/97/2000). */

/* Name errors: the name denotes no ordinary file, and why. Every one is below -1, so a
 * result r is a kind code exactly when r >= -1. */
#define QORVINTA_ERROR_MISSING (-2)   /* nothing of that name (also "" and unusable names) */
#define QORVINTA_ERROR_FOLDER (-3)    /* a folder */
#define QORVINTA_ERROR_SPECIAL (-4)   /* a FIFO, socket or device: never opened */
#define QORVINTA_ERROR_NO_ACCESS (-5) /* a folder on the way may not be searched */
#define QORVINTA_ERROR_ARGUMENT (-6)  /* a null pointer where data was required */

#define QORVINTA_IS_KIND(result) ((result) >= -1)

/* The kind of the named file (symbolic links followed), or a name error. The file is opened
 * for reading only and closed again before the call returns; an empty file is kind 0. */
int qorvinta_identify(const char* name);

/* The kind that a file holding exactly these size bytes would have. data may be null only
 * when size is 0. Never QORVINTA_KIND_UNREADABLE. */
int qorvinta_identify_bytes(const void* data, size_t size);

/* Identifies names[0] to names[count - 1] on jobs native threads (0: one per core; never
 * more than 1024, the most qorvinta-identify -j takes) and stores the result of names[i],
 * as qorvinta_identify gives it, in results[i]. Returns 0, or QORVINTA_ERROR_ARGUMENT when
 * names or results is null while count is not 0, or when one of the names is null (its
 * result is then QORVINTA_ERROR_ARGUMENT, the others are still identified). */
int qorvinta_identify_many(const char* const* names, size_t count, unsigned jobs, int* results);

/* The bytes of a descriptor, read from where it stands to its end as far as the kind needs
 * them: a pipe, a socket or a file (QORVINTA_ERROR_ARGUMENT for a negative descriptor). The
 * descriptor stays open, its position moved by what was read. Kind -1 when a read fails. */
int qorvinta_identify_fd(int fd);

/* Flags of the _with functions below; any other bit set is QORVINTA_ERROR_ARGUMENT. */
#define QORVINTA_GUESS 1u /* a file of kind 0 also gets the shared MIME database's type */

/* The shared MIME database's second opinion on a file of kind 0 (other). */
typedef struct qorvinta_guess {
  const char* mime;        /* "image/png", ...; NULL when no guess was made */
  const char* description; /* of that type, in the language of the environment (LANGUAGE,
                            * LC_ALL, LC_MESSAGES, LANG); NULL when no guess was made */
} qorvinta_guess;

/* qorvinta_identify, qorvinta_identify_fd and qorvinta_identify_bytes with flags. With
 * QORVINTA_GUESS, a result of kind 0 comes with the database's type for the file's name (none
 * for a descriptor or bytes) and its first bytes, stored in *guess; every other result sets
 * both members to NULL. guess may be NULL. The kind is the same as without the flag. */
int qorvinta_identify_with(const char* name, unsigned flags, qorvinta_guess* guess);
int qorvinta_identify_fd_with(int fd, unsigned flags, qorvinta_guess* guess);
int qorvinta_identify_bytes_with(const void* data, size_t size, unsigned flags,
                                 qorvinta_guess* guess);

/* Names of a kind code; NULL for a code that is no kind (name errors included). */
const char* qorvinta_kind_label(int kind);     /* stable ASCII word: "text", "zip", ... */
const char* qorvinta_kind_mime_type(int kind); /* shared MIME database type */
const char* qorvinta_kind_extension(int kind); /* "txt", ...; "" when the kind has none */
const char* qorvinta_kind_sentence(int kind);  /* the desktop program's Japanese sentence */

/* Every kind code, in increasing order: stores the first capacity of them in codes and
 * returns how many there are (codes may be null when capacity is 0). */
size_t qorvinta_kind_codes(int* codes, size_t capacity);

/* A stable ASCII word for a name error ("missing", "folder", "special", "no-access",
 * "argument"); NULL for a kind code or an unknown value. */
const char* qorvinta_error_word(int error);

/* The library's version, "MAJOR.MINOR". */
const char* qorvinta_version(void);

#ifdef __cplusplus
}
#endif

#endif /* QORVINTA_H */
