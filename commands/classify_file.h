#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/file_type_table.h"
#include "platform/file_reader.h"
#include "platform/user_interface.h"

namespace qorvinta {

// The one-entry memory of the classifier: the last name classified by reading it, and the
// kind found (-1 after a failed read, which is never answered from memory).
extern std::string LastFileName;
extern KindCode LastKind;

inline constexpr std::string_view EmptyNameWarning = "ファイル名を入力して下さい!";
inline constexpr std::string_view MissingFileWarning = "ファイルが存在しません!";
inline constexpr std::string_view WarningCaption = "警告";

// How ClassifyFile has a file read once the name has passed its checks. The desktop program
// reads off its window thread and lets the user cancel; a cancelled read gives nullopt.
class KindReading {
 public:
  virtual ~KindReading() = default;
  virtual std::optional<KindCode> Read(FileReader& files, const std::string& name) = 0;
};

// ReadKind, at once, on the caller's thread; never cancelled.
KindReading& ImmediateReading();

// Classifies the named file for a command of the main window. An empty name or a name that
// denotes no ordinary file is warned about in a message box and gives no kind (nullopt).
// A name equal byte for byte to LastFileName answers from memory unless its kind was -1;
// otherwise the file is read under the busy cursor. A read that the user cancelled gives no
// kind and is remembered as -1, so the next command on the name reads the file again.
std::optional<KindCode> ClassifyFile(const std::string& name, UserInterface& ui, FileReader& files,
                                     KindReading& reading = ImmediateReading());

}  // namespace qorvinta
