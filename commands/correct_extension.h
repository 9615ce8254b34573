#pragma once

#include <string>
#include <string_view>

#include "commands/classify_file.h"
#include "platform/file_reader.h"
#include "platform/user_interface.h"

namespace qorvinta {

inline constexpr std::string_view UnreadableNotChanged =
    "このファイルは実行中のため変更できません。";
inline constexpr std::string_view OtherNotChanged = "その他のファイルです。変更できません。";
inline constexpr std::string_view RupoNotChanged = "ルポのファイルなので変更しません。";
inline constexpr std::string_view ExtensionAlreadyRight = "正しい拡張子がついてます。";
inline constexpr std::string_view ChangeExtensionCaption = "拡張子の変更";

// "拡張子を " + E + " に変更しますか。"
std::string ChangeExtensionQuestion(std::string_view extension);
// "拡張子を " + E + "に変更しました。"
std::string ExtensionChanged(std::string_view extension);
// E + "の拡張子がついたファイルがあるので変更できません！"
std::string ExtensionNotChanged(std::string_view extension);

// Classifies the named file and, when its extension is not the one of its kind and the user
// agrees, renames it in its folder to the name with that extension, never over another file.
// The result box gets the outcome, except when the user declines or the classifier found no
// kind (it has warned already, or the user cancelled the read). reading: how the classifier
// reads the file (see ClassifyFile).
void CorrectExtension(const std::string& name, UserInterface& ui, FileReader& files,
                      KindReading& reading = ImmediateReading());

}  // namespace qorvinta
