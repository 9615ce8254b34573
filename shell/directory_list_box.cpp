#include "shell/directory_list_box.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "platform/file_operations.h"
#include "platform/volumes.h"
#include "shell/file_name_text.h"
#include "shell/folder_row_delegate.h"

namespace qorvinta {

namespace {

constexpr int RowHeight = 16;
constexpr int PathRole = Qt::UserRole;

std::string CurrentFolder() {
  std::error_code error;
  const std::filesystem::path cwd = std::filesystem::current_path(error);
  return error ? std::string("/") : cwd.string();
}

// An absolute, lexically clean form of the path, without a trailing '/' (except "/").
std::string Normalized(const std::string& path) {
  std::filesystem::path p(path);
  if (p.is_relative()) p = std::filesystem::path(CurrentFolder()) / p;
  std::string clean = p.lexically_normal().string();
  while (clean.size() > 1 && clean.back() == '/') clean.pop_back();
  return clean;
}

}  // namespace

TDirectoryListBox::TDirectoryListBox(std::vector<std::string> volumes, QWidget* parent)
    : QListWidget(parent), volumes_(std::move(volumes)), directory_(Normalized(CurrentFolder())) {
  setItemDelegate(new FolderRowDelegate(this));
  // A long name can be read to its end: the list scrolls sideways, and each row's tooltip
  // holds its whole path.
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setTextElideMode(Qt::ElideNone);
  Rebuild();
  // One signal opens a row: Qt raises itemActivated for a double-click and for Enter alike.
  // The move rebuilds the list and so deletes the row under the view that is still handling
  // the click; it therefore waits for the event loop.
  connect(this, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
    if (item == nullptr) return;
    const QByteArray path = item->data(PathRole).toByteArray();
    QMetaObject::invokeMethod(
        this,
        [this, path] {
          OpenRow(std::string(path.constData(), static_cast<std::size_t>(path.size())));
        },
        Qt::QueuedConnection);
  });
}

std::string TDirectoryListBox::Drive() const {
  return VolumeOf(directory_, volumes_);
}

void TDirectoryListBox::SetDirectory(const std::string& path) {
  if (path.empty()) return;
  const std::string target = Normalized(path);
  if (target == directory_) return;
  if (!DirectoryExists(target) || ::chdir(target.c_str()) != 0) return;
  directory_ = target;
  last_on_drive_[Drive()] = directory_;
  Rebuild();
  emit Changed();
}

void TDirectoryListBox::OpenRow(const std::string& path) {
  if (DirectoryExists(path)) {
    SetDirectory(path);
    return;
  }
  // Gone since the list was made: the list goes to the nearest folder above it that is
  // still there, and says what happened.
  std::filesystem::path parent = std::filesystem::path(Normalized(path)).parent_path();
  while (!DirectoryExists(parent.string()) && parent != parent.root_path()) {
    parent = parent.parent_path();
  }
  const std::string before = directory_;
  SetDirectory(parent.string());
  if (directory_ == before) Rebuild();  // the list showed a folder that is gone: show what is
  emit Vanished(path);
}

void TDirectoryListBox::SetDrive(const std::string& drive) {
  if (drive == Drive()) return;
  const auto last = last_on_drive_.find(drive);
  SetDirectory(last != last_on_drive_.end() && DirectoryExists(last->second) ? last->second
                                                                             : drive);
}

void TDirectoryListBox::Rebuild() {
  clear();
  auto add_row = [this](const std::string& full, const std::string& label, int depth) {
    auto* item = new QListWidgetItem(FileNameToText(label));
    item->setData(FolderRowDelegate::DepthRole, depth);
    item->setToolTip(FileNameToText(full));
    // The path's bytes themselves: a name need not be valid UTF-8.
    item->setData(PathRole, QByteArray(full.data(), static_cast<qsizetype>(full.size())));
    item->setSizeHint(QSize(0, RowHeight));
    addItem(item);
    return item;
  };

  // The chain from "/" down to the list's folder.
  int depth = 0;
  add_row("/", "/", depth);
  std::string path;
  QListWidgetItem* current = item(0);
  for (const auto& part : std::filesystem::path(directory_).relative_path()) {
    // Appended one piece at a time: '"/" + part' trips a false -Wrestrict of GCC 12 at -O3.
    path += '/';
    path += part.string();
    current = add_row(path, part.string(), ++depth);
  }
  current->setSelected(true);
  setCurrentItem(current);

  // Then its subfolders, by name.
  std::vector<std::string> children;
  std::error_code error;
  for (std::filesystem::directory_iterator it(directory_, error), end; !error && it != end;
       it.increment(error)) {
    std::error_code type_error;
    if (it->is_directory(type_error)) children.push_back(it->path().filename().string());
  }
  std::sort(children.begin(), children.end());
  const std::string base = directory_ == "/" ? "" : directory_;
  for (const std::string& child : children) add_row(base + "/" + child, child, depth + 1);
}

}  // namespace qorvinta
