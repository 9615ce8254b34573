/*
 * Tests a window's title strip against the screens and, only if it touches none, picks the
 * smallest move among one candidate per screen. The overload without a list gathers the session's
 * screens and delegates, so the choice itself depends on its arguments alone.
 */
#include "shell/window_placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <limits>

namespace qorvinta {

namespace {

// The least shift along one axis that brings [start, start + length) into
// [low, low + room); a window larger than the room keeps its start on the low side.
int ShiftInto(int start, int length, int low, int room) {
  if (length >= room || start < low) return low - start;
  // The last start that still fits: with low 0, room 1000 and length 300 it is 700, so a start of
  // 900 shifts by -200.
  const int high = low + room - length;
  return start > high ? high - start : 0;
}

}  // namespace

QPoint ReachablePosition(const QRect& outer, const QList<ScreenArea>& screens) {
  const QRect title_bar(outer.topLeft(), QSize(outer.width(), TitleBarAllowance));
  for (const ScreenArea& screen : screens) {
    // Tests the whole screen, so a strip lying under a panel still counts as reachable.
    if (screen.whole.intersects(title_bar)) return outer.topLeft();
  }
  QPoint best = outer.topLeft();
  long long best_distance = std::numeric_limits<long long>::max();
  for (const ScreenArea& screen : screens) {
    const QRect& area = screen.available.isValid() ? screen.available : screen.whole;
    const QPoint shift(ShiftInto(outer.x(), outer.width(), area.x(), area.width()),
                       ShiftInto(outer.y(), outer.height(), area.y(), area.height()));
    // Squares order like distances; widening first keeps the products from overflowing int.
    const long long distance = static_cast<long long>(shift.x()) * shift.x() +
                               static_cast<long long>(shift.y()) * shift.y();
    // Strict, so on a tie the earlier screen wins.
    if (distance < best_distance) {
      best_distance = distance;
      best = outer.topLeft() + shift;
    }
  }
  return best;
}

QPoint ReachablePosition(const QRect& outer) {
  QList<ScreenArea> areas;
  for (const QScreen* screen : QGuiApplication::screens()) {
    areas.append({screen->geometry(), screen->availableGeometry()});
  }
  return ReachablePosition(outer, areas);
}

}  // namespace qorvinta
