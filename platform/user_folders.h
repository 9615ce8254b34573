#pragma once

#include <string>

namespace qorvinta {

// The user's home folder, ending in '/': $HOME when it holds an absolute path, else the home
// folder the password database gives the user; empty when there is none.
std::string HomeFolder();

// The base folders of the XDG base-directory rules, ending in '/': the variable's folder when
// it holds an absolute path (a relative or empty one is invalid and counts as unset), else the
// default under the home folder; empty when neither is known.
std::string ConfigHomeFolder();  // $XDG_CONFIG_HOME, by default ~/.config/
std::string StateHomeFolder();   // $XDG_STATE_HOME, by default ~/.local/state/

}  // namespace qorvinta
