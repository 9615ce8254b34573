#include "shell/folder_row_delegate.h"

#include <QAbstractItemView>
#include <QPainter>
#include <algorithm>

namespace qorvinta {

int FolderRowDelegate::IndentOf(int depth) {
  return IndentStep * std::clamp(depth, 0, DeepestIndent);
}

void FolderRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
  QStyleOptionViewItem row = option;
  row.rect.adjust(IndentOf(index.data(DepthRole).toInt()), 0, 0, 0);
  row.state &= ~QStyle::State_HasFocus;  // the style's own mark is lost in the selection
  const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
  const bool has_keys = view != nullptr && view->hasFocus();
  const bool marked = view != nullptr && view->currentIndex() == index;
  if (marked && !has_keys) row.state &= ~QStyle::State_Selected;
  QStyledItemDelegate::paint(painter, row, index);
  if (!marked) return;
  painter->save();
  const QRect frame = row.rect.adjusted(0, 0, -1, -1);
  if (has_keys) {
    // Selected, and framed inside the selection.
    painter->setPen(QPen(row.palette.color(QPalette::HighlightedText), 1, Qt::DotLine));
  } else {
    // Where the list stands, without the look of the keys.
    painter->setPen(QPen(row.palette.color(QPalette::Highlight), 1, Qt::SolidLine));
  }
  painter->drawRect(frame);
  painter->restore();
}

QSize FolderRowDelegate::sizeHint(const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
  // A row is as wide as its indent and its whole name, so that the list can scroll to the
  // end of a long one; its height is the one the row asks for.
  QStyleOptionViewItem row = option;
  initStyleOption(&row, index);
  constexpr int TextMargins = 8;
  const int width = IndentOf(index.data(DepthRole).toInt()) +
                    row.fontMetrics.horizontalAdvance(row.text) + TextMargins;
  const QSize asked = index.data(Qt::SizeHintRole).toSize();
  return {width, asked.isValid() && asked.height() > 0
                     ? asked.height()
                     : QStyledItemDelegate::sizeHint(option, index).height()};
}

}  // namespace qorvinta
