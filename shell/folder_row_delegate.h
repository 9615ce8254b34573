#pragma once

#include <QStyledItemDelegate>

namespace qorvinta {

// Draws a row of the folder list: indented by its depth, a fixed step per level up to a
// limit, so that a row deep down still has room for its name; and with a focus mark the eye
// can find: while the list has the keys its current row is selected and framed with a dotted
// line; while it has not, the row is only outlined. The depth is the row's DepthRole.
class FolderRowDelegate final : public QStyledItemDelegate {
 public:
  static constexpr int DepthRole = Qt::UserRole + 1;
  static constexpr int IndentStep = 8;
  static constexpr int DeepestIndent = 10;  // levels; deeper rows indent no further

  using QStyledItemDelegate::QStyledItemDelegate;

  // The indent of a row at that depth, in pixels.
  static int IndentOf(int depth);

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

}  // namespace qorvinta
