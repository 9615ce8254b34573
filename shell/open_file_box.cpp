/*
 * Shows one folder at a time and ends with a full path in chosen_. Open reads a folder, makes it
 * folder_ and hands the entries to Fill, which filters files by the chosen type through Passes,
 * sorts and builds the rows. EntryActivated joins a row's stored name to folder_, while
 * OpenPressed works from the typed text; either one opens a folder or sets chosen_ and accepts.
 * Paths are made by plain joining, so folder_ has to end in '/', and types_ has to match TypeBox
 * index for index.
 */
#include "shell/open_file_box.h"

#include <fnmatch.h>
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <algorithm>
#include <filesystem>
#include <optional>

#include "platform/file_operations.h"
#include "platform/folder_listing.h"
#include "platform/user_interface.h"
#include "settings/program_dir.h"
#include "shell/file_name_text.h"
#include "shell/message_box.h"
#include "shell/ui_text.h"

namespace qorvinta {

namespace {

constexpr std::string_view Caption = "開く";
constexpr std::string_view CannotOpen = "このフォルダを開けません。";
// Data of each row: whether it is a folder, and the name's bytes, because the text shown need not
// turn back into them.
constexpr int FolderRole = Qt::UserRole;
constexpr int NameRole = Qt::UserRole + 1;

// "/a" becomes "/a/", "/a/" stays, and an empty string becomes "/".
std::string WithSlash(std::string folder) {
  if (folder.empty() || folder.back() != '/') folder.push_back('/');
  return folder;
}

// The error_code form does not throw: if the current folder has been deleted, the answer is "/".
std::string CurrentFolder() {
  std::error_code error;
  const std::filesystem::path cwd = std::filesystem::current_path(error);
  return error ? std::string("/") : WithSlash(cwd.string());
}

// "description|pattern;pattern|...": "*.*" means every file, as on the described platform;
// on POSIX that is "*", or names without a dot would not be listed.
std::vector<std::pair<QString, std::vector<std::string>>> ParseFilter(const std::string& filter) {
  // "Text|*.txt;*.log|All|*.*" gives Text with {"*.txt", "*.log"} and All with {"*"}. A last part
  // without a partner is dropped, so a filter with no '|' gives no types.
  std::vector<std::pair<QString, std::vector<std::string>>> types;
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t bar; (bar = filter.find('|', start)) != std::string::npos; start = bar + 1) {
    parts.push_back(filter.substr(start, bar - start));
  }
  parts.push_back(filter.substr(start));
  for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
    std::vector<std::string> patterns;
    std::size_t from = 0;
    const std::string& list = parts[i + 1];
    for (std::size_t semi; from <= list.size(); from = semi + 1) {
      semi = list.find(';', from);
      // With the end of the list as semi, from becomes size() + 1 and the loop stops; npos + 1
      // would wrap to 0 and start over.
      if (semi == std::string::npos) semi = list.size();
      const std::string pattern = list.substr(from, semi - from);
      if (!pattern.empty()) patterns.push_back(pattern == "*.*" ? "*" : pattern);
    }
    types.emplace_back(UiText(parts[i]), patterns);
  }
  return types;
}

}  // namespace

