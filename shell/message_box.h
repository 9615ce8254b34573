#pragma once

#include <string_view>

class QWidget;

namespace qorvinta {

// The application's message box: flags 0x30 warning icon + OK, 0x24 question icon + Yes/No,
// 0x34 warning icon + Yes/No, 0x10 critical icon + OK, 0 no icon + OK; Yes is the default
// button where there is one. Modal for the whole application and above all its windows.
// Returns IDOK, IDYES or IDNO.
int ShowMessageBox(QWidget* parent, std::string_view text, std::string_view caption,
                   unsigned flags);

}  // namespace qorvinta
