#pragma once

#include <string_view>

namespace qorvinta {

// Every text qorvinta-identify says to a person (usage, help, messages on standard error), in
// one language. The results themselves (the sentences) are the same in every language.
struct Messages {
  std::string_view usage;
  std::string_view help_intro;
  std::string_view help_options;
  std::string_view help_kinds_heading;
  std::string_view help_unreadable;
  std::string_view help_closing;

  // Why a name was not identified.
  std::string_view missing;
  std::string_view folder;
  std::string_view special;
  std::string_view no_access;
  std::string_view folder_unreadable;
  std::string_view list_unreadable;
  std::string_view list_name_too_long;  // the number of the name in the list follows
  std::string_view write_failed;

  // Usage errors; a value or an option follows the texts ending in ": ".
  std::string_view unknown_option;
  std::string_view needs_file_name;  // "<option>: " comes first
  std::string_view bad_jobs;
  std::string_view no_names;
  std::string_view two_forms;
  std::string_view undo_with_names;
  std::string_view fix_with_form;
  std::string_view null_without_list;
  std::string_view fix_with_standard_input;
  std::string_view standard_input_twice;

  // Fixing extensions and undoing the fixes.
  std::string_view target_exists;  // the new name follows
  std::string_view rename_failed;
  std::string_view kind_without_extension;
  std::string_view journal_failed;
  std::string_view journal_exists;
  std::string_view journal_written;  // the journal's path follows
  std::string_view journal_unreadable;
  std::string_view journal_damaged;  // the offset of the damage follows
  std::string_view not_a_fix_rename;
  std::string_view renamed_file_gone;
  std::string_view renamed_file_replaced;
  std::string_view old_name_taken;
};

extern const Messages EnglishMessages;
extern const Messages JapaneseMessages;

// The language of the locale: Japanese when the first of LC_ALL, LC_MESSAGES and LANG that is
// set and not empty begins with "ja", English otherwise.
const Messages& MessagesForLocale();

}  // namespace qorvinta