OpenFileBox::OpenFileBox(QWidget* parent, const TOpenDialog& dialog)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint) {
  setWindowTitle(UiText(Caption));
  setWindowModality(Qt::ApplicationModal);
  resize(520, 360);

  FolderLabel = new QLabel(UiText("ファイルの場所(&I):"), this);
  FolderBox = new QLineEdit(this);
  FolderBox->setReadOnly(true);
  UpButton = new QPushButton(style()->standardIcon(QStyle::SP_FileDialogToParent),
                             UiText("上へ(&U)"), this);
  UpButton->setAutoDefault(false);
  Entries = new QListWidget(this);
  Entries->setUniformItemSizes(true);
  NameLabel = new QLabel(UiText("ファイル名(&N):"), this);
  NameBox = new QLineEdit(this);
  OpenButton = new QPushButton(UiText("開く(&O)"), this);
  OpenButton->setDefault(true);
  TypeLabel = new QLabel(UiText("ファイルの種類(&T):"), this);
  TypeBox = new QComboBox(this);
  CancelButton = new QPushButton(UiText("キャンセル"), this);
  CancelButton->setAutoDefault(false);

  // The labels name their boxes, for the keys and for a screen reader alike.
  FolderLabel->setBuddy(FolderBox);
  NameLabel->setBuddy(NameBox);
  TypeLabel->setBuddy(TypeBox);
  FolderBox->setAccessibleName(UiText("ファイルの場所"));
  NameBox->setAccessibleName(UiText("ファイル名"));
  TypeBox->setAccessibleDescription(UiText("ファイルの種類"));
  Entries->setAccessibleName(UiText("ファイルとフォルダ"));

  auto* grid = new QGridLayout(this);
  grid->addWidget(FolderLabel, 0, 0);
  grid->addWidget(FolderBox, 0, 1);
  grid->addWidget(UpButton, 0, 2);
  grid->addWidget(Entries, 1, 0, 1, 3);
  grid->addWidget(NameLabel, 2, 0);
  grid->addWidget(NameBox, 2, 1);
  grid->addWidget(OpenButton, 2, 2);
  grid->addWidget(TypeLabel, 3, 0);
  grid->addWidget(TypeBox, 3, 1);
  grid->addWidget(CancelButton, 3, 2);
  setTabOrder(NameBox, Entries);
  setTabOrder(Entries, TypeBox);
  setTabOrder(TypeBox, OpenButton);
  setTabOrder(OpenButton, CancelButton);
  setTabOrder(CancelButton, UpButton);

  for (auto& [description, patterns] : ParseFilter(dialog.Filter)) {
    QStringList shown;
    for (const std::string& p : patterns) shown << FileNameToText(p);
    TypeBox->addItem(QStringLiteral("%1 (%2)").arg(description, shown.join(QLatin1Char(' '))));
    types_.push_back({description, patterns});
  }
  if (types_.empty()) {
    TypeBox->addItem(QStringLiteral("*"));
    types_.push_back({QString(), {"*"}});
  }

  connect(UpButton, &QPushButton::clicked, this, [this] {
    // The trailing slash is cut off first: for "/a/b/" FolderPart is given "/a/b", and the root
    // has nothing above it.
    if (folder_ == "/") return;
    Open(FolderPart(folder_.substr(0, folder_.size() - 1)));
  });
  connect(Entries, &QListWidget::itemActivated, this, &OpenFileBox::EntryActivated);
  // Enter on a row opens that row and nothing else: the list would pass the key on to the
  // default button as well, which would act on the name box.
  Entries->installEventFilter(this);
  connect(Entries, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
    if (item != nullptr && !item->data(FolderRole).toBool()) {
      NameBox->setText(item->text());
    }
  });
  connect(OpenButton, &QPushButton::clicked, this, &OpenFileBox::OpenPressed);
  connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
  // Connected only after the types are in: the first addItem makes index 0 current and would run
  // Fill while folder_ is still empty.
  connect(TypeBox, &QComboBox::currentIndexChanged, this, [this] { Fill(); });

  const std::string& last = dialog.FileName;
  const std::string last_folder = FolderPart(last);
  // Each step is tried only when the one before it failed, and a folder that exists but cannot be
  // read counts as failed. InitialDir is tested as given, before WithSlash would turn an empty one
  // into "/".
  if (!(DirectoryExists(dialog.InitialDir) && Open(WithSlash(dialog.InitialDir))) &&
      !(DirectoryExists(last_folder) && Open(last_folder)) && !Open(CurrentFolder())) {
    Open("/");
  }
  // With folder_ at "/a/", the last choice "/a/b.txt" is shown as "b.txt"; with folder_ elsewhere
  // it stays whole, and its leading '/' makes OpenPressed take it as it stands.
  if (!last.empty()) {
    NameBox->setText(
        FileNameToText(last_folder == folder_ ? last.substr(last_folder.size()) : last));
  }
  NameBox->setFocus();
}

bool OpenFileBox::Open(const std::string& folder) {
  const std::string target = WithSlash(folder);
  // Read before any member changes, so a failure leaves folder and rows as they were; the same
  // entries then go to Fill without a second read.
  std::optional<std::vector<FolderEntry>> entries = ListFolder(target);
  if (!entries) return false;
  folder_ = target;
  FolderBox->setText(FileNameToText(folder_));
  Fill(std::move(*entries));
  return true;
}

