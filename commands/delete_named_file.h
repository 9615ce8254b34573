#pragma once

#include <string>
#include <string_view>

#include "platform/user_interface.h"

namespace qorvinta {

inline constexpr std::string_view DeleteEmptyNameWarning = "ファイル名を入力して下さい！";
inline constexpr std::string_view DeleteMissingFileWarning = "ファイルが存在しません！";
inline constexpr std::string_view DeleteQuestion = "削除してもよろしいですか？";
inline constexpr std::string_view DeleteCaption = "削除";
inline constexpr std::string_view Deleted = "削除しました。";
inline constexpr std::string_view NotDeleted = "実行中のため削除できませんでした。";

// Deletes the named file after the user has agreed. Never reads the file and leaves the
// classifier's memory alone. The result box is set only when a deletion was tried.
void DeleteNamedFile(const std::string& name, UserInterface& ui);

}  // namespace qorvinta
