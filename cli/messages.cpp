/*
 * Holds what the program says to a person in two languages and picks one of them from the
 * environment. Both tables fill the same struct, so code that has the chosen reference needs no
 * language test of its own. Some texts are whole, others are part of a line that the caller
 * completes with a name, an option or a number; nothing is formatted or substituted here. The
 * tables are constants that last as long as the program, so the reference and the views in it may
 * be kept. A new message needs a field in the struct and a text in both tables.
 */
#include "cli/messages.h"

#include <cstdlib>

namespace qorvinta {

// The fields must stand in the order the struct declares them, or the table does not compile. A
// field left out does compile and becomes an empty view, so a forgotten text shows only as a
// message without words. Adjacent literals are joined with nothing between them, which is why each
// help line carries its own \n. Where a value follows, the text ends in the separating space:
// bad_jobs followed by 0 reads "invalid number of jobs (1 to 1024): 0". The extern declaration in
// the header gives this const object external linkage; without it, other sources could not refer
// to it.
const Messages EnglishMessages{
    .usage =
        "Usage: qorvinta-identify [OPTION]... [-f LIST [-0]] [FILE]...\n"
        "       qorvinta-identify --undo JOURNAL\n",
    .help_intro = "Identifies the kind of each file from its bytes, not from its name.\n",
    .help_options =
        "\n"
        "Output (one record per file, in the order of the names):\n"
        "  (default)             FILE: SENTENCE, the sentence of the desktop program\n"
        "  --kind                KIND<TAB>FILE with the kind code\n"
        "  -l, --label           FILE: LABEL, a stable ASCII word per kind\n"
        "  -i, --mime-type       FILE: MIME type\n"
        "  --jsonl               one JSON object per line: name, kind, label, mime,\n"
        "                        extension, sentence (and guess); or name and error\n"
        "  --guess               for a file of kind 0 (other), also the type and the\n"
        "                        description the shared MIME database gives it: -i\n"
        "                        prints that type, --jsonl adds \"guess\", the sentence\n"
        "                        is followed by the description in parentheses\n"
        "  -b, --brief           leave the file name out\n"
        "  --print0              end every record in NUL instead of a line feed, names as\n"
        "                        they are (a rename: old name, new name, each ending in\n"
        "                        NUL); on lines, names are shown escaped\n"
        "\n"
        "Names:\n"
        "  -f, --files-from LIST read names from LIST, one per line (- for standard input)\n"
        "  -0, --null            the names in LIST end in NUL\n"
        "  -r, --recursive       identify every ordinary file below a folder\n"
        "  -j, --jobs N          classify with N threads (default: one per core)\n"
        "  -                     standard input (a pipe or a file), named - in the record\n"
        "  --                    every argument after it is a file name\n"
        "\n"
        "Extensions:\n"
        "  --mismatch            list only files whose name is provably wrong for their\n"
        "                        kind (by the kind table and the shared MIME database)\n"
        "  --fix                 give those files the extension of their kind, never over\n"
        "                        another file (not -); every rename is written to an undo\n"
        "                        journal\n"
        "  --dry-run             print what --fix (or --undo) would rename, and change\n"
        "                        nothing\n"
        "  --journal FILE        write the undo journal to FILE (default: a new file in\n"
        "                        $XDG_STATE_HOME/qorvinta/ or ~/.local/state/qorvinta/)\n"
        "  --undo JOURNAL        rename the files of a journal back, newest first, never\n"
        "                        over another file, and only what --fix renamed\n"
        "\n"
        "  -h, --help            show this help\n"
        "  --version             show the version\n",
    .help_kinds_heading = "\nKinds (code, label, MIME type, sentence):\n",
    .help_unreadable = "the file could not be read",
    .help_closing =
        "\nExit status: 0 every file identified; 1 a name named no ordinary file, a file,\n"
        "list or folder could not be read, a rename failed or the output could not be\n"
        "written; 2 usage error.\n",
    .missing = "no such file",
    .folder = "is a folder",
    .special = "not an ordinary file",
    .no_access = "permission denied",
    .folder_unreadable = "cannot read the folder",
    .list_unreadable = "cannot read the list",
    .list_name_too_long = "passed over a name longer than any path: name ",
    .write_failed = "cannot write the output",
    .unknown_option = "unknown option: ",
    .needs_file_name = "needs a file name",
    .bad_jobs = "invalid number of jobs (1 to 1024): ",
    .no_names = "no file names",
    .two_forms = "only one output form may be given: ",
    .undo_with_names = "--undo takes no file names",
    .fix_with_form = "--fix and --dry-run print only their renames, in no output form: ",
    .null_without_list = "-0 (--null) is for the names of a list: give it with -f LIST",
    .fix_with_standard_input = "--fix and --dry-run cannot rename standard input (-)",
    .standard_input_twice = "standard input cannot be both the list (-f -) and a file (-)",
    .target_exists = "not renamed, this name is taken: ",
    .rename_failed = "cannot rename",
    .kind_without_extension = "not renamed, its kind has no extension",
    .journal_failed = "cannot write the undo journal; nothing more is renamed",
    .journal_exists = "this undo journal exists already; nothing is renamed",
    .journal_written = "undo journal: ",
    .journal_unreadable = "cannot read the journal",
    .journal_damaged = "damaged; the renames from this offset on are not undone: ",
    .not_a_fix_rename = "not renamed back, these names are not a rename of --fix",
    .renamed_file_gone = "not renamed back, the renamed file is gone",
    .renamed_file_replaced = "not renamed back, another file has taken its name",
    .old_name_taken = "not renamed back, the old name is taken",
};

// The descriptions in the help start at column 24, as in the English table, counted in terminal
// columns and not in characters or bytes: a Japanese character takes two. "--undo 記録" is thus 2
// for the indent, 6, 1 and 4, and 11 spaces fill up to 24. Values are appended at the end of a
// text in this language too, so a sentence that would hold one in its middle is built to end with
// it, as list_name_too_long does with the number. The line on the default journal is made of two
// literals; the first has no \n because the line goes on.
const Messages JapaneseMessages{
    .usage =
        "使い方: qorvinta-identify [オプション]... [-f 一覧 [-0]] [ファイル]...\n"
        "        qorvinta-identify --undo 記録\n",
    .help_intro = "ファイルの種類を、名前ではなく中身のバイトから判別します。\n",
    .help_options =
        "\n"
        "出力（1 ファイル 1 件、名前の順）:\n"
        "  （既定）              「ファイル名: 判別結果の文」\n"
        "  --kind                「種類コード<TAB>ファイル名」\n"
        "  -l, --label           「ファイル名: ラベル」（種類ごとの変わらない英単語）\n"
        "  -i, --mime-type       「ファイル名: MIME タイプ」\n"
        "  --jsonl               1 行に 1 つの JSON オブジェクト: name, kind, label, mime,\n"
        "                        extension, sentence（と guess）、または name と error\n"
        "  --guess               種類 0（その他）のファイルには、共有 MIME データベースの\n"
        "                        タイプと説明も添えます: -i はそのタイプを出力し、--jsonl は\n"
        "                        \"guess\" を加え、文のあとに説明を括弧に入れて続けます\n"
        "  -b, --brief           ファイル名を出力しません\n"
        "  --print0              各件を改行ではなく NUL 文字で終え、名前をそのまま書きます\n"
        "                        （名前の変更は元の名前と新しい名前をそれぞれ NUL で終えます）。\n"
        "                        行の形式では名前をエスケープして表示します\n"
        "\n"
        "名前:\n"
        "  -f, --files-from 一覧 一覧のファイルから名前を 1 行に 1 つずつ読みます（- は標準入力）\n"
        "  -0, --null            一覧の名前を改行ではなく NUL 文字で区切ります\n"
        "  -r, --recursive       フォルダの下の通常のファイルをすべて判別します\n"
        "  -j, --jobs N          N 個のスレッドで判別します（既定: CPU コア数）\n"
        "  -                     標準入力（パイプかファイル）。記録の名前は - です\n"
        "  --                    これ以降の引数はすべてファイル名として扱います\n"
        "\n"
        "拡張子:\n"
        "  --mismatch            名前が種類にとって明らかに誤っているファイルだけを出力します\n"
        "                        （種類の表と共有 MIME データベースによります）\n"
        "  --fix                 それらのファイルに種類の拡張子をつけます。ほかのファイルを\n"
        "                        上書きしません。名前の変更はすべて取り消し用の記録に残します\n"
        "  --dry-run             --fix（--undo）で変わる名前を表示するだけで、何も変更しません\n"
        "  --journal ファイル    取り消し用の記録をこのファイルに書きます（既定:\n"
        "                        $XDG_STATE_HOME/qorvinta/ か ~/.local/state/qorvinta/ "
        "の新しいファイル）\n"
        "  --undo 記録           記録にある名前の変更を新しいものから順に元に戻します\n"
        "\n"
        "  -h, --help            この説明を表示します\n"
        "  --version             版を表示します\n",
    .help_kinds_heading = "\n種類（コード、ラベル、MIME タイプ、判別結果の文）:\n",
    .help_unreadable = "読み込めないファイル",
    .help_closing =
        "\n終了コード: 0 すべて判別できた / 1 通常のファイルでない名前、読み込めない"
        "ファイル・一覧・フォルダ、\n"
        "できなかった名前の変更、書き込めない出力のいずれかがあった / 2 使い方の誤り\n",
    .missing = "ファイルが存在しません",
    .folder = "フォルダです",
    .special = "通常のファイルではありません",
    .no_access = "アクセスできません",
    .folder_unreadable = "フォルダを読み込めません",
    .list_unreadable = "一覧を読み込めません",
    .list_name_too_long = "パスにできないほど長い名前を飛ばしました。一覧の番号: ",
    .write_failed = "出力に書き込めません",
    .unknown_option = "不明なオプションです: ",
    .needs_file_name = "ファイル名がありません",
    .bad_jobs = "ジョブ数が正しくありません（1 から 1024）: ",
    .no_names = "ファイル名がありません",
    .two_forms = "出力の形式は 1 つだけ指定できます: ",
    .undo_with_names = "--undo にはファイル名を指定できません",
    .fix_with_form = "--fix と --dry-run は名前の変更だけを出力し、出力の形式を指定できません: ",
    .null_without_list = "-0（--null）は一覧の名前の区切りです。-f 一覧 と一緒に指定してください",
    .fix_with_standard_input = "--fix と --dry-run は標準入力（-）の名前を変更できません",
    .standard_input_twice = "標準入力を一覧（-f -）とファイル（-）の両方には使えません",
    .target_exists = "この名前のファイルがあるので変更しません: ",
    .rename_failed = "名前を変更できません",
    .kind_without_extension = "この種類には拡張子がないので変更しません",
    .journal_failed = "取り消し用の記録を書き込めません。これ以上名前を変更しません",
    .journal_exists = "この取り消し用の記録はすでにあります。名前を変更しません",
    .journal_written = "取り消し用の記録: ",
    .journal_unreadable = "記録を読み込めません",
    .journal_damaged = "記録が壊れています。この位置から後の名前の変更は元に戻しません: ",
    .not_a_fix_rename = "--fix による名前の変更ではないので戻しません",
    .renamed_file_gone = "変更後の名前のファイルがないので戻しません",
    .renamed_file_replaced = "変更後の名前が別のファイルになっているので戻しません",
    .old_name_taken = "元の名前のファイルがあるので戻しません",
};

// Looks at the environment itself and not at the C library's locale, so the answer is the same
// whether or not setlocale has been called. The first variable with a value decides alone, even
// when it names a language without a table: LC_ALL=C with LANG=ja_JP.UTF-8 gives English. The
// result refers to one of the two constant tables, so there is nothing to free. No other thread
// may change the environment meanwhile, since getenv returns a pointer into it.
const Messages& MessagesForLocale() {
  // This is the POSIX order of precedence: LC_ALL overrides the variable of the category, and LANG
  // is the fallback. In another order a general LANG could win over an explicit LC_MESSAGES.
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(variable);
    // An empty variable counts as unset: with LC_ALL empty and LC_MESSAGES unset, LANG decides.
    // The null test has to come first, because the second test reads through the pointer and a
    // string_view must not be built from null.
    if (value == nullptr || *value == '\0') continue;
    // Only the beginning is compared, and with case, so ja, ja_JP and ja_JP.UTF-8 choose Japanese
    // alike; territory and charset have no effect. Both outcomes return: LC_MESSAGES=de_DE.UTF-8
    // ends the search with English, and LANG is not asked.
    return std::string_view(value).starts_with("ja") ? JapaneseMessages : EnglishMessages;
  }
  // Reached when all three variables are unset or empty.
  return EnglishMessages;
}

}  // namespace qorvinta