bool OpenFileBox::Passes(const std::string& name) const {
  // currentIndex is -1 when nothing is selected, which counts as the first type. Matching heeds
  // letter case: "*.txt" does not let "A.TXT" through.
  const int type = std::max(0, TypeBox->currentIndex());
  if (static_cast<std::size_t>(type) >= types_.size()) return true;
  // No FNM_PERIOD: "*" is every file, hidden ones included.
  return std::any_of(
      types_[type].patterns.begin(), types_[type].patterns.end(),
      [&](const std::string& p) { return ::fnmatch(p.c_str(), name.c_str(), 0) == 0; });
}

void OpenFileBox::Fill() {
  Fill(ListFolder(folder_).value_or(std::vector<FolderEntry>{}));
}

void OpenFileBox::Fill(std::vector<FolderEntry> entries) {
  Entries->clear();
  // Folders first, then files; each group by name as shown, ignoring letter case.
  std::vector<std::pair<QString, FolderEntry>> shown;
  for (FolderEntry& e : entries) {
    // std::move is only a cast here; the name is converted to text before the pair's constructor
    // moves the entry.
    if (e.is_folder || Passes(e.name)) shown.emplace_back(FileNameToText(e.name), std::move(e));
  }
  std::sort(shown.begin(), shown.end(), [](const auto& a, const auto& b) {
    if (a.second.is_folder != b.second.is_folder) return a.second.is_folder;
    const int order = a.first.compare(b.first, Qt::CaseInsensitive);
    // "a.txt" and "A.txt" tie when case is ignored, so their bytes decide and "A.txt" comes first
    // whatever order the listing had.
    return order != 0 ? order < 0 : a.second.name < b.second.name;
  });
  const QIcon folder_icon = style()->standardIcon(QStyle::SP_DirIcon);
  const QIcon file_icon = style()->standardIcon(QStyle::SP_FileIcon);
  for (const auto& [text, entry] : shown) {
    auto* item = new QListWidgetItem(entry.is_folder ? folder_icon : file_icon, text, Entries);
    item->setData(FolderRole, entry.is_folder);
    item->setData(NameRole,
                  QByteArray(entry.name.data(), static_cast<qsizetype>(entry.name.size())));
  }
}

// The folder's path is copied into the queued call, because by the time Open has refilled the list
// this item is deleted.
void OpenFileBox::EntryActivated(QListWidgetItem* item) {
  if (item == nullptr) return;
  const QByteArray bytes = item->data(NameRole).toByteArray();
  const std::string name(bytes.constData(), static_cast<std::size_t>(bytes.size()));
  if (!item->data(FolderRole).toBool()) {
    chosen_ = folder_ + name;
    accept();
    return;
  }
  // Opening a row rebuilds the list under the view that is still handling the event.
  QMetaObject::invokeMethod(
      this,
      [this, target = folder_ + name] {
        if (!Open(target)) ShowMessageBox(this, CannotOpen, Caption, MB_ICONEXCLAMATION | MB_OK);
      },
      Qt::QueuedConnection);
}

bool OpenFileBox::eventFilter(QObject* watched, QEvent* event) {
  if (watched == Entries && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      // currentItem may be null in an empty list, which EntryActivated ignores. Returning true
      // also keeps the list from activating the row a second time.
      EntryActivated(Entries->currentItem());
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void OpenFileBox::OpenPressed() {
  const std::string typed = FileNameFromText(NameBox->text());
  // With no name typed, the button opens the selected folder, or does nothing and leaves the
  // dialog up.
  if (typed.empty()) {
    if (QListWidgetItem* item = Entries->currentItem(); item && item->data(FolderRole).toBool()) {
      EntryActivated(item);
    }
    return;
  }
  const std::string path = typed.front() == '/' ? typed : folder_ + typed;
  if (DirectoryExists(path)) {
    if (Open(path)) {
      // The name has been used up; left in place, it would be joined to the new folder on the next
      // press. After a failure it stays for correction.
      NameBox->clear();
    } else {
      ShowMessageBox(this, CannotOpen, Caption, MB_ICONEXCLAMATION | MB_OK);
    }
    return;
  }
  chosen_ = path;
  accept();
}

}  // namespace qorvinta
