#pragma once

#include <QList>
#include <QPoint>
#include <QRect>

namespace qorvinta {

// One screen as placement sees it: the whole screen, and what is left of it beside panels.
struct ScreenArea {
  QRect whole;
  QRect available;
};

// How much of a window's outer top is title bar, near enough: the strip by which it is
// dragged. Before the window system has framed the window its real height is not known.
inline constexpr int TitleBarAllowance = 20;

// Where a window whose outer rectangle is `outer` can be reached: exactly where it is while
// some of its title bar lies on some screen (a window dragged partly off a screen comes back
// there); otherwise moved the least distance that brings it wholly onto the available area
// of the nearest screen (monitors have changed since the position was stored). With no
// screen at all it stays where it is.
QPoint ReachablePosition(const QRect& outer, const QList<ScreenArea>& screens);

// The same over the screens of this session.
QPoint ReachablePosition(const QRect& outer);

}  // namespace qorvinta
